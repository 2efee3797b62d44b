#include "app/camera_session.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "capture/capture_system.h"
#include "capture/kelvarion_av_controller.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/color_adjustment_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "platform/plist_codec.h"
#include "platform/power/power_service.h"
#include "platform/settings_store.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_recording.h"
#include "recording/movie_thumbnail.h"
#include "recording/real_time_recorder.h"
#include "recording/recording_actions.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"
#include "simulated_application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

// The application on one simulated camera with live video, in a temporary home.
class ControllerWiring : public SimulatedApplicationTest {
protected:
    void start(std::uint16_t product = 0x09E0, const QString& name = {}, bool keyWindow = true) {
        sim::SimulatedDevice device = sim::demoCamera();
        device.productId = product;
        if (!name.isEmpty())
            device.productName = name;
        const UsbDeviceInfo camera = bus_.addDevice(device);
        video_ = provider_.attachVideo(camera.locationId());
        makeController();
        controller_->awakeFromNib();
        window_.show();
        if (keyWindow) {
            QApplication::setActiveWindow(&window_);
            ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow(); }));
        } else {
            other_.show();
            QApplication::setActiveWindow(&other_);
            ASSERT_TRUE(spinUntil([&] { return other_.isActiveWindow(); }));
        }
        controller_->continueLaunchingApplication();
        ASSERT_TRUE(spinUntil([&] { return session().avFirstController() != nullptr; }));
        ASSERT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return window_.microscopeDrawView()->currentFrame() != nullptr;
        }));
    }
    KelvarionAVController* av() { return session().avFirstController()->avController(); }
    QString moviesFolder() const { return processState().moviesFolder.get(); }
    QStringList movies() const { return QDir(moviesFolder()).entryList({"*.mov"}, QDir::Files); }
    QVariantList movieRecords() const {
        // The library's writer thread has the file written by now.
        if (MovieClipsDataManager* library = controller_->camera().movieClipsDataManager())
            library->flush();
        const auto root =
            plist::readFile(QDir(moviesFolder()).filePath(names::kMovieLibraryFileName));
        return root ? root->toList() : QVariantList{};
    }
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

    QWidget other_;
};

TEST_F(ControllerWiring, EscInTheMainWindowStopsARecordingAndItsMovieIsStored) {
    start();
    startRealTimeRecording();

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &esc);

    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return !processState().movieRecording;
    }));
    ASSERT_EQ(movies().size(), 1);
    const QString movie = QDir(moviesFolder()).filePath(movies()[0]);
    EXPECT_TRUE(MovieThumbnail::firstFrame(movie));
    const QVariantList records = movieRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toMap().value("MovieFilename").toString(), movie);
}

TEST_F(ControllerWiring, QuitDuringARecordingFinishesTheMovieBeforeTheCameraCloses) {
    start();
    startRealTimeRecording();
    // The camera's shut-down switches its LEDs off: by then the movie must be complete.
    bool recordingAtClose = true;
    qsizetype recordsAtClose = -1;
    controller_->camera().host().hooks().toggleFirstDeviceLED = [&] {
        recordingAtClose = processState().movieRecording;
        recordsAtClose = movieRecords().size();
    };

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

INSTANTIATE_TEST_SUITE_P(KeyWindow, TimeStampAtSetUp, ::testing::Values(true, false),
                         [](const auto& param) {
                             return param.param ? std::string("MainWindowKey")
                                                : std::string("OtherWindowKey");
                         });

TEST_F(ControllerWiring, TheColourSheetRunsModallyAndHoldsTheDefaultModeTimers) {
    start(0x09C4, QStringLiteral("OrvaGlim 13M"));
    QAction* item = nullptr;
    for (QAction* action : window_.controlResolutionMenu()->actions())
        if (action->data().toInt() == CameraSession::kColorAdjustmentTag)
            item = action;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(session().buttonTimerPending());

    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(scheduler_.modalSessionActive());
        EXPECT_TRUE(av()->applyColorAdjustment());
        scheduler_.advance(3s); // past the lighting start and the button poll
        EXPECT_TRUE(session().lightingTimerPending());
        EXPECT_TRUE(session().buttonTimerPending());
        controller_->colorAdjustmentController()->closeColorAdjustmentWindow();
    });
    item->trigger();

    ASSERT_TRUE(ran);
    EXPECT_FALSE(scheduler_.modalSessionActive());
    EXPECT_FALSE(av()->applyColorAdjustment());
    scheduler_.runDue();
    EXPECT_FALSE(session().lightingTimerPending());
    EXPECT_FALSE(session().buttonTimerPending());
}

TEST_F(ControllerWiring, TheDemoCameraShowsItsStreamedSizeAndTheZoomMenuSteps) {
    start();
    EXPECT_TRUE(processState().highResolutionCamera);
    ASSERT_TRUE(
        spinUntil([&] { return !window_.qtActualImageResolutionText()->text().isEmpty(); }));
    EXPECT_EQ(window_.qtActualImageResolutionText()->text(), "1280 x 960");
    EXPECT_FLOAT_EQ(controller_->windowHandler()->currentImageRatio(), 4.0f / 3.0f);

    window_.zoomInAction()->trigger();
    EXPECT_EQ(window_.digitalZoomText()->text(), "1.10");
    window_.zoomOutAction()->trigger();
    window_.zoomOutAction()->trigger();
    EXPECT_EQ(window_.digitalZoomText()->text(), "1.00");
}

} // namespace

namespace {

void showMenu(QMenu* menu) {
    emit menu->aboutToShow();
}

TEST_F(ControllerWiring, TheCaptureMenuTakesAPictureAndFreezesOnlyWhenItMay) {
    start();
    showMenu(window_.captureMenu());
    for (QAction* item : {window_.capturePictureAction(), window_.captureRealTimeMovieAction(),
                          window_.captureTimeLapseMovieAction(), window_.freezeAction()})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();

    const QDir album(processState().currentAlbumFolder.get());
    window_.capturePictureAction()->trigger();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return album.entryList({"*.png"}, QDir::Files).size() == 1;
    }));

    window_.freezeAction()->trigger();
    EXPECT_TRUE(processState().imageFrozen);
    window_.freezeAction()->trigger();
    EXPECT_FALSE(processState().imageFrozen);

    startRealTimeRecording();
    showMenu(window_.captureMenu());
    EXPECT_FALSE(window_.freezeAction()->isEnabled());
    controller_->manuallyStopRecording();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return !processState().movieRecording;
    }));

    processState().microscopeConnected = false;
    showMenu(window_.captureMenu());
    for (QAction* item : {window_.capturePictureAction(), window_.captureRealTimeMovieAction(),
                          window_.captureTimeLapseMovieAction(), window_.freezeAction()})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
}

} // namespace
