/*
 * Drives the whole application on a simulated USB camera and checks what reaches the disk:
 * pictures, thumbnails, library records and stored settings. The fixture puts the camera on the
 * bus, attaches its video and builds the controller; each test then continues the launch and waits
 * for the set-up to finish. The tests deliver video frames by hand and run the event loop
 * themselves, so they decide when main-thread work can happen. The last test depends on that to
 * hold a save half finished while the application quits.
 */
#include "app/camera_set_up_controller.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "camera/led_control.h"
#include "capture/capture_system.h"
#include "library/image_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/archive_codec.h"
#include "platform/plist_codec.h"
#include "platform/power/power_service.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"
#include "simulated_application.h"

#include <QDir>
#include <QImageReader>
#include <QMouseEvent>
#include <QPushButton>

#include <thread>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

// The format is taken from the file's content and not its suffix, so a JPEG named .png would be
// reported as jpeg. An unreadable file gives a null image, which fails the callers' size checks.
QImage readImage(const QString& path, QByteArray* format) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    *format = reader.format();
    return reader.read();
}

// The application on the simulated camera, in a temporary home, up to live video.
class CameraEndToEnd : public SimulatedApplicationTest {
protected:
    CameraEndToEnd() {
        // The order matters: the video is attached at the location the bus gave the camera, so the
        // device has to be added first. The status signal is connected before awakeFromNib so that
        // codes sent from there on are recorded.
        const UsbDeviceInfo camera = bus_.addDevice(sim::demoCamera());
        video_ = provider_.attachVideo(camera.locationId());
        makeController();
        QObject::connect(controller_.get(), &KelvarionController::microscopeStatusChanged,
                         [this](int code) { statuses_.push_back(code); });
        controller_->awakeFromNib();
    }
    // Frames from the camera until the live view shows one.
    bool liveFrames() {
        // Each turn delivers one frame and then lets the event loop run, until the view holds a
        // frame or spinUntil gives up after five seconds.
        return spinUntil([&] {
            video_->deliverFrames(1);
            return window_.microscopeDrawView()->currentFrame() != nullptr;
        });
    }

    std::vector<int> statuses_;
};

} // namespace

TEST_F(CameraEndToEnd, AClickOnTheLiveViewSavesThePictureItsThumbnailAndItsRecord) {
    controller_->continueLaunchingApplication();
    // The set-up goes on in the event loop after the launch call returns. The check is an
    // assertion because the lines below use what the set-up creates.
    ASSERT_TRUE(spinUntil([&] { return controller_->camera().setUp().avFirstController(); }));
    CameraSetUpController& setUp = controller_->camera().setUp();
    EXPECT_TRUE(processState().cameraAccessGranted);
    EXPECT_TRUE(processState().microscopeConnected);
    // Compares the whole sequence, so a repeated, missing or reordered status fails as well as a
    // wrong one.
    EXPECT_EQ(statuses_, (std::vector<int>{0, 2, 3, 5, 15, 25}));
    EXPECT_TRUE(window_.snapshotButton()->isEnabled());
    EXPECT_TRUE(setUp.firstLEDControl()->getDeviceInterface()->isOpen());
    EXPECT_TRUE(setUp.lightingTimerPending());
    EXPECT_TRUE(setUp.buttonTimerPending());
    ASSERT_TRUE(liveFrames());

    // A click on the live view.
    KelvarionDrawView* view = window_.microscopeDrawView();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonPress, centre, view->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, but the picture is saved later, on another
    // thread.
    QCoreApplication::sendEvent(view, &click);

    const QString album = processState().currentAlbumFolder.get();
    const QString library =
        QDir(processState().picturesRootFolder.get()).filePath("OrvaKestImageLibrary.xml");
    // The record is handed over after the picture and its thumbnail are written, so once the
    // library file exists the other two can be checked without more waiting.
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return QFile::exists(library);
    }));
    const QStringList pictures = QDir(album).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(pictures.size(), 1);
    const QString picture = QDir(album).filePath(pictures[0]);
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{9}\\.png$").match(pictures[0]).hasMatch());
    QByteArray format;
    EXPECT_EQ(readImage(picture, &format).size(), QSize(1280, 960)); // the camera's format
    EXPECT_EQ(format, "png");
    const QString base = QFileInfo(picture).completeBaseName();
    EXPECT_EQ(
        readImage(processState().albumThumbnailFolder.get() + "/" + base + ".jpg", &format).size(),
        QSize(80, 60));
    EXPECT_EQ(format, "jpeg");

    // The library file may appear while its writer thread still has work, so the content is read
    // after the flush.
    ASSERT_TRUE(controller_->camera().imageClipsDataManager()->flush()); // the writer thread's file
    const auto root = plist::readFile(library);
    ASSERT_TRUE(root);
    const QVariantList records = root->toList();
    ASSERT_EQ(records.size(), 1);
    const QVariantMap record = records[0].toMap();
    EXPECT_EQ(record.value("ImageFilename").toString(), picture);
    EXPECT_EQ(record.value("TimeStamp").toString(), base);
    EXPECT_DOUBLE_EQ(record.value("DigtalZoom").toDouble(), 1.0);
    // 0x09E0 is 2528 in decimal, the key under which this camera's resolution is looked up after
    // the quit.
    EXPECT_EQ(record.value("ProductID").toInt(), 0x09E0);
    EXPECT_EQ(record.value("TextComment").toString(), "");
    EXPECT_EQ(record.value("DeviceSerialNumber").toString(), "");
    // Six keys are checked by name above; the count also catches an added or dropped one.
    EXPECT_EQ(record.size(), 7);

    // The window's snapshot button reaches the same operation.
    window_.snapshotButton()->click();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return QDir(album).entryList({"*.png"}, QDir::Files).size() == 2;
    }));
    // The second picture file appears before its record does, so the record needs a wait of its
    // own.
    ASSERT_TRUE(spinUntil([&] { return plist::readFile(library)->toList().size() == 2; }));

    // The timers fire on the virtual clock: the lighting start switches the LEDs on.
    scheduler_.advance(2s);
    EXPECT_FALSE(setUp.lightingTimerPending());
    // Kept for the comparison after the quit, which sets the state in memory back to 0.
    const int litState = processState().lastLEDState;
    EXPECT_NE(litState, 0);

    // Quit: the camera's settings are stored, the LED state as it was before the switch-off.
    controller_->requestTermination();
    EXPECT_TRUE(controller_->terminated());
    EXPECT_EQ(processState().lastLEDState, 0);
    // A new store on the same file shows what was really written, not what the running application
    // still holds in memory. The stored LED state has to be the lit one although the one in memory
    // is already 0.
    SettingsStore reread(homePath("settings.plist"));
    EXPECT_TRUE(reread.contains("LastLEDState"));
    EXPECT_EQ(reread.integerForKey("LastLEDState"), litState);
    const auto formats =
        unarchiveValue(reread.dataForKey("ResolutionSettings"), QMetaType::QVariantMap);
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->toMap().value("2528").toMap().value("ResolutionWidth").toInt(), 1280);
    EXPECT_TRUE(unarchiveValue(reread.dataForKey("VexSettings"), QMetaType::QVariantMap));
}

TEST_F(CameraEndToEnd, WithoutAccessToTheCameraNothingMoreHappens) {
    sim::SimulatedUsbBus deniedBus;
    sim::SimulatedDevice camera = sim::demoCamera();
    camera.accessDenied = true;
    deniedBus.addDevice(camera);
    // The fixture has already built a controller on the bus with access, so a new one is made
    // after the bus is swapped. Its status signal is not connected to statuses_, which is why the
    // code is read from the view further down.
    services_.usbBus = &deniedBus;
    controller_ = std::make_unique<KelvarionController>(services_);
    controller_->setMainWindow(&window_);
    LogCapture log;
    controller_->continueLaunchingApplication();
    // A camera that refuses access is still found and listed, so the list marks the point where
    // the search is over.
    ASSERT_TRUE(spinUntil([&] { return !processState().connectedCameras.isEmpty(); }));
    // One more round of events gives a wrongly queued set-up step the chance to run before the
    // null checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(processState().cameraAccessGranted);
    EXPECT_EQ(controller_->camera().setUp().avFirstController(), nullptr);
    EXPECT_EQ(controller_->camera().setUp().firstLEDControl(), nullptr);
    EXPECT_EQ(window_.microscopeDrawView()->microscopeStatusCode(), 5);
    const QStringList udev = log.lines().filter("60-kelvarion.rules");
    EXPECT_EQ(udev.size(), 1);
}

// A quit while a snapshot is being saved on the still-completion thread: the save reaches the
// controller's snapshot side, so the quit must see it end before the controller goes.
TEST_F(CameraEndToEnd, AQuitDuringASnapshotSaveWaitsForTheSave) {
    controller_->continueLaunchingApplication();
    ASSERT_TRUE(spinUntil([&] { return controller_->camera().setUp().avFirstController(); }));
    ASSERT_TRUE(liveFrames());
    const QString album = processState().currentAlbumFolder.get();
    const QString thumbnails = processState().albumThumbnailFolder.get();

    window_.snapshotButton()->click();
    // No events from here on: the save hands its record to the main thread, which the quit runs.
    QElapsedTimer timer;
    timer.start();
    // Sleeps instead of calling spinUntil, which would run events and let the record through
    // before the quit. The thumbnail is the last file written on the saving thread, so its arrival
    // means that just the main thread's step is left.
    while (QDir(thumbnails).entryList({"*.jpg"}, QDir::Files).isEmpty() && timer.elapsed() < 5000) {
        video_->deliverFrames(1);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(QDir(album).entryList({"*.png"}, QDir::Files).size(), 1);

    const QString library = QDir(processState().picturesRootFolder.get())
                                .filePath(QString::fromLatin1(names::kImageLibraryFileName));
    // The record's step is still waiting for the main thread here, so the quit has to run it;
    // otherwise the library file would lack the record checked below.
    controller_->requestTermination();
    EXPECT_TRUE(controller_->terminated());
    // The save ended, with its record, before the quit went on.
    const auto root = plist::readFile(library);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toList().size(), 1);
    controller_.reset();
    // The save, had it still been running, now goes on against the destroyed controller.
    std::this_thread::sleep_for(100ms);
}
