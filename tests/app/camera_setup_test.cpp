#include "app/camera_session.h"
#include "app/camera_session_host.h"
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "platform/archive_codec.h"
#include "platform/pauser.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "sim/simulated_usb_bus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace kelvarion;
using namespace std::chrono_literals;

namespace {

QVariantMap format(qint64 index, int width, int height, const char* compression) {
    return {{"VideoFormatIndex", index},
            {"ResolutionWidth", width},
            {"ResolutionHeight", height},
            {"VideoCompression", compression},
            {"VideoFps", 30}};
}

// The capture controller: formats and the active one, every call written to the shared log.
class FakeVideo final : public SessionVideoController {
public:
    FakeVideo(QStringList& log, std::optional<QVariantList> formats, qint64 current,
              qint64 deviceIndex)
        : log_(log)
        , formats_(std::move(formats))
        , current_(current)
        , deviceIndex_(deviceIndex) {}
    ~FakeVideo() override { log_ << "av released"; }

    void setMicroscopeView() override { log_ << "setMicroscopeView"; }
    std::optional<QVariantList> getVideoFormats() const override {
        log_ << "getVideoFormats";
        return formats_;
    }
    std::optional<QVariantMap> getCurrentFormat() const override {
        if (!formats_ || current_ < 0 || current_ >= formats_->size())
            return std::nullopt;
        QVariantMap f = formats_->at(current_).toMap();
        f.remove("VideoFormatIndex");
        return f;
    }
    void changeVideoFormat(qint64 index) override {
        log_ << QString("changeVideoFormat %1").arg(index);
        current_ = index;
    }
    qint64 currentVideoDeviceIndex() const override { return deviceIndex_; }
    void closeVideoDevice() override { log_ << "av closeVideoDevice"; }
    void freezeImage() override { log_ << "freezeImage"; }
    void setDrawLiveTimeStamp(bool draw) override {
        log_ << QString("setDrawLiveTimeStamp %1").arg(draw);
    }
    void captureImage() override { log_ << "captureImage"; }

private:
    QStringList& log_;
    std::optional<QVariantList> formats_;
    qint64 current_;
    qint64 deviceIndex_;
};

// Everything around camera set-up, recorded in call order.
class RecordingHost final : public CameraSessionHost {
public:
    std::unique_ptr<SessionVideoController> makeAVController(const QVariantMap& record,
                                                             qint64 currentAVIndex) override {
        log << QString("makeAVController %1 %2")
                   .arg(record.value("QeltProductID").toInt(), 0, 16)
                   .arg(currentAVIndex);
        if (!makesController)
            return nullptr;
        return std::make_unique<FakeVideo>(log, formats, currentFormat, 0);
    }
    void setMicroscopeStatusMessage(int code) override { log << QString("status %1").arg(code); }
    void setDrawMicroscopeVideoImage(bool draw) override {
        log << QString("drawVideo %1").arg(draw);
    }
    void initWithMicroscopeNativeSize(const QSize& s) override {
        log << QString("initWithMicroscopeNativeSize %1x%2").arg(s.width()).arg(s.height());
    }
    void setZoomImageSize(const QSize& s) override {
        log << QString("setZoomImageSize %1x%2").arg(s.width()).arg(s.height());
    }
    void setVideoChannelNumber(int channel) override { log << QString("channel %1").arg(channel); }
    void removeFreezeImage() override { log << "removeFreezeImage"; }
    void toggleLiveTimeStampAtSetUp() override { log << "toggleLiveTimeStamp"; }
    void removeLiveTimeStamp() override { log << "removeLiveTimeStamp"; }
    QMenu* cameraMenu() override { return &menu; }
    void setStatusLineText(const QString& text) override { log << "statusLine " + text; }
    void setActualImageResolutionText(const QString& text) override {
        log << "resolutionText " + text;
    }
    void setCameraDisplayName(const QString& name) override { log << "displayName " + name; }
    void setLightingButtonEnabled(bool on) override { log << QString("lightingButton %1").arg(on); }
    void enableCaptureButtons() override { log << "enableCaptureButtons"; }
    void showNoDeviceConnectedAlert() override { log << "noDeviceAlert"; }
    void resizeMainWindowToVideoRatio() override { log << "resizeWindow"; }
    bool mainWindowIsKey() const override { return mainKey; }
    bool fullScreenWindowIsKey() const override { return false; }
    void loadShutterSound() override { log << "loadShutterSound"; }
    float getDefaultMagnificationLevelForPID(int) override {
        log << "defaultMagnification";
        return 50.0f;
    }
    void addSnapKeyMenuOptions() override { log << "addSnapKeyMenuOptions"; }
    void checkForFirstVideoMaxResolution(int, const QSize& s) override {
        log << QString("checkMaxResolution %1x%2").arg(s.width()).arg(s.height());
    }
    void openColorAdjustmentWindow() override { log << "openColorAdjustmentWindow"; }
    void turnFirstDeviceLEDOn() override { log << "turnFirstDeviceLEDOn"; }
    void snapKeySwitchTimer() override { log << "snapKeySwitchTimer"; }
    void toggleFirstDeviceLED() override { log << "toggleFirstDeviceLED"; }
    void releaseLightingWindow() override { log << "releaseLightingWindow"; }
    void setWhichMicroscopeConnected(bool on) override {
        log << QString("setWhichMicroscopeConnected %1").arg(on);
    }

    QStringList log;
    QMenu menu;
    bool makesController = true;
    bool mainKey = true;
    std::optional<QVariantList> formats = QVariantList{
        format(0, 640, 480, "MJPEG"), format(1, 1280, 960, "MJPEG"), format(2, 2592, 1944, "MJPEG"),
        format(3, 320, 240, "YUV"),   format(4, 640, 480, "YUV"),    format(5, 1280, 1024, "YUV")};
    qint64 currentFormat = 1;
};

class NoPauser final : public Pauser {
public:
    void pause(std::chrono::microseconds) override {}
};

class CameraSetUp : public ::testing::Test {
public:
    CameraSetUp() { processState().reset(); }
    ~CameraSetUp() override { processState().reset(); }

    sim::SimulatedDevice camera(std::uint16_t pid, const QString& name, std::uint8_t port = 1) {
        sim::SimulatedDevice device;
        device.vendorId = kSupportedUsbVendorId;
        device.productId = pid;
        device.portPath = {port};
        device.productName = name;
        return device;
    }
    // The search has found the cameras on the bus.
    void search() {
        processState().connectedCameras.clear();
        findConnectedCameras(bus, processState().connectedCameras);
    }
    void start(std::uint16_t pid, const QString& name) {
        bus.addDevice(camera(pid, name));
        search();
        session.cameraFound();
    }
    qsizetype indexOf(const QString& entry) const { return host.log.indexOf(entry); }
    QVariantMap storedFormats() const {
        return unarchiveValue(settings.dataForKey("ResolutionSettings"), QMetaType::QVariantMap)
            .value_or(QVariant())
            .toMap();
    }

    sim::SimulatedUsbBus bus;
    VirtualScheduler scheduler;
    SettingsStore settings;
    NoPauser pauser;
    QVariantMap lastResolutionSettings;
    QVariantMap lastVexSettings{{"2528", QVariantMap{{"LEDMode", 1}}}};
    RecordingHost host;
    CameraSession session{host,
                          {&bus, &scheduler, &settings, &pauser, &processState(),
                           &lastResolutionSettings, &lastVexSettings}};
};

} // namespace

TEST_F(CameraSetUp, AHighResolutionCameraIsSetUpInOrderAndItsTimersFollow) {
    processState().activateTimestampSetting = true;
    start(0x09E0, "OrvaGlim Talveen 13M");
    const QStringList expected = {
        "lightingButton 1",
        "displayName OrvaGlim Talveen 13M",
        "addSnapKeyMenuOptions",
        "checkMaxResolution 1280x960",
        "defaultMagnification",
        "channel 1",
        "status 15",
        "initWithMicroscopeNativeSize 1280x960",
        "loadShutterSound",
        "status 25",
        "drawVideo 1",
        "enableCaptureButtons",
        "setZoomImageSize 1280x960",
        "makeAVController 9e0 -1",
        "setMicroscopeView",
        "getVideoFormats",
        "toggleLiveTimeStamp",
    };
    EXPECT_EQ(host.log, expected);
    EXPECT_TRUE(processState().cameraAccessGranted);
    EXPECT_TRUE(processState().microscopeConnected);
    EXPECT_TRUE(processState().highResolutionCamera);
    EXPECT_TRUE(session.microscope());
    ASSERT_NE(session.firstLEDControl(), nullptr);
    EXPECT_TRUE(session.firstLEDControl()->getDeviceInterface());

    host.log.clear();
    scheduler.advance(999ms);
    EXPECT_TRUE(host.log.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(host.log, QStringList({"turnFirstDeviceLEDOn"}));
    scheduler.advance(1000ms);
    EXPECT_EQ(host.log, QStringList({"turnFirstDeviceLEDOn", "snapKeySwitchTimer"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.log.last(), "resolutionText 1280 x 960"); // queued, after the set-up
}

TEST_F(CameraSetUp, CameraAccessIsTheRightToOpenTheUsbDevice) {
    const struct {
        const char* what;
        bool denied;
        bool unplugged;
        bool granted;
        const char* logged;
    } cases[] = {
        {"udev rule installed", false, false, true, nullptr},
        {"no udev rule", true, false, false, "60-kelvarion.rules"},
        {"unplugged since the search", false, true, false, "USB status"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimulatedUsbBus caseBus;
        sim::SimulatedDevice device = camera(0x09E0, "OrvaGlim 13M");
        device.accessDenied = c.denied;
        const UsbDeviceInfo info = caseBus.addDevice(device);
        processState().reset();
        findConnectedCameras(caseBus, processState().connectedCameras);
        if (c.unplugged)
            caseBus.unplug(info.locationId());
        RecordingHost caseHost;
        CameraSession caseSession(caseHost,
                                  {&caseBus, &scheduler, &settings, &pauser, &processState(),
                                   &lastResolutionSettings, &lastVexSettings});
        LogCapture log;
        caseSession.cameraFound();
        EXPECT_EQ(processState().cameraAccessGranted, c.granted);
        if (c.granted) {
            EXPECT_TRUE(caseHost.log.contains("setMicroscopeView"));
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_TRUE(caseHost.log.isEmpty()); // nothing more happens
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines()[0].contains(c.logged)) << log.lines()[0].toStdString();
        }
    }
}

TEST_F(CameraSetUp, NamesAndTiersFollowTheProductNameAndID) {
    const struct {
        std::uint16_t pid;
        const char* usbName;
        const char* shown;
        QSize native;
        bool high;
        bool cropped;
        bool uvcLED;
        bool snapKey;
        bool colorItem;
    } cases[] = {
        {0x09E0, "OrvaGlim 13M", "OrvaGlim 13M", {1280, 960}, true, false, true, true, false},
        {0x09C4, "OrvaGlim 13M", "OrvaGlim 13M", {1280, 1024}, true, true, true, true, true},
        {0x0900, "USB 2.0 Camera", "Orva-Kest Talveen", {1280, 960}, true, false, true, true, true},
        {0x09B2, "OrvaGlim", "OrvaGlim", {1280, 960}, true, false, true, true, true},
        {0x0711,
         "Orva-Kest Sunnel",
         "Orva-Kest Sunnel",
         {640, 480},
         false,
         false,
         true,
         false,
         false},
        {0x0813,
         "OrvaGlim Eye",
         "OrvaGlim Eyepiece Camera",
         {1280, 960},
         true,
         false,
         true,
         false,
         false},
        {0x09E0, "Generic Webcam", "Generic Webcam", {640, 480}, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        sim::SimulatedUsbBus caseBus;
        caseBus.addDevice(camera(c.pid, c.usbName));
        processState().connectedCameras.clear();
        findConnectedCameras(caseBus, processState().connectedCameras);
        RecordingHost caseHost;
        CameraSession caseSession(caseHost,
                                  {&caseBus, &scheduler, &settings, &pauser, &processState(),
                                   &lastResolutionSettings, &lastVexSettings});
        caseSession.startVideoChannelInitialization(0);
        EXPECT_EQ(processState().cameraDisplayName.get(), c.shown);
        EXPECT_EQ(caseSession.getFirstVideoChannelSize(), c.native);
        EXPECT_EQ(processState().highResolutionCamera, c.high);
        EXPECT_EQ(processState().croppedResolutionCamera, c.cropped);
        EXPECT_EQ(processState().uvcLEDSupported, c.uvcLED);
        EXPECT_EQ(processState().snapKeySupported, c.snapKey);
        EXPECT_EQ(caseHost.log.contains("addSnapKeyMenuOptions"), c.snapKey);
        EXPECT_EQ(caseSession.colorAdjustmentMenuAdded(), c.colorItem);
        EXPECT_EQ(caseHost.log.contains("lightingButton 0"), c.pid == 0x0711);
        EXPECT_TRUE(caseSession.firstLEDControl()->getDeviceInterface()); // opened on its bus
    }
    EXPECT_EQ(processState().gpioMode, 2); // the last, unknown camera
}

TEST_F(CameraSetUp, ACameraOfNoKnownFamilyKeepsNothingOfThePreviousCamera) {
    bus.addDevice(camera(0x09C4, "OrvaGlim 13M", 1));
    bus.addDevice(camera(0x0860, "Generic Webcam", 2));
    search();
    session.startVideoChannelInitialization(0);
    ASSERT_TRUE(processState().croppedResolutionCamera);
    session.startVideoChannelInitialization(1);
    EXPECT_EQ(session.getFirstVideoChannelSize(), QSize(640, 480));
    EXPECT_FALSE(processState().highResolutionCamera);
    EXPECT_FALSE(processState().croppedResolutionCamera);
}

TEST_F(CameraSetUp, AHighResolutionCameraWithoutFormatsStopsWithTheStatusText) {
    host.formats.reset();
    start(0x09E0, "OrvaGlim 13M");
    EXPECT_EQ(host.log.last(), "statusLine " + localizedString("Error Initializing Video"));
    EXPECT_FALSE(session.lightingTimerPending());
    EXPECT_FALSE(session.buttonTimerPending());
    host.log.clear();
    scheduler.advance(5s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_FALSE(session.resolutionMenuAdded());
}

TEST_F(CameraSetUp, NoCaptureControllerShowsTheAlertAndStops) {
    host.makesController = false;
    start(0x09E0, "OrvaGlim 13M");
    EXPECT_EQ(host.log.last(), "noDeviceAlert");
    EXPECT_FALSE(processState().microscopeConnected);
    EXPECT_FALSE(session.lightingTimerPending());
}

TEST_F(CameraSetUp, TheResolutionMenuListsTheFormatsAndTicksTheCurrentOne) {
    start(0x09E0, "OrvaGlim 13M");
    QAction* resolution = nullptr;
    for (QAction* a : host.menu.actions())
        if (a->data().toInt() == CameraSession::kResolutionTag)
            resolution = a;
    ASSERT_NE(resolution, nullptr);
    ASSERT_NE(resolution->menu(), nullptr);
    QStringList titles;
    QString ticked;
    for (QAction* item : resolution->menu()->actions()) {
        titles << (item->isSeparator() ? QString("--") : item->text());
        if (item->isChecked())
            ticked = item->text();
    }
    EXPECT_EQ(titles, QStringList({"MJPEG - 640 x 480", "MJPEG - 1280 x 960", "MJPEG - 2592 x 1944",
                                   "--", "YUV - 640 x 480", "YUV - 1280 x 1024"}));
    EXPECT_EQ(ticked, "MJPEG - 1280 x 960");
    EXPECT_EQ(session.selectedFormatIndex(), 1);

    // Choosing an entry switches the format, the native size and the tick.
    host.log.clear();
    resolution->menu()->actions().at(2)->trigger();
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(session.getFirstVideoChannelSize(), QSize(2592, 1944));
    EXPECT_EQ(session.selectedFormatIndex(), 2);
    EXPECT_TRUE(resolution->menu()->actions().at(2)->isChecked());
    EXPECT_FALSE(resolution->menu()->actions().at(1)->isChecked());
    host.log.clear();
    resolution->menu()->actions().at(2)->trigger(); // the format already active: nothing
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(CameraSetUp, TheSavedFormatIsRestoredEvenWhenThePreviousCameraLeftItsIndex) {
    lastResolutionSettings["2304"] = QVariantMap{
        {"ResolutionWidth", 2592}, {"ResolutionHeight", 1944}, {"VideoCompression", "MJPEG"}};
    start(0x0900, "USB 2.0 Camera"); // 5 megapixels, starts at 1280 × 960
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(session.selectedFormatIndex(), 2);
    EXPECT_EQ(session.getFirstVideoChannelSize(), QSize(2592, 1944));

    // Set up again: the index left from before equals the saved format's, yet the camera starts
    // at 1280 × 960 and must be brought back to the saved format.
    host.log.clear();
    session.switchCameraInput(0);
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(session.getFirstVideoChannelSize(), QSize(2592, 1944));

    // Starting in the saved format: no change.
    lastResolutionSettings["2304"] = QVariantMap{
        {"ResolutionWidth", 1280}, {"ResolutionHeight", 960}, {"VideoCompression", "MJPEG"}};
    host.log.clear();
    session.switchCameraInput(0);
    EXPECT_FALSE(host.log.join(',').contains("changeVideoFormat"));
}

TEST_F(CameraSetUp, ACroppedCameraStartsAt1280x1024YUVWithoutAResize) {
    start(0x09C4, "OrvaGlim 13M");
    EXPECT_TRUE(host.log.contains("changeVideoFormat 5"));
    EXPECT_EQ(session.getFirstVideoChannelSize(), QSize(1280, 1024));
    const qsizetype after = indexOf("changeVideoFormat 5");
    EXPECT_EQ(host.log.indexOf("resizeWindow", after + 2), -1); // no ratio resize at the end
}

TEST_F(CameraSetUp, ShutDownStoresTheCameraSettingsAndClosesItsObjectsInOrder) {
    processState().activateTimestampSetting = true;
    processState().lastLEDState = 0x11;
    start(0x09E0, "OrvaGlim 13M");
    const DeviceInterface channel = session.firstLEDControl()->getDeviceInterface();
    host.log.clear();
    session.closeVideoDevice();
    EXPECT_EQ(host.log,
              QStringList({"toggleFirstDeviceLED", "setDrawLiveTimeStamp 0", "removeLiveTimeStamp",
                           "lightingButton 0", "releaseLightingWindow"}));
    EXPECT_EQ(settings.integerForKey("LastLEDState"), 0x11);
    EXPECT_EQ(storedFormats().value("2528").toMap().value("ResolutionWidth").toInt(), 1280);
    EXPECT_EQ(unarchiveValue(settings.dataForKey("VexSettings"), QMetaType::QVariantMap)
                  ->toMap()
                  .value("2528"),
              lastVexSettings.value("2528"));
    EXPECT_EQ(processState().nextLEDState, 0);
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(session.firstLEDControl(), nullptr);
    EXPECT_FALSE(session.microscope());
    EXPECT_FALSE(session.resolutionMenuAdded());
    EXPECT_FALSE(session.snapKeyMenuAdded());
    EXPECT_EQ(processState().cameraDisplayName.get(), "");
    for (QAction* a : host.menu.actions())
        EXPECT_NE(a->data().toInt(), CameraSession::kResolutionTag);

    // An eyepiece without LEDs is not switched off.
    sim::SimulatedUsbBus eyeBus;
    eyeBus.addDevice(camera(0x0813, "OrvaGlim Eye"));
    processState().connectedCameras.clear();
    findConnectedCameras(eyeBus, processState().connectedCameras);
    session.startVideoChannelInitialization(0);
    host.log.clear();
    session.shutdownAV();
    EXPECT_FALSE(host.log.contains("toggleFirstDeviceLED"));
}

TEST_F(CameraSetUp, SwitchingClosesTheFirstCameraAndSetsTheChosenOneUp) {
    bus.addDevice(camera(0x09E0, "OrvaGlim R&D 13M", 1));
    bus.addDevice(camera(0x0860, "Orva-Kest Talveen", 2));
    search();
    session.addSwitchVideoInputMenu();
    session.addSwitchVideoInputMenu(); // once per launch
    session.cameraFound();
    QMenu* switchMenu = nullptr;
    for (QAction* a : host.menu.actions())
        if (a->menu() && a->text() == localizedString("SwitchVideoInput"))
            switchMenu = a->menu();
    ASSERT_NE(switchMenu, nullptr);
    ASSERT_EQ(switchMenu->actions().size(), 2);
    EXPECT_TRUE(switchMenu->actions()[0]->isChecked());
    EXPECT_EQ(switchMenu->actions()[1]->text(), "Orva-Kest Talveen");
    // A "&" of the name is shown, not taken as a shortcut marker.
    EXPECT_EQ(switchMenu->actions()[0]->text(), "OrvaGlim R&&D 13M");
    EXPECT_EQ(switchMenu->actions()[0]->iconText(), "OrvaGlim R&D 13M");

    host.log.clear();
    switchMenu->actions()[1]->trigger();
    const QStringList head = host.log.mid(0, 4);
    EXPECT_EQ(head,
              QStringList({"status 30", "drawVideo 0", "av closeVideoDevice", "av released"}));
    EXPECT_TRUE(host.log.contains("makeAVController 860 0")); // the first's capture device passed
    EXPECT_TRUE(storedFormats().isEmpty()); // no format stored for the camera left
    EXPECT_EQ(session.currentSelectedDeviceIndex(), 1);
    EXPECT_EQ(session.firstOrvaKestUSBProductID(), 0x0860);
    EXPECT_FALSE(processState().highResolutionCamera);
    EXPECT_TRUE(switchMenu->actions()[1]->isChecked());
    EXPECT_FALSE(switchMenu->actions()[0]->isChecked());
    // The switch-camera menu stays.
    EXPECT_EQ(switchMenu->actions().size(), 2);
}

// The lighting and button timers belong to the camera that set them: a switch within their
// delay must not start the next camera's lighting early and twice, and a closed camera gets
// neither (a timer left behind would make a microcontroller object without a device interface).
TEST_F(CameraSetUp, TheTimersOfACameraEndWithItsShutDown) {
    bus.addDevice(camera(0x09E0, "OrvaGlim 13M", 1));
    bus.addDevice(camera(0x0860, "Orva-Kest Talveen", 2));
    search();
    session.cameraFound();
    scheduler.advance(500ms);
    session.switchCameraInput(1);
    const auto timerCalls = [&] {
        QStringList calls = host.log;
        calls.removeIf([](const QString& call) {
            return call != "turnFirstDeviceLEDOn" && call != "snapKeySwitchTimer";
        });
        return calls.join(' ').toStdString();
    };
    host.log.clear();
    scheduler.advance(999ms);
    EXPECT_EQ(timerCalls(), "");
    scheduler.advance(1ms);
    EXPECT_EQ(timerCalls(), "turnFirstDeviceLEDOn");
    scheduler.advance(1000ms);
    EXPECT_EQ(timerCalls(), "turnFirstDeviceLEDOn snapKeySwitchTimer");

    session.switchCameraInput(0);
    scheduler.advance(500ms);
    session.closeVideoDevice();
    EXPECT_FALSE(session.lightingTimerPending());
    EXPECT_FALSE(session.buttonTimerPending());
    host.log.clear();
    scheduler.advance(5s);
    EXPECT_EQ(timerCalls(), "");
}

TEST_F(CameraSetUp, FreezeTogglesFromTheMainWindowOnly) {
    start(0x09E0, "OrvaGlim 13M");
    host.log.clear();
    session.getFreezeImage();
    EXPECT_TRUE(processState().imageFrozen);
    session.getFreezeImage();
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_EQ(host.log, QStringList({"freezeImage", "removeFreezeImage"}));

    session.getFreezeImage();
    host.mainKey = false;
    host.log.clear();
    session.getFreezeImage(); // a measurement window is key
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_TRUE(host.log.isEmpty());
    host.mainKey = true;
    session.getFreezeImage();
    EXPECT_EQ(host.log, QStringList({"freezeImage"}));

    // The frozen still leaves with its camera; the next Freeze freezes anew.
    session.closeVideoDevice();
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_TRUE(host.log.contains("removeFreezeImage"));
}
