/*
 * Drives the camera's lighting along two paths that share ProcessState. The simple path is a
 * cycle: nextLEDState is applied, and the state after it is stored for the next press. The other
 * path goes through the lighting window, whose notifications vexLEDControllerAction turns into
 * device writes and saves by product ID. turnFirstDeviceLEDOn chooses between them at start: it
 * reads the camera's features, then either has the window post its saved settings again or picks a
 * first state and runs the cycle.
 */
#include "camera/lighting/camera_lighting.h"

#include "camera/led_control.h"
#include "camera/lighting/led_controller.h"
#include "camera/lighting/led_state_cycle.h"
#include "camera/product_capabilities.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/notification_names.h"
#include "platform/pauser.h"
#include "platform/process_state.h"
#include "platform/revision.h"
#include "platform/settings_store.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QWidget>

#include <chrono>

namespace kelvarion {

namespace {

constexpr std::chrono::microseconds kExtendedLightingWait{10000};
// Used when no last state is stored. Being neither 0 nor 1, it leads turnFirstDeviceLEDOn to its
// default choices.
constexpr int kRegisteredLastLEDState = 17;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

CameraLighting::CameraLighting(Services services, Hooks hooks)
    : services_(services)
    , hooks_(std::move(hooks)) {
    // The settings map is required because both the start and the handler dereference it
    // unchecked. The pauser and the center get defaults here for the same reason, whereas state
    // and settings are resolved where they are used.
    Q_ASSERT(services_.lastVexSettings);
    if (!services_.pauser)
        services_.pauser = &defaultPauser();
    if (!services_.center)
        services_.center = &NotificationCenter::defaultCenter();
    if (services_.scheduler)
        lightingScheduler_ = std::make_unique<ScopedLightingScheduler>(*services_.scheduler);
}

CameraLighting::~CameraLighting() {
    // The window is a child of the main window, which may already have deleted it. The QPointer is
    // null in that case and the delete does nothing.
    delete ledFirstController_.data();
}

void CameraLighting::setToggleLEDButton(QAbstractButton* button) {
    toggleLEDButton_ = button;
}

void CameraLighting::setMainWindow(QWidget* window) {
    mainWindow_ = window;
}

ProcessState& CameraLighting::state() const {
    return services_.state ? *services_.state : processState();
}

int CameraLighting::productID() const {
    return hooks_.firstOrvaKestUSBProductID ? hooks_.firstOrvaKestUSBProductID() : 0;
}

// Null when the hook is not set, and the hook itself may return null, so callers test the result
// each time instead of keeping it.
LEDControl* CameraLighting::ledControl() const {
    return hooks_.firstLEDControl ? hooks_.firstLEDControl() : nullptr;
}

ZoqVexAxiControl* CameraLighting::zoq() const {
    return hooks_.firstZoqVexAxiControl ? hooks_.firstZoqVexAxiControl() : nullptr;
}

QIcon CameraLighting::ledButtonIcon(const QString& imageName) {
    // The suffix of the name is dropped: "led-vex.tiff" loads ":/images/led-vex.png".
    return QIcon(QStringLiteral(":/images/%1.png").arg(QFileInfo(imageName).completeBaseName()));
}

void CameraLighting::setLEDButtonImage(const QString& name) {
    // Recorded even when there is no button, so ledButtonImage() still tells which image was
    // chosen last.
    ledButtonImage_ = name;
    if (toggleLEDButton_)
        toggleLEDButton_->setIcon(ledButtonIcon(name));
}

std::uint8_t CameraLighting::windowFeatures(std::uint8_t features) const {
    ZoqVexAxiControl* control = zoq();
    const bool uqt = control && control->deviceIsUQTSeries(ZoqVexAxiControl::pidString());
    const std::uint8_t uqtBit = uqt ? 0x10 : 0x00;
    // Earlier revisions get the series bit alone. With features 0x86 on a UQT camera the window
    // receives 0x10 there and 0x14 on later revisions; the window uses these two bits to decide on
    // its axial controls.
    if (isEarlierRevision())
        return uqtBit;
    return std::uint8_t((features & 0x04) | uqtBit);
}

LEDController* CameraLighting::makeLightingWindow(std::uint8_t features, std::uint8_t vexUI) {
    // The arguments count only when the window is first made; later calls return the existing one
    // with its old features and layout. A different camera therefore needs releaseLightingWindow
    // first.
    if (!ledFirstController_)
        ledFirstController_ = new LEDController(features, 1, vexUI, mainWindow_.data(),
                                                *services_.pauser, *services_.center);
    return ledFirstController_;
}

// ---- LED button and cycle

void CameraLighting::toggleFirstDeviceLED(bool fromButton) {
    const std::uint8_t features = state().deviceFeatures;
    // Only a press of the button opens the window. The lighting start passes false and so runs the
    // cycle even on cameras with the 0x02 bit.
    if (fromButton && (features & 0x02)) {
        openLEDControlWindow(1, productID(), windowFeatures(features), vexModeSupported(features));
        return;
    }
    if (state().uvcLEDSupported && ledControl())
        controlFirstDeviceLED_UVC();
}

void CameraLighting::controlFirstDeviceLED_UVC() {
    LEDControl* control = ledControl();
    if (!control)
        return;
    ProcessState& s = state();
    const auto current = std::uint8_t(s.nextLEDState.load());
    // Holds the state now being applied, not the one before it.
    s.lastLEDState = current;
    ZoqVexAxiControl* micro = zoq();
    const LEDCycleStep step = LEDStateCycle::decide(
        {current, productID(), s.deviceFeatures, s.gpioMode, micro ? micro->noteJSubType() : 0});
    if (!step.buttonImage.empty())
        setLEDButtonImage(QString::fromStdString(step.buttonImage));
    LEDStateCycle::apply(*control, step);
    // Written after the step is applied, so the next call carries on from here. The image, the
    // writes and the next state all come from the same decision.
    s.nextLEDState = step.nextState;
}

void CameraLighting::openLEDControlWindow(int channel, int /*pid*/, std::uint8_t features,
                                          std::uint8_t vexUI) {
    // The check on the main window comes after the window is made, so without a main window the
    // object exists but is not shown.
    if (channel != 1)
        return;
    LEDController* window = makeLightingWindow(features, vexUI);
    if (!mainWindow_)
        return;
    window->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the camera and the main window keep running while
    // the sheet is up.
    window->open();
}

void CameraLighting::releaseLightingWindow() {
    // Deleting the window, not just hiding it, makes the next makeLightingWindow build one with
    // the new camera's features.
    delete ledFirstController_.data();
    ledFirstController_ = nullptr;
    state().deviceFeatures = 0;
}

// ---- Lighting start

void CameraLighting::turnFirstDeviceLEDOn() {
    ProcessState& s = state();
    SettingsStore& settings = services_.settings ? *services_.settings : SettingsStore::standard();
    const QString lastKey = key(names::pref::kLastLEDState);
    // Presence is tested apart from the value because a stored 0 has a meaning of its own: it can
    // make the start choose the off state below.
    s.lastLEDState = settings.object(lastKey).isValid()
                         ? std::int32_t(settings.integerForKey(lastKey))
                         : kRegisteredLastLEDState;
    const int pid = productID();

    if (s.vexLEDControlSupported || s.measurementFunctionalitySupported) {
        // The control is created only if set-up has none yet. The hook takes ownership, so the
        // pointer is fetched again afterwards.
        if (!zoq() && hooks_.setFirstZoqVexAxiControl) {
            LEDControl* control = ledControl();
            hooks_.setFirstZoqVexAxiControl(std::make_unique<ZoqVexAxiControl>(
                control ? control->getDeviceInterface() : nullptr, *services_.pauser));
        }
        ZoqVexAxiControl* micro = zoq();
        if (micro && s.measurementFunctionalitySupported)
            micro->initMeasurementSupportForPID(pid);
        if (micro && s.vexLEDControlSupported) {
            micro->initFeaturesForPID(pid);
            const std::uint8_t features = micro->featuresAvailable(pid);
            // Must be stored before the restore below, because vexLEDControllerAction takes the
            // features from the shared state when it handles the window's post.
            s.deviceFeatures = features;
            if (hooks_.addAutoExposureMenuForPID)
                hooks_.addAutoExposureMenuForPID(pid);
            if (features & 0x08)
                micro->setV0(pid);
            if (features & 0x02) {
                // Bit 0x80 counts here only together with 0x20 or 0x40: 0xA2 and 0xC2 get the
                // extended image, 0x82 does not. The handler's own test looks at 0x80 alone.
                const bool extended = (features & 0xA0) == 0xA0 || (features & 0xC0) == 0xC0;
                setLEDButtonImage(extended ? QStringLiteral("led-evex.tiff")
                                           : QStringLiteral("led-vex.tiff"));
            }
            const QString saved = QString::number(pid);
            // The key is the decimal product ID, in the same form the handler saves it. A hit ends
            // the start, so the cycle does not run over the restored lighting.
            if (services_.lastVexSettings->contains(saved)) {
                LEDController* window =
                    makeLightingWindow(windowFeatures(features), vexModeSupported(features));
                // Posts them again: the handler applies them to the camera.
                window->restoreSettings(services_.lastVexSettings->value(saved).toMap());
                return;
            }
        }
    }
    // Without this, features left from earlier would steer the choice of state below.
    if (!s.vexLEDControlSupported)
        s.deviceFeatures = 0;

    const std::uint8_t features = s.deviceFeatures;
    const int last = s.lastLEDState;
    // With the 0x02 bit the start is kMode1 regardless of history. Without it, a last state of 1
    // gives kMode2, 0 gives kOff, and other values, such as the default 17, give kMode1.
    if (supportsLEDState10(features, pid)) {
        s.nextLEDState = ledstate::kMode1;
        if (!(features & 0x02)) {
            if (last == 1)
                s.nextLEDState = ledstate::kMode2;
            else if (last == 0)
                s.nextLEDState = ledstate::kOff;
        }
    } else if (supportsEyePieceNoLED(pid)) {
        if (toggleLEDButton_)
            toggleLEDButton_->setEnabled(false);
        return;
    } else {
        // Off is restored only on cameras without the 0x02 bit; otherwise the light comes on.
        s.nextLEDState = (last == 0 && !(features & 0x02)) ? ledstate::kOff : ledstate::kAllOn;
    }
    toggleFirstDeviceLED(false);
}

// ---- Lighting-settings handler

void CameraLighting::vexLEDControllerAction(const Notification& notification) {
    // toMap() gives an empty map for other types, so such a notification is handled as mode 0 with
    // zero values. The flag keeps that empty map from replacing the saved settings.
    const bool hasSettings = notification.object.metaType() == QMetaType::fromType<QVariantMap>();
    const QVariantMap d = notification.object.toMap();
    // "ConnectedDevice" names the window's channel; there is one camera.
    const auto mode = std::uint8_t(d.value(key(names::kLEDMode)).toInt());
    const int brightness = d.value(key(names::kLEDBrightness)).toInt();
    const QString action = d.value(key(names::kVEXAction)).toString();
    const ProcessState& s = state();
    const std::uint8_t features = s.deviceFeatures;
    const bool extended = (features & 0x80) != 0;
    const bool earlier = isEarlierRevision();
    ZoqVexAxiControl* micro = zoq();

    // Cameras without the extended bit get a fixed level of 6 for these modes, sent before the
    // mode itself. The brightness in the post is not used here.
    if (!extended && micro) {
        if (mode == 0x10 || mode == 0x11)
            micro->setLEDBrightness(6);
        else if (mode == 0x01 && (features & 0x04))
            micro->setAxialBrightness(6);
    }

    bool gpioWrites = true;
    // On later revisions this action sets the mode through the micro control, and the GPIO writes
    // are dropped so that the mode is not set by both routes. Flexible mode still takes the GPIO
    // route.
    if (!earlier && mode != ledstate::kFlexible &&
        action == QLatin1String(names::kActionInitializingEVex)) {
        if (micro)
            micro->setLedMode(mode);
        gpioWrites = false;
    }
    if (LEDControl* control = ledControl(); gpioWrites && control) {
        // The GPIO mode selects which family of requests the camera understands; for other values
        // nothing is written. NoteJ and NoteN need a detail from the micro control and get 0
        // without one.
        switch (s.gpioMode) {
        case 6:
            control->setUVC_GPIO_NoteG_LEDState(mode);
            break;
        case 8:
            control->setUVC_GPIO_NoteJ_LEDState(mode, micro ? micro->noteJSubType() : 0);
            break;
        case 14:
            control->setUVC_GPIO_NoteK_LEDState(mode);
            break;
        case 15:
            control->setUVC_GPIO_NoteL_LEDState(mode);
            break;
        case 16:
            control->setUVC_GPIO_NoteM_LEDState(mode);
            break;
        case 17:
            control->setUVC_GPIO_NoteN_LEDState(mode, micro ? micro->reg_n89x_83() : 0);
            break;
        default:
            break;
        }
    }

    if (extended) {
        // The wait separates the mode writes above from the brightness writes below. It is taken
        // for each post to an extended camera, whatever the mode.
        services_.pauser->pause(kExtendedLightingWait);
        if (micro && (mode == 0x10 || mode == 0x11 || mode == 0x01)) {
            if (action == QLatin1String(names::kActionLedBrightnessEVex))
                micro->seteVexLEDBrightness(brightness, mode);
            else
                micro->setLEDBrightness(brightness, mode);
        }
    }

    if (mode == ledstate::kFlexible && micro) {
        const int value = d.value(key(names::kLEDValue)).toInt();
        const int brightnessA = d.value(key(names::kLEDABrightness)).toInt();
        const int brightnessB = d.value(key(names::kLEDBBrightness)).toInt();
        const int quadrant = d.value(key(names::kQuadrantXOR)).toInt();
        const int axial = d.value(key(names::kAxialBrightness)).toInt();
        const bool hasAxial = (features & 0x04) != 0;
        const auto is = [&](const char* name) {
            return action == QLatin1String(name);
        };
        if (is(names::kActionLedQuadrant)) {
            // At brightness 0 the quadrant mask is not sent; the brightness and initializing
            // branches apply the same guard.
            if (brightness > 0)
                micro->setLEDQuadrants(value);
        } else if (is(names::kActionLedQuadrantEVex)) {
            // The camera gets both the single bit that changed and the full mask after the change,
            // along with both group levels.
            micro->setLEDQuadrant(quadrant, brightnessA, brightnessB, std::uint8_t(value));
        } else if (is(names::kActionLedBrightness)) {
            if (brightness > 0)
                micro->setLEDQuadrants(value);
            micro->setLEDBrightness(brightness);
        } else if (is(names::kActionLedABrightness)) {
            micro->setLEDABrightness(brightnessA, std::uint8_t(value));
        } else if (is(names::kActionLedBBrightness)) {
            micro->setLEDBBrightness(brightnessB, std::uint8_t(value));
        } else if (is(names::kActionAxialBrightness)) {
            if (hasAxial)
                micro->setAxialBrightness(axial);
        } else if (is(names::kActionInitializing)) {
            if (brightness > 0)
                micro->setLEDQuadrants(value);
            micro->setLEDBrightness(brightness);
            if (hasAxial)
                micro->setAxialBrightness(axial);
        } else if (is(names::kActionInitializingEVex)) {
            // There is no separate quadrant call on this route; the mask travels with each group's
            // brightness.
            micro->setLEDABrightness(brightnessA, std::uint8_t(value));
            micro->setLEDBBrightness(brightnessB, std::uint8_t(value));
            if (hasAxial)
                micro->setAxialBrightness(axial);
        }
    }

    // The whole map is saved after the writes, so the latest post for a product wins and
    // turnFirstDeviceLEDOn can replay it. The saved action name is not read back by
    // restoreSettings.
    if (hasSettings)
        services_.lastVexSettings->insert(QString::number(productID()), d);
}

} // namespace kelvarion
