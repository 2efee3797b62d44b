/*
 * Runs the whole application against one simulated camera and checks that menus, keys, the camera
 * button, timers and shut-down reach the right parts. A test plugs the camera in through start(),
 * which returns once a live frame is on screen, then triggers an action and checks the shared
 * process state, the menus and the files on disk. Nothing moves by itself: video frames come from
 * deliverFrames(), timer ticks from scheduler_.advance(), and queued work from the event loop
 * inside spinUntil(). A wait for video therefore delivers a frame on each try, and a wait for a
 * poll advances the scheduler first.
 */
#include "app/camera_set_up_controller.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/main_menu.h"
#include "camera/capture_button_poller.h"
#include "camera/exposure/auto_exposure_controller.h"
#include "camera/exposure/camera_exposure.h"
#include "capture/capture_system.h"
#include "capture/kelvarion_av_controller.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/color_adjustment_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "platform/main_thread.h"
#include "platform/plist_codec.h"
#include "platform/power/power_service.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_recording.h"
#include "recording/movie_thumbnail.h"
#include "recording/real_time_recorder.h"
#include "recording/recording_actions.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"
#include "simulated_application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

// The application on one simulated camera with live video, in a temporary home.
class ControllerWiring : public SimulatedApplicationTest {
protected:
    // Brings the application up in its launch order: camera on the bus, video attached, controller
    // made, window shown and activated, launch continued. Settings that the launch reads must be
    // stored before this call. It returns only after a live frame has reached the draw view, so
    // tests can record or take pictures at once.
    void start(std::uint16_t product = 0x09E0, const QString& name = {}, bool keyWindow = true) {
        sim::SimulatedDevice device = sim::demoCamera();
        device.productId = product;
        if (!name.isEmpty())
            device.productName = name;
        // Keeps a handle on the simulated camera itself, through which tests press its button and
        // read its transcript. The cast gives null if the responder is of another type.
        camera_ = std::dynamic_pointer_cast<sim::SimulatedCamera>(device.responder);
        const UsbDeviceInfo camera = bus_.addDevice(device);
        // The bus assigns the location that ties the video to this camera, so the device has to be
        // added before video is attached.
        video_ = provider_.attachVideo(camera.locationId());
        makeController();
        controller_->awakeFromNib();
        window_.show();
        // Which window is active is settled before the launch continues, because the set-up that
        // follows is tested under both conditions.
        if (keyWindow) {
            QApplication::setActiveWindow(&window_);
            ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow(); }));
        } else {
            other_.show();
            QApplication::setActiveWindow(&other_);
            ASSERT_TRUE(spinUntil([&] { return other_.isActiveWindow(); }));
        }
        controller_->continueLaunchingApplication();
        ASSERT_TRUE(spinUntil([&] { return cameraSetUp().avFirstController() != nullptr; }));
        // Each try delivers one frame and then looks at the view, so a frame that arrives before
        // the view can show it just costs another turn.
        ASSERT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return window_.microscopeDrawView()->currentFrame() != nullptr;
        }));
    }
    KelvarionAVController* av() { return cameraSetUp().avFirstController()->avController(); }
    QString moviesFolder() const { return processState().moviesFolder.get(); }
    QStringList movies() const { return QDir(moviesFolder()).entryList({"*.mov"}, QDir::Files); }
    // Reads the library's record file back from disk instead of asking the library, so a test sees
    // what was really stored. A file that is absent or unreadable gives an empty list, the same as
    // a library without records.
    QVariantList movieRecords() const {
        // The library's writer thread has the file written by now.
        if (MovieClipsDataManager* library = controller_->camera().movieClipsDataManager())
            library->flush();
        const auto root =
            plist::readFile(QDir(moviesFolder()).filePath(names::kMovieLibraryFileName));
        return root ? root->toList() : QVariantList{};
    }
    // Starts a recording without going through the menu and returns only when three frames are in
    // the file. A test can then stop at once and still expect a movie with a readable first frame.
    void startRealTimeRecording() {
        controller_->recording().automaticallyStartRealTimeForFirstVideo();
        ASSERT_TRUE(processState().movieRecording);
        ASSERT_NE(controller_->currentMovieRecording(), nullptr);
        ASSERT_TRUE(controller_->currentMovieRecording()->isRecording());
        // Frames until some reached the file: a loaded machine opens the movie late.
        KelvarionMovieWriter& writer =
            controller_->currentMovieRecording()->realTime().movieWriter();
        ASSERT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return writer.framesWritten() >= 3;
        }));
    }

    // A second top-level window, shown only by tests that need the main window not to be the
    // active one.
    QWidget other_;
    std::shared_ptr<sim::SimulatedCamera> camera_;
};

TEST_F(ControllerWiring, EscInTheMainWindowStopsARecordingAndItsMovieIsStored) {
    start();
    startRealTimeRecording();

    // Sent straight to the window, so the key reaches its handler before sendEvent returns and
    // does not depend on the keyboard focus.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &esc);

    // The stop is not taken as complete when the key has been handled. Frames keep coming until
    // the recording flag falls, and only then are the file and its record looked at.
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return !processState().movieRecording;
    }));
    ASSERT_EQ(movies().size(), 1);
    const QString movie = QDir(moviesFolder()).filePath(movies()[0]);
    EXPECT_TRUE(MovieThumbnail::firstFrame(movie));
    const QVariantList records = movieRecords();
    ASSERT_EQ(records.size(), 1);
    // The record holds the full path of the movie, not just its file name.
    EXPECT_EQ(records[0].toMap().value("MovieFilename").toString(), movie);
}

TEST_F(ControllerWiring, QuitDuringARecordingFinishesTheMovieBeforeTheCameraCloses) {
    start();
    startRealTimeRecording();
    // The camera's shut-down switches its LEDs off: by then the movie must be complete.
    bool recordingAtClose = true;
    // Both start values would fail the checks below, so the test cannot pass if the signal never
    // comes.
    qsizetype recordsAtClose = -1;
    // The connection lives as long as this object. It is declared after the two locals the lambda
    // refers to and so is destroyed before them.
    QObject scope;
    QObject::connect(&cameraSetUp(), &CameraSetUpController::ledsOffDue, &scope, [&] {
        recordingAtClose = processState().movieRecording;
        recordsAtClose = movieRecords().size();
    });

    // No wait follows: stopping the recording, storing its record and closing the camera must all
    // be done when this call returns.
    controller_->requestTermination();

    ASSERT_TRUE(controller_->terminated());
    EXPECT_FALSE(recordingAtClose);
    EXPECT_EQ(recordsAtClose, 1);
    ASSERT_EQ(movies().size(), 1);
    EXPECT_TRUE(MovieThumbnail::firstFrame(QDir(moviesFolder()).filePath(movies()[0])));
}

// The stored preference is applied as it is, whichever window is in front; the camera's
// shut-down removes the time stamp but keeps the preference.
class TimeStampAtSetUp : public ControllerWiring, public ::testing::WithParamInterface<bool> {};

// The preference is stored before start(), since the set-up applies it. The last check reads it
// again after the shut-down: the live time stamp is off by then, but the stored value must still
// be true.
TEST_P(TimeStampAtSetUp, TheStoredPreferenceIsAppliedWithoutToggling) {
    settings_->setBool(names::pref::kActivateTimestamp, true);
    start(0x09E0, {}, /*keyWindow=*/GetParam());
    LiveViewWindowHandler* handler = controller_->windowHandler();
    EXPECT_TRUE(handler->addLiveTimestampFirstVideo());
    EXPECT_TRUE(av()->drawLiveTimeStamp());
    EXPECT_NE(window_.microscopeDrawView()->model().timestampLayer(), nullptr);

    controller_->requestTermination();
    EXPECT_FALSE(handler->addLiveTimestampFirstVideo());
    EXPECT_TRUE(settings_->boolForKey(names::pref::kActivateTimestamp));
}

// Makes one test for each value, with a readable last part in its name: true ends in
// MainWindowKey, false in OtherWindowKey. GoogleTest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(KeyWindow, TimeStampAtSetUp, ::testing::Values(true, false),
                         [](const auto& param) {
                             return param.param ? std::string("MainWindowKey")
                                                : std::string("OtherWindowKey");
                         });

TEST_F(ControllerWiring, TheColourSheetRunsModallyAndHoldsTheDefaultModeTimers) {
    start(0x09C4, QStringLiteral("OrvaGlim 13M"));
    QAction* item = nullptr;
    for (QAction* action : window_.controlResolutionMenu()->actions())
        if (action->data().toInt() == CameraSetUpController::kColorAdjustmentTag)
            item = action;
    ASSERT_NE(item, nullptr);
    // The timer must be waiting before the sheet opens, otherwise the later checks would say
    // nothing about holding it.
    ASSERT_TRUE(cameraSetUp().buttonTimerPending());

    bool ran = false;
    // Has to be queued before the trigger below, which returns only when the sheet is closed. The
    // lambda runs inside the sheet's own event loop and ends that loop by closing the sheet.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(scheduler_.modalSessionActive());
        EXPECT_TRUE(av()->applyColorAdjustment());
        // Both timers fall due during these three seconds, yet stay pending because the modal
        // session holds them.
        scheduler_.advance(3s); // past the lighting start and the button poll
        EXPECT_TRUE(cameraSetUp().lightingTimerPending());
        EXPECT_TRUE(cameraSetUp().buttonTimerPending());
        controller_->colorAdjustmentController()->closeColorAdjustmentWindow();
    });
    item->trigger();

    // Shows that the sheet's loop really ran; without it, a menu item that does nothing would skip
    // the checks in the lambda unnoticed.
    ASSERT_TRUE(ran);
    EXPECT_FALSE(scheduler_.modalSessionActive());
    EXPECT_FALSE(av()->applyColorAdjustment());
    // The time has already passed, so the held timers run here without a further advance.
    scheduler_.runDue();
    EXPECT_FALSE(cameraSetUp().lightingTimerPending());
    EXPECT_FALSE(cameraSetUp().buttonTimerPending());
}

TEST_F(ControllerWiring, TheDemoCameraShowsItsStreamedSizeAndTheZoomMenuSteps) {
    start();
    EXPECT_TRUE(processState().highResolutionCamera);
    ASSERT_TRUE(
        spinUntil([&] { return !window_.qtActualImageResolutionText()->text().isEmpty(); }));
    EXPECT_EQ(window_.qtActualImageResolutionText()->text(), "1280 x 960");
    // 1280 / 960 = 4 / 3.
    EXPECT_FLOAT_EQ(controller_->windowHandler()->currentImageRatio(), 4.0f / 3.0f);

    // One step is 0.10: in gives 1.10, the first step out returns to 1.00, and the second stays
    // there because 1.00 is the lower limit.
    window_.zoomInAction()->trigger();
    EXPECT_EQ(window_.digitalZoomText()->text(), "1.10");
    window_.zoomOutAction()->trigger();
    window_.zoomOutAction()->trigger();
    EXPECT_EQ(window_.digitalZoomText()->text(), "1.00");
}

} // namespace

namespace {

// Emits the signal that comes before a menu opens, so its items are brought up to date without a
// popup on the screen. Call it again after each change of state, before looking at enabled or
// ticked items.
void showMenu(QMenu* menu) {
    emit menu->aboutToShow();
}

TEST_F(ControllerWiring, TheCaptureMenuTakesAPictureAndFreezesOnlyWhenItMay) {
    start();
    showMenu(window_.captureMenu());
    for (QAction* item : {window_.capturePictureAction(), window_.captureRealTimeMovieAction(),
                          window_.captureTimeLapseMovieAction(), window_.freezeAction()})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();

    // The count of exactly one picture below relies on the temporary home, whose album starts
    // without any.
    const QDir album(processState().currentAlbumFolder.get());
    window_.capturePictureAction()->trigger();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return album.entryList({"*.png"}, QDir::Files).size() == 1;
    }));

    // The same action freezes and releases, so two triggers lead back to live video.
    window_.freezeAction()->trigger();
    EXPECT_TRUE(processState().imageFrozen);
    window_.freezeAction()->trigger();
    EXPECT_FALSE(processState().imageFrozen);

    startRealTimeRecording();
    showMenu(window_.captureMenu());
    EXPECT_FALSE(window_.freezeAction()->isEnabled());
    // The recording has to be over before the next step; otherwise it, and not the lost
    // connection, could be what disables the items.
    controller_->manuallyStopRecording();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return !processState().movieRecording;
    }));

    // Only the flag changes, the simulated camera stays plugged in. This checks the menu's rule
    // alone, without a shut-down.
    processState().microscopeConnected = false;
    showMenu(window_.captureMenu());
    for (QAction* item : {window_.capturePictureAction(), window_.captureRealTimeMovieAction(),
                          window_.captureTimeLapseMovieAction(), window_.freezeAction()})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
}

} // namespace

namespace {

// The camera menu's item with this tag.
QAction* cameraMenuItem(KelvarionMainWindow& window, int tag) {
    // Looks at the top level of the menu only, not into submenus. Null means that no item has the
    // tag, which tests use to check that an item is gone. An action without data reads as 0, so 0
    // is no usable tag here.
    for (QAction* action : window.controlResolutionMenu()->actions())
        if (action->data().toInt() == tag)
            return action;
    return nullptr;
}

// The demo camera reads its button through bridge register 0x0608.
long buttonReadings(const sim::SimulatedCamera& camera) {
    // Counts every reading since the camera was created, so tests compare either with a known
    // total or with a count taken earlier. The register address stands low byte first in the
    // transcript: 0x0608 is written as 08 06.
    const std::vector<std::string> lines = camera.transcript().lines();
    return std::count(lines.begin(), lines.end(), "SET u4 0A00: 08 06 02");
}

TEST_F(ControllerWiring, TheCameraButtonTakesPicturesAndThePollShowsTheMagnification) {
    start();
    ASSERT_NE(cameraMenuItem(window_, CameraSetUpController::kSnapKeyTag), nullptr);
    scheduler_.advance(2s); // the lighting start, then the first tick of the poll
    // The text is not there as soon as the tick has run; it arrives while the event loop turns.
    ASSERT_TRUE(spinUntil([&] { return !window_.realtimeMagnificationText()->text().isEmpty(); }));
    EXPECT_EQ(window_.realtimeMagnificationText()->text(),
              CaptureButtonPoller::magnificationText(
                  1, cameraSetUp().liveMagnificationLevelFirstDevice()));
    EXPECT_EQ(buttonReadings(*camera_), 1);

    const QDir album(processState().currentAlbumFolder.get());
    const auto pictures = [&] {
        return album.entryList({"*.png"}, QDir::Files).size();
    };
    // Each pass makes two readings, one with the button down and one with it up. With the first
    // tick before the loop that gives 1 + 2 * 2 = 5, the total checked at the end.
    for (int press = 1; press <= 2; ++press) {
        camera_->setButtonPressed(true);
        scheduler_.advance(250ms);
        ASSERT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return pictures() == press;
        }));
        // The save ends with its library record.
        ASSERT_TRUE(spinUntil([&] { return system_.stillCompletionQueue()->pendingCount() == 0; }));
        // One poll has to see the button up, so that the next pass is a new press and not the same
        // one held.
        camera_->setButtonPressed(false);
        scheduler_.advance(250ms);
    }
    EXPECT_EQ(buttonReadings(*camera_), 5);
}

TEST_F(ControllerWiring, TheCameraButtonRecordsAndFreezesAsItsMenuSays) {
    start();
    QMenu* snapKey = cameraMenuItem(window_, CameraSetUpController::kSnapKeyTag)->menu();
    ASSERT_NE(snapKey, nullptr);
    // Picks an entry of the button's submenu by its tag. Separators are passed over, since their
    // missing data would read as 0.
    const auto choose = [&](qint64 tag) {
        for (QAction* entry : snapKey->actions())
            if (!entry->isSeparator() && entry->data().toLongLong() == tag)
                entry->trigger();
    };
    // One full press: a poll with the button down, the tasks it queued for the main thread, then a
    // poll with it up. The effects can be checked right after it without waiting.
    const auto press = [&] {
        camera_->setButtonPressed(true);
        scheduler_.advance(250ms);
        mainthread::runQueuedMainTasks();
        camera_->setButtonPressed(false);
        scheduler_.advance(250ms);
    };
    // Gets past the lighting start and the first tick, after which the poll runs every 250 ms and
    // press() meets exactly one tick for each half.
    scheduler_.advance(2s);

    choose(CaptureButtonPoller::kFreezeFrame);
    press();
    EXPECT_TRUE(processState().imageFrozen);
    press();
    EXPECT_FALSE(processState().imageFrozen);

    // Double touch: the first press only prompts.
    choose(CaptureButtonPoller::kRecordVideo);
    choose(CaptureButtonPoller::kDoubleTouch);
    // Both choices end up in one stored number: double touch is added to the chosen action and
    // does not replace it, as the presses below show.
    EXPECT_EQ(settings_->integerForKey(names::pref::kSnapKeySetting), 0x22);
    press();
    EXPECT_EQ(window_.microscopeDrawView()->model().snapKeyStatusMessage(), 5);
    EXPECT_FALSE(processState().movieRecording);
    // The second press carries out what the first one announced, and the prompt is cleared to -1.
    press();
    EXPECT_EQ(window_.microscopeDrawView()->model().snapKeyStatusMessage(), -1);
    ASSERT_TRUE(processState().movieRecording);
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return controller_->currentMovieRecording()->realTime().movieWriter().framesWritten() >= 3;
    }));
    // Stopping takes two presses as well, with a prompt of its own: 5 before the start, 6 before
    // the stop.
    press();
    EXPECT_EQ(window_.microscopeDrawView()->model().snapKeyStatusMessage(), 6);
    press();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return !processState().movieRecording;
    }));
    EXPECT_EQ(movies().size(), 1);
    ASSERT_TRUE(spinUntil([&] { return system_.stillCompletionQueue()->pendingCount() == 0; }));
}

TEST_F(ControllerWiring, TheExposureSheetComesWithTheLightingStartAndHoldsTheButtonPoll) {
    start();
    // The item is missing right after the launch; the lighting start adds it within the next two
    // seconds.
    EXPECT_EQ(cameraMenuItem(window_, CameraExposure::kAutoExposureTag), nullptr);
    scheduler_.advance(2s);
    QAction* item = cameraMenuItem(window_, CameraExposure::kAutoExposureTag);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(cameraSetUp().autoExposureMenuAdded());
    // Taken before the sheet opens, as the reference for the readings during and after it.
    const long before = buttonReadings(*camera_);

    bool ran = false;
    // Queued ahead of the trigger, which blocks until the lambda closes the sheet from within its
    // loop.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(scheduler_.modalSessionActive());
        // Four poll intervals of 250 ms pass here, and not one may reach the camera while the
        // sheet is open.
        scheduler_.advance(1s);
        EXPECT_EQ(buttonReadings(*camera_), before);
        AutoExposureController* sheet = controller_->camera().exposure().autoExposureController();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &window_);
        sheet->closeAutoExposureWindow();
    });
    item->trigger();
    ASSERT_TRUE(ran);
    EXPECT_FALSE(scheduler_.modalSessionActive());
    // The tick held by the sheet runs now; the chain goes on.
    EXPECT_EQ(buttonReadings(*camera_), before + 1);
    // Although a whole second went by under the sheet, only one tick was held, so the count rose
    // by one and not by four. The next interval brings the second reading.
    scheduler_.advance(250ms);
    EXPECT_EQ(buttonReadings(*camera_), before + 2);

    // The camera's shut-down takes both items away and ends the poll.
    controller_->closeVideoDevice();
    EXPECT_EQ(cameraMenuItem(window_, CameraExposure::kAutoExposureTag), nullptr);
    EXPECT_EQ(cameraMenuItem(window_, CameraSetUpController::kSnapKeyTag), nullptr);
    EXPECT_FALSE(controller_->camera().button().pollScheduled());
}

} // namespace

namespace {

// Only a visible box counts, because a closed one may still be a child of the window. Null means
// that no warning is showing.
QMessageBox* warningOn(QWidget& window) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

// The camera's items in the one menu: the rules of every window's bar, the compression choice,
// and the items gone with the camera.
TEST_F(ControllerWiring, TheCameraItemsFollowTheRulesAndGoWithTheCamera) {
    start();
    scheduler_.advance(2s); // the lighting start adds the exposure item
    MainMenu& menu = window_.mainMenu();
    QAction* resolution = cameraMenuItem(window_, CameraSetUpController::kResolutionTag);
    QAction* snapKey = cameraMenuItem(window_, CameraSetUpController::kSnapKeyTag);
    ASSERT_TRUE(resolution && resolution->menu() && snapKey && snapKey->menu());
    ASSERT_NE(cameraMenuItem(window_, CameraExposure::kAutoExposureTag), nullptr);
    // Kept for the end of the test, where the menu must still hold these same two actions after
    // the camera is gone.
    const QList<QAction*> compression = menu.compressionActions();
    ASSERT_EQ(compression.size(), 2);
    // A 13-megapixel camera at 1280 x 960: no native-size warning.
    EXPECT_EQ(warningOn(window_), nullptr);

    // Collects the tags of all ticked entries. Comparing with a list of one therefore checks that
    // the right entry is ticked and that no other one is.
    const auto tickedTags = [](QMenu* submenu) {
        QList<qint64> tags;
        for (QAction* item : submenu->actions())
            if (item->isChecked())
                tags << item->data().toLongLong();
        return tags;
    };
    showMenu(menu.cameraMenu());
    EXPECT_EQ(tickedTags(resolution->menu()), QList<qint64>{cameraSetUp().selectedFormatIndex()});
    EXPECT_EQ(tickedTags(menu.compressionMenu()), QList<qint64>{0});
    for (QAction* item : snapKey->menu()->actions())
        EXPECT_TRUE(item->isEnabled() || item->isSeparator()) << item->text().toStdString();

    // Compression: stored, ticked, the capture format kept.
    const qint64 format = cameraSetUp().selectedFormatIndex();
    // The second entry has tag 1. The choice must reach the menu's tick and the stored setting
    // while the selected format index stays as it was.
    compression[1]->trigger();
    showMenu(menu.compressionMenu());
    EXPECT_EQ(tickedTags(menu.compressionMenu()), QList<qint64>{1});
    EXPECT_EQ(settings_->integerForKey("StreamingVideoFormat"), 1);
    EXPECT_EQ(cameraSetUp().selectedFormatIndex(), format);

    // Another window key: the camera button's entries are off, their ticks kept.
    other_.show();
    QApplication::setActiveWindow(&other_);
    ASSERT_TRUE(spinUntil([&] { return other_.isActiveWindow(); }));
    // Read before the menu is brought up to date, so that a tick lost in the update would show.
    const QList<qint64> snapTicks = tickedTags(snapKey->menu());
    showMenu(snapKey->menu());
    for (QAction* item : snapKey->menu()->actions())
        EXPECT_FALSE(item->isEnabled() && !item->isSeparator()) << item->text().toStdString();
    EXPECT_EQ(tickedTags(snapKey->menu()), snapTicks);
    EXPECT_TRUE(menu.printAction()->isEnabled());

    // Shut down: the camera's own items go, the layout's stay and are off.
    controller_->closeVideoDevice();
    // Looked up afresh by tag, because the action pointers taken above belong to items that have
    // left the menu.
    for (int tag : {CameraSetUpController::kResolutionTag, CameraSetUpController::kSnapKeyTag,
                    CameraExposure::kAutoExposureTag})
        EXPECT_EQ(cameraMenuItem(window_, tag), nullptr) << tag;
    processState().microscopeConnected = false;
    showMenu(menu.cameraMenu());
    EXPECT_EQ(menu.compressionActions(), compression);
    for (QAction* item : compression)
        EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(menu.printAction()->isEnabled());
}

TEST_F(ControllerWiring, ACameraNotAtItsProductsSizeShowsTheNativeSizeWarning) {
    // A product of the 640 x 480 tier that is meant for 1280 x 960.
    start(0x0852, "OrvaGlim 852");
    // The warning may appear only after start() has returned, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return warningOn(window_) != nullptr; }));
    EXPECT_EQ(warningOn(window_)->informativeText(), localizedString("SXVGA Warning"));
    warningOn(window_)->close();
}

TEST_F(ControllerWiring, TheNativeSizeWarningIsNotShownWhenSwitchedOff) {
    settings_->setBool("NativeResolutionWarning", false);
    start(0x0852, "OrvaGlim 852");
    // Gives the event loop a turn first, so that a warning already queued would be on the screen
    // when it is looked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(warningOn(window_), nullptr);
}

} // namespace
