#include "app/camera_set_up_controller.h"
#include "app/camera_set_up_host.h"
#include "app/main_menu.h"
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

// The frame rate is fixed at 30, so formats differ only by index, size and compression. The index
// has to equal the position in the list, because FakeVideo uses it to look the format up.
VideoFormat format(qint64 index, int width, int height, const char* compression) {
    return {index, width, height, QString::fromLatin1(compression), 30.0f};
}

// The capture controller: formats and the active one, every call written to the shared log.
class FakeVideo final : public SetUpCaptureController {
public:
    // The log is held by reference and belongs to the host, which must therefore outlive the
    // controller: even the destructor writes to it.
    FakeVideo(QStringList& log, std::optional<std::vector<VideoFormat>> formats, qint64 current,
              qint64 deviceIndex)
        : log_(log)
        , formats_(std::move(formats))
        , current_(current)
        , deviceIndex_(deviceIndex) {}
    // Logged so that a test can see when the object is given up, for instance that it is released
    // after its device was closed.
    ~FakeVideo() override { log_ << "av released"; }

    void setMicroscopeView() override { log_ << "setMicroscopeView"; }
    std::optional<std::vector<VideoFormat>> getVideoFormats() const override {
        // A const method can still write here, because the member is a reference and constness
        // does not reach the list behind it.
        log_ << "getVideoFormats";
        return formats_;
    }
    // Not logged, so this query leaves no trace in the expected call lists. The test for a
    // negative index has to come before the cast, which would turn -1 into a huge position.
    std::optional<VideoFormat> getCurrentFormat() const override {
        if (!formats_ || current_ < 0 || std::size_t(current_) >= formats_->size())
            return std::nullopt;
        VideoFormat f = formats_->at(std::size_t(current_));
        // The copy is returned without its position: for format 1 the caller gets 1280 x 960 MJPEG
        // and no index, and has to find the list entry by the other fields.
        f.index.reset();
        return f;
    }
    void changeVideoFormat(qint64 index) override {
        log_ << QString("changeVideoFormat %1").arg(index);
        // Any index is taken as it is; one outside the list makes getCurrentFormat return nothing.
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
    std::optional<std::vector<VideoFormat>> formats_;
    qint64 current_;
    qint64 deviceIndex_;
};

// Everything around camera set-up, asked or told, recorded in call order.
class RecordingHost final : public CameraSetUpHost {
public:
    std::unique_ptr<SetUpCaptureController> makeAVController(const QVariantMap& record,
                                                             qint64 currentAVIndex) override {
        // The product ID is written in hexadecimal without leading zeros, so 0x09E0 reads "9e0".
        // The entry is made before the check below, so a failed attempt is recorded too.
        log << QString("makeAVController %1 %2")
                   .arg(record.value("QeltProductID").toInt(), 0, 16)
                   .arg(currentAVIndex);
        if (!makesController)
            return nullptr;
        // Every call makes a new controller that starts in currentFormat again. A camera set up a
        // second time has thus lost the format chosen earlier, which the restore test relies on.
        return std::make_unique<FakeVideo>(log, formats, currentFormat, 0);
    }
    QMenu* cameraMenu() override { return &menu; }
    bool mainWindowIsKey() const override { return mainKey; }
    // Always false, so mainKey alone decides whether a freeze counts as coming from the main
    // window.
    bool fullScreenWindowIsKey() const override { return false; }
    float getDefaultMagnificationLevelForPID(int) override {
        log << "defaultMagnification";
        return 50.0f;
    }

    // What the set-up tells, in the words of the operations its receivers run.
    void listen(CameraSetUpController& setUp) {
        using S = CameraSetUpController;
        const auto size = [](const QSize& s) {
            return QString("%1x%2").arg(s.width()).arg(s.height());
        };
        // These connections have no receiver object and last until the controller is destroyed.
        // The host has to outlive it, and signals sent before listen() is called are not recorded.
        // A bool is printed as 0 or 1.
        QObject::connect(&setUp, &S::statusChanged,
                         [this](int code) { log << QString("status %1").arg(code); });
        QObject::connect(&setUp, &S::videoDrawingChanged,
                         [this](bool draw) { log << QString("drawVideo %1").arg(draw); });
        QObject::connect(&setUp, &S::nativeSizeKnown, [this, size](const QSize& s) {
            log << "initWithMicroscopeNativeSize " + size(s);
        });
        QObject::connect(&setUp, &S::nativeResolutionChanged,
                         [this, size](const QSize& s) { log << "setZoomImageSize " + size(s); });
        QObject::connect(&setUp, &S::videoChannelChanged,
                         [this](int channel) { log << QString("channel %1").arg(channel); });
        QObject::connect(&setUp, &S::statusLineChanged,
                         [this](const QString& text) { log << "statusLine " + text; });
        QObject::connect(&setUp, &S::resolutionTextChanged,
                         [this](const QString& text) { log << "resolutionText " + text; });
        QObject::connect(&setUp, &S::cameraNameChanged,
                         [this](const QString& name) { log << "displayName " + name; });
        QObject::connect(&setUp, &S::lightingButtonEnabledChanged,
                         [this](bool on) { log << QString("lightingButton %1").arg(on); });
        // The first argument of the signal is dropped; only the size reaches the log.
        QObject::connect(&setUp, &S::maxResolutionCheckDue, [this, size](int, const QSize& s) {
            log << "checkMaxResolution " + size(s);
        });
        QObject::connect(&setUp, &S::calibrationCameraChanged, [this](bool on) {
            log << QString("setWhichMicroscopeConnected %1").arg(on);
        });
        // Signals without arguments share one member pointer type, so a table can pair each with
        // its log text. A signal that carries a value needs its own lambda above.
        const std::pair<void (S::*)(), const char*> plain[] = {
            {&S::frozenImageReleased, "removeFreezeImage"},
            {&S::liveTimeStampRestoreDue, "toggleLiveTimeStamp"},
            {&S::liveTimeStampRemoved, "removeLiveTimeStamp"},
            {&S::captureButtonsEnabled, "enableCaptureButtons"},
            {&S::noCaptureDevice, "noDeviceAlert"},
            {&S::videoRatioChanged, "resizeWindow"},
            {&S::shutterSoundDue, "loadShutterSound"},
            {&S::cameraButtonMenuDue, "addSnapKeyMenuOptions"},
            {&S::colorAdjustmentRequested, "openColorAdjustmentWindow"},
            {&S::lightingStartDue, "turnFirstDeviceLEDOn"},
            {&S::buttonPollDue, "snapKeySwitchTimer"},
            {&S::ledsOffDue, "toggleFirstDeviceLED"},
            {&S::lightingWindowReleaseDue, "releaseLightingWindow"},
        };
        // C++17 does not let a lambda capture a structured binding by name, hence the copy. It
        // copies only a pointer, which stays valid after the table is gone because it points to a
        // string literal.
        for (const auto& [signal, text] : plain)
            QObject::connect(&setUp, signal, [this, text = text] { log << text; });
    }

    QStringList log;
    QMenu menu;
    bool makesController = true;
    bool mainKey = true;
    // Two compressions with sizes in common, so that neither size nor compression alone identifies
    // a format. Resetting the optional plays a camera that reports no formats.
    std::optional<std::vector<VideoFormat>> formats = std::vector<VideoFormat>{
        format(0, 640, 480, "MJPEG"), format(1, 1280, 960, "MJPEG"), format(2, 2592, 1944, "MJPEG"),
        format(3, 320, 240, "YUV"),   format(4, 640, 480, "YUV"),    format(5, 1280, 1024, "YUV")};
    // Position 1 is 1280 x 960 MJPEG, the size the set-up expects for several of the cameras
    // tested here. A saved format that differs from it forces a change.
    qint64 currentFormat = 1;
};

class NoPauser final : public Pauser {
public:
    // Returns at once, so waits in the code under test cost no real time.
    void pause(std::chrono::microseconds) override {}
};

class CameraSetUp : public ::testing::Test {
public:
    CameraSetUp() {
        // The members, the controller among them, are built before this body runs. The reset in
        // the destructor is therefore what gives the next test's controller a fresh state, and
        // this one covers whatever ran before the fixture.
        processState().reset();
        host.listen(setUp);
    }
    ~CameraSetUp() override { processState().reset(); }

    // Two cameras on one bus need different ports, since the port is the path that tells them
    // apart.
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
        // Emptied first, so that index 0 is the first camera of this search and not one left from
        // an earlier search.
        processState().connectedCameras.clear();
        findConnectedCameras(bus, processState().connectedCameras);
    }
    void start(std::uint16_t pid, const QString& name) {
        bus.addDevice(camera(pid, name));
        search();
        setUp.cameraFound();
    }
    // Gives -1 when the entry was never logged.
    qsizetype indexOf(const QString& entry) const { return host.log.indexOf(entry); }
    // The application's menu validation over the camera menu, as before the menu is shown.
    void validateCameraMenu() {
        // Only these three fields are filled in and the others keep their defaults. Tests call
        // this before they look at ticks after a choice, because validation brings the ticks in
        // line with the controller.
        MenuState state;
        state.microscopeConnected = processState().microscopeConnected;
        state.selectedFormatIndex = setUp.selectedFormatIndex();
        state.currentSelectedDeviceIndex = setUp.currentSelectedDeviceIndex();
        MainMenu::validateItems(host.cameraMenu(), state);
    }
    QVariantMap storedFormats() const {
        // When there is no value to unpack, the empty QVariant turns into an empty map, so callers
        // can look up keys without a check.
        return unarchiveValue(settings.dataForKey("ResolutionSettings"), QMetaType::QVariantMap)
            .value_or(QVariant())
            .toMap();
    }

    sim::SimulatedUsbBus bus;
    VirtualScheduler scheduler;
    SettingsStore settings;
    NoPauser pauser;
    QVariantMap lastResolutionSettings;
    // Keys are product IDs in decimal: 0x09E0 is 9 * 256 + 224 = 2528.
    QVariantMap lastVexSettings{{"2528", QVariantMap{{"LEDMode", 1}}}};
    RecordingHost host;
    // Declared last because it uses the members above through references and pointers. Members are
    // destroyed in reverse order, so the controller goes first, while its host and bus still
    // exist.
    CameraSetUpController setUp{host,
                                {&bus, &scheduler, &settings, &pauser, &processState(),
                                 &lastResolutionSettings, &lastVexSettings}};
};

} // namespace

TEST_F(CameraSetUp, AHighResolutionCameraIsSetUpInOrderAndItsTimersFollow) {
    processState().activateTimestampSetting = true;
    start(0x09E0, "OrvaGlim Talveen 13M");
    // The whole log is compared, so an extra or moved call fails as well. The native size is
    // announced before the capture controller exists, which means it comes from the camera's
    // identity and not from its formats. The -1 stands where a switch would pass the previous
    // capture device, and the time stamp entry comes last because the setting was turned on above.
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
    EXPECT_TRUE(setUp.microscope());
    ASSERT_NE(setUp.firstLEDControl(), nullptr);
    EXPECT_TRUE(setUp.firstLEDControl()->getDeviceInterface());

    host.log.clear();
    // Stepping 999 ms and then 1 ms pins the delay to exactly 1000 ms. The button poll follows
    // 1000 ms after the lighting, at 2000 ms.
    scheduler.advance(999ms);
    EXPECT_TRUE(host.log.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(host.log, QStringList({"turnFirstDeviceLEDOn"}));
    scheduler.advance(1000ms);
    EXPECT_EQ(host.log, QStringList({"turnFirstDeviceLEDOn", "snapKeySwitchTimer"}));
    // The virtual scheduler does not deliver queued Qt calls. Without this line the last entry
    // would still be the button poll.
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
        // The first case leaves cameraAccessGranted set, so without a reset the later cases could
        // not show that access was refused.
        processState().reset();
        findConnectedCameras(caseBus, processState().connectedCameras);
        // Unplugged after the search, so the list still names a device that the bus no longer has.
        if (c.unplugged)
            caseBus.unplug(info.locationId());
        RecordingHost caseHost;
        CameraSetUpController caseSetUp(caseHost,
                                        {&caseBus, &scheduler, &settings, &pauser, &processState(),
                                         &lastResolutionSettings, &lastVexSettings});
        caseHost.listen(caseSetUp);
        // Created after the search and just before the set-up, so the single line expected below
        // can only come from the set-up.
        LogCapture log;
        caseSetUp.cameraFound();
        EXPECT_EQ(processState().cameraAccessGranted, c.granted);
        if (c.granted) {
            EXPECT_TRUE(caseHost.log.contains("setMicroscopeView"));
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_TRUE(caseHost.log.isEmpty()); // nothing more happens
            // An assertion that ends the test, because the next line reads element 0.
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines()[0].contains(c.logged)) << log.lines()[0].toStdString();
        }
    }
}

TEST_F(CameraSetUp, NamesAndTiersFollowTheProductNameAndID) {
    // The first and last rows share product ID 0x09E0 but not the name: the unknown name loses the
    // high tier, the larger size and the LED flag, yet keeps the snap key. The ID alone is
    // therefore not enough. The 0x0900 row shows a generic USB name replaced by a display name.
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
        // Only the camera list is cleared, not the other state, so flags carry over from row to
        // row. The cropped flag set by the second row has to be cleared by the set-up of the
        // third.
        processState().connectedCameras.clear();
        findConnectedCameras(caseBus, processState().connectedCameras);
        RecordingHost caseHost;
        CameraSetUpController caseSetUp(caseHost,
                                        {&caseBus, &scheduler, &settings, &pauser, &processState(),
                                         &lastResolutionSettings, &lastVexSettings});
        caseHost.listen(caseSetUp);
        caseSetUp.startVideoChannelInitialization(0);
        EXPECT_EQ(processState().cameraDisplayName.get(), c.shown);
        EXPECT_EQ(caseSetUp.getFirstVideoChannelSize(), c.native);
        EXPECT_EQ(processState().highResolutionCamera, c.high);
        EXPECT_EQ(processState().croppedResolutionCamera, c.cropped);
        EXPECT_EQ(processState().uvcLEDSupported, c.uvcLED);
        EXPECT_EQ(processState().snapKeySupported, c.snapKey);
        EXPECT_EQ(caseHost.log.contains("addSnapKeyMenuOptions"), c.snapKey);
        EXPECT_EQ(caseSetUp.colorAdjustmentMenuAdded(), c.colorItem);
        EXPECT_EQ(caseHost.log.contains("lightingButton 0"), c.pid == 0x0711);
        EXPECT_TRUE(caseSetUp.firstLEDControl()->getDeviceInterface()); // opened on its bus
    }
    EXPECT_EQ(processState().gpioMode, 2); // the last, unknown camera
}

TEST_F(CameraSetUp, ACameraOfNoKnownFamilyKeepsNothingOfThePreviousCamera) {
    bus.addDevice(camera(0x09C4, "OrvaGlim 13M", 1));
    bus.addDevice(camera(0x0860, "Generic Webcam", 2));
    search();
    setUp.startVideoChannelInitialization(0);
    // Proves that the flag was really set by the first camera; otherwise the checks for false
    // below would pass without showing anything.
    ASSERT_TRUE(processState().croppedResolutionCamera);
    setUp.startVideoChannelInitialization(1);
    EXPECT_EQ(setUp.getFirstVideoChannelSize(), QSize(640, 480));
    EXPECT_FALSE(processState().highResolutionCamera);
    EXPECT_FALSE(processState().croppedResolutionCamera);
}

TEST_F(CameraSetUp, AHighResolutionCameraWithoutFormatsStopsWithTheStatusText) {
    host.formats.reset();
    start(0x09E0, "OrvaGlim 13M");
    EXPECT_EQ(host.log.last(), "statusLine " + localizedString("Error Initializing Video"));
    EXPECT_FALSE(setUp.lightingTimerPending());
    EXPECT_FALSE(setUp.buttonTimerPending());
    host.log.clear();
    // Five seconds is well past both delays, and running the events would also deliver a queued
    // resolution text. The empty log shows that nothing was left waiting when the set-up stopped.
    scheduler.advance(5s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_FALSE(setUp.resolutionMenuAdded());
}

TEST_F(CameraSetUp, NoCaptureControllerShowsTheAlertAndStops) {
    host.makesController = false;
    start(0x09E0, "OrvaGlim 13M");
    // The alert is the last entry, so nothing of the set-up runs after the missing controller is
    // noticed.
    EXPECT_EQ(host.log.last(), "noDeviceAlert");
    EXPECT_FALSE(processState().microscopeConnected);
    EXPECT_FALSE(setUp.lightingTimerPending());
}

TEST_F(CameraSetUp, TheResolutionMenuListsTheFormatsAndTicksTheCurrentOne) {
    start(0x09E0, "OrvaGlim 13M");
    QAction* resolution = nullptr;
    for (QAction* a : host.menu.actions())
        if (a->data().toInt() == CameraSetUpController::kResolutionTag)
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
    // The 320 x 240 format is left out and a separator divides the compressions. It happens to
    // take position 3, the place of the missing format, so menu positions and format indexes agree
    // here and at(2) is format 2.
    EXPECT_EQ(titles, QStringList({"MJPEG - 640 x 480", "MJPEG - 1280 x 960", "MJPEG - 2592 x 1944",
                                   "--", "YUV - 640 x 480", "YUV - 1280 x 1024"}));
    EXPECT_EQ(ticked, "MJPEG - 1280 x 960");
    EXPECT_EQ(setUp.selectedFormatIndex(), 1);

    // Choosing an entry switches the format, the native size and the tick.
    host.log.clear();
    resolution->menu()->actions().at(2)->trigger();
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(setUp.getFirstVideoChannelSize(), QSize(2592, 1944));
    EXPECT_EQ(setUp.selectedFormatIndex(), 2);
    validateCameraMenu();
    EXPECT_TRUE(resolution->menu()->actions().at(2)->isChecked());
    EXPECT_FALSE(resolution->menu()->actions().at(1)->isChecked());
    host.log.clear();
    resolution->menu()->actions().at(2)->trigger(); // the format already active: nothing
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(CameraSetUp, ACompressionChoiceIsStoredLeavesTheFormatAndIsNotReadBackAtLaunch) {
    start(0x09E0, "OrvaGlim 13M");
    host.log.clear();
    setUp.changeFirstUVC_DeviceCompression(1);
    EXPECT_EQ(setUp.selectedCompressionTag(), 1);
    EXPECT_EQ(processState().streamingVideoFormatSetting, 1);
    EXPECT_EQ(settings.integerForKey("StreamingVideoFormat"), 1);
    // Still the format the camera started in: the choice is recorded in two places but does not
    // touch the running video.
    EXPECT_EQ(setUp.selectedFormatIndex(), 1);
    for (const QString& entry : host.log)
        EXPECT_FALSE(entry.startsWith("changeVideoFormat")) << entry.toStdString();

    // The next launch starts at tag 0 whatever was stored.
    RecordingHost otherHost;
    // Shares the settings and the process state with the first controller, and both still hold 1.
    // A tag of 0 therefore shows that neither is read at construction.
    CameraSetUpController next{otherHost,
                               {&bus, &scheduler, &settings, &pauser, &processState(),
                                &lastResolutionSettings, &lastVexSettings}};
    EXPECT_EQ(next.selectedCompressionTag(), 0);
}

TEST_F(CameraSetUp, TheSavedFormatIsRestoredEvenWhenThePreviousCameraLeftItsIndex) {
    // 2304 is 0x0900 in decimal. The saved size and compression match list entry 2, while the
    // camera starts in entry 1, so exactly that change is expected.
    lastResolutionSettings["2304"] = QVariantMap{
        {"ResolutionWidth", 2592}, {"ResolutionHeight", 1944}, {"VideoCompression", "MJPEG"}};
    start(0x0900, "USB 2.0 Camera"); // 5 megapixels, starts at 1280 × 960
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(setUp.selectedFormatIndex(), 2);
    EXPECT_EQ(setUp.getFirstVideoChannelSize(), QSize(2592, 1944));

    // Set up again: the index left from before equals the saved format's, yet the camera starts
    // at 1280 × 960 and must be brought back to the saved format.
    host.log.clear();
    setUp.switchCameraInput(0);
    EXPECT_TRUE(host.log.contains("changeVideoFormat 2"));
    EXPECT_EQ(setUp.getFirstVideoChannelSize(), QSize(2592, 1944));

    // Starting in the saved format: no change.
    lastResolutionSettings["2304"] = QVariantMap{
        {"ResolutionWidth", 1280}, {"ResolutionHeight", 960}, {"VideoCompression", "MJPEG"}};
    host.log.clear();
    setUp.switchCameraInput(0);
    // Joined into one string so that a change to any index would be found, not just to one
    // particular format.
    EXPECT_FALSE(host.log.join(',').contains("changeVideoFormat"));
}

TEST_F(CameraSetUp, ACroppedCameraStartsAt1280x1024YUVWithoutAResize) {
    start(0x09C4, "OrvaGlim 13M");
    // The capture controller starts at 1280 x 960 MJPEG, so the cropped size has to be requested:
    // entry 5 is 1280 x 1024 YUV.
    EXPECT_TRUE(host.log.contains("changeVideoFormat 5"));
    EXPECT_EQ(setUp.getFirstVideoChannelSize(), QSize(1280, 1024));
    const qsizetype after = indexOf("changeVideoFormat 5");
    // The search begins two entries past the change, so the entry directly after it is not
    // examined.
    EXPECT_EQ(host.log.indexOf("resizeWindow", after + 2), -1); // no ratio resize at the end
}

TEST_F(CameraSetUp, ShutDownStoresTheCameraSettingsAndClosesItsObjectsInOrder) {
    processState().activateTimestampSetting = true;
    processState().lastLEDState = 0x11;
    start(0x09E0, "OrvaGlim 13M");
    // Taken now because firstLEDControl() is null after the shut-down, and the test still has to
    // ask whether the channel was closed.
    const DeviceInterface channel = setUp.firstLEDControl()->getDeviceInterface();
    host.log.clear();
    setUp.closeVideoDevice();
    // The full comparison also shows that the capture controller is neither closed nor released
    // here, unlike when switching cameras.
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
    EXPECT_EQ(setUp.firstLEDControl(), nullptr);
    EXPECT_FALSE(setUp.microscope());
    EXPECT_FALSE(setUp.resolutionMenuAdded());
    EXPECT_FALSE(setUp.snapKeyMenuAdded());
    EXPECT_EQ(processState().cameraDisplayName.get(), "");
    for (QAction* a : host.menu.actions())
        EXPECT_NE(a->data().toInt(), CameraSetUpController::kResolutionTag);

    // An eyepiece without LEDs is not switched off.
    sim::SimulatedUsbBus eyeBus;
    eyeBus.addDevice(camera(0x0813, "OrvaGlim Eye"));
    // Makes the eyepiece index 0; the list would otherwise still begin with the camera just shut
    // down.
    processState().connectedCameras.clear();
    findConnectedCameras(eyeBus, processState().connectedCameras);
    setUp.startVideoChannelInitialization(0);
    host.log.clear();
    setUp.shutdownAV();
    EXPECT_FALSE(host.log.contains("toggleFirstDeviceLED"));
}

TEST_F(CameraSetUp, SwitchingClosesTheFirstCameraAndSetsTheChosenOneUp) {
    bus.addDevice(camera(0x09E0, "OrvaGlim R&D 13M", 1));
    bus.addDevice(camera(0x0860, "Orva-Kest Talveen", 2));
    search();
    setUp.addSwitchVideoInputMenu();
    setUp.addSwitchVideoInputMenu(); // once per launch
    setUp.cameraFound();
    QMenu* switchMenu = nullptr;
    for (QAction* a : host.menu.actions())
        if (a->menu() && a->text() == localizedString("SwitchVideoInput"))
            switchMenu = a->menu();
    ASSERT_NE(switchMenu, nullptr);
    // Two entries, not four, although the menu was requested twice above.
    ASSERT_EQ(switchMenu->actions().size(), 2);
    EXPECT_TRUE(switchMenu->actions()[0]->isChecked());
    EXPECT_EQ(switchMenu->actions()[1]->text(), "Orva-Kest Talveen");
    // A "&" of the name is shown, not taken as a shortcut marker.
    EXPECT_EQ(switchMenu->actions()[0]->text(), "OrvaGlim R&&D 13M");
    // Qt derives the icon text from the title by removing shortcut markers, so it gives back the
    // plain name.
    EXPECT_EQ(switchMenu->actions()[0]->iconText(), "OrvaGlim R&D 13M");

    host.log.clear();
    switchMenu->actions()[1]->trigger();
    // Only the start of the log is compared: the old camera has to be stopped, closed and released
    // before the next one is set up.
    const QStringList head = host.log.mid(0, 4);
    EXPECT_EQ(head,
              QStringList({"status 30", "drawVideo 0", "av closeVideoDevice", "av released"}));
    EXPECT_TRUE(host.log.contains("makeAVController 860 0")); // the first's capture device passed
    EXPECT_TRUE(storedFormats().isEmpty()); // no format stored for the camera left
    EXPECT_EQ(setUp.currentSelectedDeviceIndex(), 1);
    EXPECT_EQ(setUp.firstOrvaKestUSBProductID(), 0x0860);
    EXPECT_FALSE(processState().highResolutionCamera);
    validateCameraMenu();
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
    setUp.cameraFound();
    // Halfway through the first camera's lighting delay. If its timer survived the switch, it
    // would fire 500 ms from here, inside the 999 ms window checked below.
    scheduler.advance(500ms);
    setUp.switchCameraInput(1);
    // Works on a filtered copy, so the many other set-up entries do not matter. Repeated calls
    // stay in the result, so lighting started twice would show up as two words.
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

    setUp.switchCameraInput(0);
    scheduler.advance(500ms);
    // Closed halfway through the delay again, this time with no camera following, so both timers
    // have to be gone and five seconds bring no call.
    setUp.closeVideoDevice();
    EXPECT_FALSE(setUp.lightingTimerPending());
    EXPECT_FALSE(setUp.buttonTimerPending());
    host.log.clear();
    scheduler.advance(5s);
    EXPECT_EQ(timerCalls(), "");
}

TEST_F(CameraSetUp, FreezeTogglesFromTheMainWindowOnly) {
    start(0x09E0, "OrvaGlim 13M");
    host.log.clear();
    setUp.getFreezeImage();
    EXPECT_TRUE(processState().imageFrozen);
    setUp.getFreezeImage();
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_EQ(host.log, QStringList({"freezeImage", "removeFreezeImage"}));

    setUp.getFreezeImage();
    host.mainKey = false;
    host.log.clear();
    // With another window in front the flag is cleared but neither the camera nor the host is
    // told. The next call from the main window thus finds the flag off and freezes again instead
    // of releasing.
    setUp.getFreezeImage(); // a measurement window is key
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_TRUE(host.log.isEmpty());
    host.mainKey = true;
    setUp.getFreezeImage();
    EXPECT_EQ(host.log, QStringList({"freezeImage"}));

    // The frozen still leaves with its camera; the next Freeze freezes anew.
    setUp.closeVideoDevice();
    EXPECT_FALSE(processState().imageFrozen);
    EXPECT_TRUE(host.log.contains("removeFreezeImage"));
}
