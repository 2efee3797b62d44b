/*
 * Runs the application's controller against simulated USB, power, time and measurement windows,
 * and checks start-up, the camera search, sleep, quitting and the hand-over to preferences and
 * sharing. The fixture fills a set of services, from which make() builds the controller and
 * started() takes it on to the first camera search. Timers run on a virtual clock that moves when
 * a test advances it, while thumbnails and network answers need the real event loop and are
 * awaited with spinUntil. A test that replaces a service or a setting for start-up has to do so
 * before make() or started().
 */
#include "app/color_receivers.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/picture_movie_location.h"
#include "app/preference_controller.h"
#include "app/preference_settings.h"
#include "app/preference_windows.h"
#include "app/set_colors_controller.h"
#include "app/sharing_panels.h"
#include "app/update_check.h"
#include "app/update_checker.h"
#include "app_test_support.h"
#include "camera/find_connected_cameras.h"
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "library/sharing/export_save_panel.h"
#include "library/sharing/share_sheet.h"
#include "liveview/kelvarion_draw_view.h"
#include "loopback_http_server.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"
#include "sim/simulated_usb_bus.h"
#include "support/recording_mail_composer.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;
using Message = PowerService::Message;

namespace {

// Notes which status the live view shows at the moment the automatic check is called, which proves
// that the status was put up before the fetch and not after it.
class RecordingUpdateCheck final : public UpdateCheck {
public:
    explicit RecordingUpdateCheck(const KelvarionDrawView* view)
        : view_(view) {}
    void autoCheckForUpdates() override {
        statusWhileFetching.push_back(view_->microscopeStatusCode());
    }
    // Reports completion at once, so a caller waiting for the check is not held up.
    void manualCheckForUpdates(QWidget*, std::function<void()> done) override { done(); }
    std::vector<int> statusWhileFetching;

private:
    const KelvarionDrawView* view_;
};

// Holds the start-up thumbnail thread until released.
class Gate {
public:
    // Arrival is announced before blocking. The wait gives up the mutex while it sleeps, which
    // lets waitForArrival() and open() in; the predicate covers spurious wake-ups and a gate that
    // was opened before the thread came.
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Returns at once if a thread has already arrived, so it does not matter which side is first.
    void waitForArrival() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ > 0; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        // One condition variable serves both kinds of waiter, so all are woken and each checks its
        // own predicate.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counts arrivals and is not lowered again when a thread leaves.
    int waiting_ = 0;
    bool open_ = false;
};

class ControllerTest : public TemporaryHomeTest {
protected:
    // The services hold plain pointers to members of this fixture, which therefore must outlive
    // the controller. Quitting is counted rather than carried out, as it would otherwise end the
    // test process.
    ControllerTest() {
        services_.scheduler = &scheduler_;
        services_.usbBus = &bus_;
        services_.power = &power_;
        services_.settings = &settings_;
        services_.pauser = &pauser_;
        services_.measurementWindows = &windows_;
        services_.updateCheck = &updates_;
        services_.quitApplication = [this] {
            ++quits_;
        };
    }

    KelvarionController& make() {
        controller_ = std::make_unique<KelvarionController>(services_);
        controller_->setMainWindow(&window_);
        // Connected before awakeFromNib(), which already reports status 0; connecting later would
        // lose that first entry.
        QObject::connect(controller_.get(), &KelvarionController::microscopeStatusChanged,
                         [this](int code) { statuses_.push_back(code); });
        controller_->awakeFromNib();
        return *controller_;
    }
    // Start-up up to the first camera search.
    KelvarionController& started() {
        make().continueLaunchingApplication();
        // Status 5 is reported once the thumbnails are loaded and the search has begun. The list
        // is checked for being empty first because back() on an empty vector is undefined.
        EXPECT_TRUE(spinUntil([&] { return !statuses_.empty() && statuses_.back() == 5; }));
        return *controller_;
    }
    // Takes the demo camera and changes just its product ID, so that tests can plug in devices
    // that are told apart by it.
    sim::SimulatedDevice supportedCamera(std::uint16_t productId = 0x09E0) {
        sim::SimulatedDevice device = sim::demoCamera();
        device.productId = productId;
        return device;
    }

    VirtualScheduler scheduler_;
    sim::SimulatedUsbBus bus_;
    FakePowerService power_;
    SettingsStore settings_;
    RecordingPauser pauser_;
    FakeMeasurementWindows windows_;
    // Built before updates_, which takes the address of its draw view.
    KelvarionMainWindow window_;
    RecordingUpdateCheck updates_{window_.microscopeDrawView()};
    ControllerServices services_;
    // Declared after the services and the window it works with, so that it is destroyed before
    // them.
    std::unique_ptr<KelvarionController> controller_;
    std::vector<int> statuses_;
    int quits_ = 0;
};

} // namespace

TEST_F(ControllerTest, StartUpShowsEachStatusInOrderAndSearchesOnlyAfterTheThumbnails) {
    Gate gate;
    // Runs on the thumbnail thread. It captures the gate by reference, so the gate must be opened
    // before the test ends.
    services_.thumbnailLoadHook = [&] {
        gate.wait();
    };
    KelvarionController& controller = make();
    EXPECT_EQ(statuses_, std::vector<int>{0});
    EXPECT_FALSE(window_.snapshotButton()->isEnabled());
    EXPECT_FALSE(window_.toggleLEDButton()->isEnabled());
    EXPECT_FALSE(window_.microscopeDrawView()->drawMicroscopeVideoImage());

    controller.continueLaunchingApplication();
    // Blocks the main thread until the loader stands at the gate. From here the loader cannot
    // finish, so start-up is held at status 3.
    gate.waitForArrival();
    // The main thread was blocked above, so events may have piled up; they are handled now to show
    // that status 5 does not slip through while the thumbnails are still loading.
    QCoreApplication::processEvents();
    EXPECT_EQ(statuses_, (std::vector<int>{0, 2, 3}));
    // The check ran once, with status 2 on display.
    EXPECT_EQ(updates_.statusWhileFetching, std::vector<int>{2});
    EXPECT_EQ(power_.registrationAttempts, 0); // the camera search has not begun
    gate.open();
    // The loader's end is reported through the event loop, so the fourth status has to be awaited.
    ASSERT_TRUE(spinUntil([&] { return statuses_.size() == 4; }));
    EXPECT_EQ(statuses_, (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(power_.registrationAttempts, 1);
    EXPECT_EQ(window_.microscopeDrawView()->microscopeStatusCode(), 5);
}

TEST_F(ControllerTest, WithoutTheUpdateCheckStatusTwoNeverShows) {
    // Set before start-up, where the setting is read.
    settings_.setBool("CheckForAutoUpdates", false);
    started();
    EXPECT_EQ(statuses_, (std::vector<int>{0, 3, 5}));
    EXPECT_TRUE(updates_.statusWhileFetching.empty());
}

TEST_F(ControllerTest, TheCameraSearchRepeatsEveryTwoSecondsUntilACameraIsThere) {
    started();
    // The one pending task is the next search, due two seconds after the first.
    EXPECT_EQ(scheduler_.pendingCount(), 1u);
    scheduler_.advance(1999ms);
    // Plugged in at 1999 ms, one millisecond before the search is due. It stays unnoticed until
    // the clock reaches 2000 ms, which shows that searching goes by the timer and not by the
    // plugging in.
    bus_.addDevice(supportedCamera());
    EXPECT_TRUE(processState().connectedCameras.isEmpty());
    EXPECT_EQ(statuses_.back(), 5);
    scheduler_.advance(1ms);
    ASSERT_EQ(processState().connectedCameras.size(), 1);
    EXPECT_EQ(processState().connectedCameras[0].toMap().value("QeltProductID").toInt(), 0x09E0);
    // Found: camera set-up takes over and the search never runs again.
    bus_.addDevice(supportedCamera(0x0A1F));
    // Ten seconds would hold five more searches, any of which would have found the second device
    // and raised the count to 2.
    scheduler_.advance(10s);
    EXPECT_EQ(processState().connectedCameras.size(), 1);
}

TEST_F(ControllerTest, ASonixCameraStopsTheSearchForGood) {
    LogCapture log;
    // Both devices end up in the list of cameras, yet the driver error keeps the microscope from
    // counting as connected.
    bus_.addDevice(supportedCamera(0x0A1F));
    bus_.addDevice(supportedCamera(0x0613));
    started();
    EXPECT_TRUE(log.contains("Error - Does not support the sonix driver"));
    EXPECT_EQ(processState().connectedCameras.size(), 2);
    EXPECT_FALSE(processState().microscopeConnected);
    // With no camera at all one search would be pending here, so zero shows that it is not tried
    // again.
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
    EXPECT_EQ(statuses_.back(), 5);
}

TEST_F(ControllerTest, AFailedPowerRegistrationIsLoggedAndRetriedByTheNextSearch) {
    power_.registrationSucceeds = false;
    // Begins before start-up so that it catches the failure of the first search.
    LogCapture log;
    started();
    EXPECT_EQ(log.lines().count("Kelvarion IORegisterForSystemPower failed."), 1);
    EXPECT_FALSE(processState().powerNotificationsRegistered);
    power_.registrationSucceeds = true;
    // Reaches the second search, which makes the second attempt.
    scheduler_.advance(2s);
    EXPECT_EQ(power_.registrationAttempts, 2);
    EXPECT_TRUE(processState().powerNotificationsRegistered);
    scheduler_.advance(2s);
    EXPECT_EQ(power_.registrationAttempts, 2); // registered once is enough
    // Still one line: the failure was logged for the first attempt and the successful one added
    // nothing.
    EXPECT_EQ(log.lines().count("Kelvarion IORegisterForSystemPower failed."), 1);
}

TEST_F(ControllerTest, SleepIsDelayedFiveSecondsAndAWakeDoesNotCancelAQuit) {
    started();
    ASSERT_TRUE(power_.registered());
    // This message asks whether the system may sleep, and the answer is no; the number is the
    // token that has to go back with the answer.
    power_.deliver(Message::CanSystemSleep, 11);
    EXPECT_EQ(power_.cancelled, std::vector<std::intptr_t>{11});

    power_.deliver(Message::SystemWillSleep, 12);
    EXPECT_TRUE(processState().applicationTerminating());
    // The delay is made of five pauses of one second. The recording pauser notes them without
    // waiting, so the test itself takes no time over it.
    EXPECT_EQ(pauser_.pauses, std::vector<std::chrono::microseconds>(5, 1s));
    EXPECT_EQ(power_.allowed, std::vector<std::intptr_t>{12});
    // Waking takes back the terminating flag that going to sleep had set.
    power_.deliver(Message::SystemHasPoweredOn);
    EXPECT_FALSE(processState().applicationTerminating());
    // Other power messages get no answer: the counts of allowed and cancelled tokens stay at one
    // each.
    power_.deliver(Message::Other);
    EXPECT_TRUE(power_.allowed.size() == 1 && power_.cancelled.size() == 1);

    // A quit waiting for a measurement window survives a sleep and a wake.
    windows_.open(true);
    controller_->requestTermination();
    ASSERT_TRUE(controller_->terminationPending());
    power_.deliver(Message::SystemWillSleep, 13);
    power_.deliver(Message::SystemHasPoweredOn);
    // Here the flag also belongs to the quit, so the wake must leave it set. Compare the wake
    // above, which cleared it when no quit was waiting.
    EXPECT_TRUE(processState().applicationTerminating());
}

TEST_F(ControllerTest, AQuitWithoutMeasurementWindowsEndsAtOnceAndCleansUp) {
    started();
    const QString share = TemporaryShareFolder::prepare();
    ASSERT_FALSE(share.isEmpty());
    // Puts a file in the folder, so the clean-up has to remove a folder that is not empty.
    QFile(share + "/copy.png").open(QIODevice::WriteOnly);
    LogCapture log;

    controller_->requestTermination();
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(controller_->terminated());
    EXPECT_TRUE(processState().applicationTerminating());
    EXPECT_FALSE(QFileInfo::exists(share));
    // The captured lines are printed on failure, to show what the clean-up complained about.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    // Checked together with the next line: it shows that false was really stored and is not just
    // the reading of an absent key.
    EXPECT_TRUE(settings_.contains("FirstTime"));
    EXPECT_FALSE(settings_.boolForKey("FirstTime"));
    EXPECT_EQ(settings_.stringForKey("FontName"), "Monaco");
    EXPECT_EQ(power_.deregistrations, 1);
    EXPECT_FALSE(processState().powerNotificationsRegistered);
    EXPECT_TRUE(processState().connectedCameras.isEmpty());
    EXPECT_EQ(scheduler_.pendingCount(), 0u); // the camera search has stopped

    controller_->requestTermination(); // a second request does nothing more
    EXPECT_EQ(quits_, 1);
}

TEST_F(ControllerTest, AQuitWaitsForAMeasurementWindowWithUnsavedChanges) {
    started();
    // The unsaved window sits between two saved ones, so a quit that stopped at the first refusal
    // would not get to the third.
    windows_.open(false);
    QObject* unsaved = windows_.open(true);
    windows_.open(false);

    controller_->requestTermination();
    // All three were asked to close; the two without changes went, which leaves 3 - 2 = 1.
    EXPECT_EQ(windows_.closeRequests, 3);
    EXPECT_EQ(windows_.count(), 1u);
    EXPECT_EQ(controller_->measurementWindowsOpened(), 1u);
    EXPECT_TRUE(controller_->closingWindowsTerminateLater());
    EXPECT_TRUE(controller_->terminationPending());
    EXPECT_EQ(quits_, 0);
    // The flag is already up while the quit is still waiting, so it does not mean that the quit
    // has been completed.
    EXPECT_TRUE(processState().applicationTerminating());

    // The last window to go completes the quit; no second request is made.
    windows_.close(unsaved); // saved or discarded: the window goes
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(controller_->terminated());
}

TEST_F(ControllerTest, ACancelledQuitLeavesTheApplicationRunning) {
    started();
    windows_.open(true);
    controller_->requestTermination();
    // The answer false drops the pending quit and clears the terminating flag, though the window
    // with unsaved changes is still open.
    controller_->replyToApplicationShouldTerminate(false);
    EXPECT_FALSE(processState().applicationTerminating());
    EXPECT_FALSE(controller_->terminationPending());
    EXPECT_EQ(quits_, 0);
    // A completed quit brings this count to 0, so the cancelled one must not have stopped the
    // search.
    EXPECT_EQ(scheduler_.pendingCount(), 1u); // still looking for a camera
}

TEST_F(ControllerTest, TheCloseButtonQuitsButTheWindowStaysUntilTheQuitIsAnswered) {
    started();
    windows_.open(true);
    window_.show();
    // The close request turns into a request to quit and the window refuses to go, since the quit
    // is still waiting for the measurement window.
    window_.close();
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(controller_->terminationPending());
    EXPECT_EQ(quits_, 0);
}

TEST_F(ControllerTest, TheQuitActionQuits) {
    started();
    // No measurement window is open, so the quit is complete by the time trigger() returns.
    window_.quitAction()->trigger();
    EXPECT_EQ(quits_, 1);
}

TEST_F(ControllerTest, PicturesHandedOverGoToTheMeasurementWindowsWithoutACamera) {
    // Uses make() and not started(), so a picture can be handed over before launching has
    // continued and before any camera search.
    KelvarionController& controller = make();
    EXPECT_TRUE(controller.applicationOpenFile("/pictures/a.png"));
    EXPECT_EQ(windows_.opened, QStringList{"/pictures/a.png"});
}

TEST_F(ControllerTest, TheRegistryIsMadeOnceAndLeavesWithTheController) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The center is shared by the whole process and may already have observers, so the counts
    // below are measured against this one.
    const std::size_t before = center.observerCount();
    started();
    EXPECT_EQ(center.observerCount(), before + 17);
    // A second call must not register again, or each notification would be handled twice.
    controller_->addNotificationObservers();
    EXPECT_EQ(center.observerCount(), before + 17);
    // Observers leave with the controller.
    controller_.reset();
    EXPECT_EQ(center.observerCount(), before);
}

TEST_F(ControllerTest, AStalledUpdateServerHoldsUpNeitherTheStartNorTheCameraSearch) {
    LoopbackHttpServer server;
    // The server takes the request and never answers, so the fetch can end only through the
    // checker's own time limit.
    server.answer("/support/kelvarion.xml", LoopbackHttpServer::Answer::hanging());
    // Shares the virtual clock with the controller, so the time limit passes when the test
    // advances it and not in real time.
    UpdateChecker checker(&window_, scheduler_, {"http://{host}{path}", server.hostAndPort()});
    services_.updateCheck = &checker;
    started();
    EXPECT_EQ(statuses_, (std::vector<int>{0, 2, 3, 5}));
    // The request travels over a real loopback connection, so its arrival has to be awaited on the
    // event loop.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(checker.fetchesUnderWay(), 1u);
    EXPECT_EQ(power_.registrationAttempts, 1); // the camera search is on
    // Ten virtual seconds are enough for the checker to drop the fetch.
    scheduler_.advance(10s);
    EXPECT_EQ(checker.fetchesUnderWay(), 0u);
    // The start-up check gives up silently.
    EXPECT_TRUE(window_.findChildren<QMessageBox*>().isEmpty());
}

TEST_F(ControllerTest, TheMenuItemsOpenThePreferencesWindowAndTheColoursSheet) {
    started();
    window_.preferencesAction()->trigger();
    PreferenceController* preferences = controller_->preferenceWindows().preferenceController();
    ASSERT_TRUE(preferences);
    EXPECT_TRUE(preferences->isVisible());
    window_.preferencesAction()->trigger();
    // The second trigger finds the window still there and shows the same object instead of making
    // another.
    EXPECT_EQ(controller_->preferenceWindows().preferenceController(), preferences); // kept

    // Saved colours reach the windows through the controller's release handling.
    struct Recolored final : ColorReceiver {
        void setTextColor(const QColor& c) override { text = c; }
        void setTimeStampColor(const QColor&) override {}
        void setDrawingToolsColor(const QColor&) override {}
        void setMeasurementToolsColor(const QColor&) override {}
        void setMeasurementTextColor(const QColor&) override {}
        void setGridLineColor(const QColor&) override {}
        void updateDisplayedColors() override { ++redraws; }
        QColor text;
        int redraws = 0;
    } window;
    controller_->preferenceWindows().colorReceivers().addMeasurementWindow(&window);
    window_.colorsAction()->trigger();
    QPointer<SetColorsController> sheet = controller_->preferenceWindows().setColorsController();
    ASSERT_TRUE(sheet);
    // Saved without any change, and the receivers are still recoloured and redrawn once, here with
    // the default text colour.
    sheet->saveButton()->click();
    EXPECT_EQ(window.redraws, 1);
    EXPECT_EQ(window.text, QColor::fromRgbF(0, 0.8f, 0));
    // The sheet is released with a deferred delete, which has to be delivered before the pointer
    // turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    // The quit closes the preferences window.
    QPointer<PreferenceController> kept(preferences);
    controller_->requestTermination();
    // Already null with no deferred deletes sent in between: unlike the sheet, this window is
    // destroyed within the quit itself.
    EXPECT_TRUE(kept.isNull());
}

TEST_F(ControllerTest, TheSaveAsPanelAndTheEmailSheetComeOnUseAndGoWhenTheyClose) {
    kelvarion::testing::RecordingMailComposer composer;
    // Set before started(), since the controller is built from the services there.
    services_.mailComposer = &composer;
    started();
    EXPECT_EQ(&controller_->mailComposer(), &composer);
    const QString picture = homePath(QStringLiteral("x.png"));
    SharingPanels& panels = controller_->sharingPanels();

    controller_->saveImageAs(picture);
    QPointer<SaveAsController> saveAs = panels.saveAsController();
    ASSERT_TRUE(saveAs && saveAs->imageSavePanel());
    EXPECT_EQ(saveAs->imageSavePanel()->parentWidget(), &window_);
    // Closing the panel makes SharingPanels forget its controller at once, while the object lives
    // on until the deferred delete, as it may still be handling the panel's signal.
    saveAs->imageSavePanel()->reject();
    EXPECT_EQ(panels.saveAsController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(saveAs.isNull());

    controller_->shareSelectedImageClips({picture});
    QPointer<ShareEmailController> share = panels.shareEmailController();
    ASSERT_TRUE(share && share->window());
    EXPECT_EQ(share->selectedImageArray(), QStringList{picture});
    share->window()->cancelButton()->click();
    EXPECT_EQ(panels.shareEmailController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(share.isNull());
    // Cancelling the sheet hands nothing to the mail composer.
    EXPECT_TRUE(composer.messages.empty());
}

TEST_F(ControllerTest, ANewMediaFolderTakesTheLibraryStoresAlong) {
    // An album other than Default is chosen beforehand, so the checks below can show that a new
    // root goes back to Default instead of keeping Birds.
    settings_.setString("PicturesAlbumName", "Birds");
    started();
    int pictureReloads = 0, movieReloads = 0;
    // The first hook is called for the picture grid and the second for the movie grid.
    controller_->pictureMovieLocation().setGridHooks({[&] { ++pictureReloads; },
                                                      [&] {
                                                          ++movieReloads;
                                                      }});
    MovieClipsDataManager* movies = controller_->camera().movieClipsDataManager();
    ImageClipsDataManager* pictures = controller_->camera().imageClipsDataManager();
    ASSERT_TRUE(movies && pictures);
    // Taken before the change, as the process state holds the new folder afterwards.
    const QString oldMovies = processState().moviesFolder.get();
    // A record is enough here, with no movie file behind it. Its path has to follow the folder:
    // oldMovies + "/m1.mov" becomes newMovies + "/m1.mov".
    ASSERT_TRUE(movies->addNewMovieData({oldMovies + "/m1.mov", 0x09E0, ""}));

    PreferenceSettings preferences(settings_);
    const QString newMovies = homePath("NewMovies");
    const QString newRoot = homePath("NewPictures");
    ASSERT_TRUE(QDir().mkpath(newMovies) && QDir().mkpath(newRoot));
    // The store and the grid have followed by the time the setter returns, so the checks need no
    // waiting.
    ASSERT_EQ(preferences.setMoviesFolder(newMovies), PreferenceSettings::Refusal::None);
    EXPECT_EQ(movieReloads, 1);
    EXPECT_EQ(movies->libraryCompleteFilenameString(), newMovies + "/OrvaKestMovieLibrary.xml");
    ASSERT_TRUE(movies->movieClipsData());
    EXPECT_EQ(movies->movieClipsData()->value(0).toMap().value("MovieFilename"),
              newMovies + "/m1.mov");
    movies->flush(); // the file is written on the library's own thread
    EXPECT_TRUE(QFileInfo::exists(newMovies + "/OrvaKestMovieLibrary.xml"));

    ASSERT_EQ(preferences.setPicturesFolder(newRoot), PreferenceSettings::Refusal::None);
    // One reload in total, so the earlier change of the movies folder did not reload the picture
    // grid.
    EXPECT_EQ(pictureReloads, 1);
    const ProcessState& state = processState();
    EXPECT_EQ(state.currentAlbumFolder.get(), newRoot + "/Default");
    // The album in the new root is created along with its tn folder; the test itself made only the
    // root.
    EXPECT_TRUE(QFileInfo(newRoot + "/Default/tn").isDir());
    EXPECT_EQ(state.currentAlbumName.get(), "Default");
    EXPECT_EQ(settings_.stringForKey("PicturesAlbumName"), "Default");
    EXPECT_EQ(settings_.stringForKey("ImageUploadRootDirectory"), newRoot);
    EXPECT_EQ(settings_.stringForKey("ImageUploadDirectory"), newRoot + "/Default");
    EXPECT_EQ(pictures->libraryCompleteFilenameString(), newRoot + "/OrvaKestImageLibrary.xml");
    // The next picture's record lands in the new root's library.
    ASSERT_TRUE(pictures->addNewImageData(
        {newRoot + "/Default/p.png", "2024-01-01", 1.0, 10.0, 0x09E0, "", ""}));
    pictures->flush();
    EXPECT_TRUE(QFileInfo::exists(newRoot + "/OrvaKestImageLibrary.xml"));
}
