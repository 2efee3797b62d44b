/*
 * Takes a connected camera from its record to a running live view, and takes it down again. Set-up
 * starts once a trial opening of the USB device succeeds or the user's approval arrives: it loads
 * the camera's capabilities into the shared process state, asks the host for a capture controller,
 * settles the video format, builds the resolution menu and schedules the lighting and button
 * signals. Switching cameras closes the capture controller, then runs the shut-down, then repeats
 * the set-up with another record. The steps pass results through shared state and member fields,
 * so their order matters, and the rest of the application follows through signals.
 */
#include "app/camera_set_up_controller.h"

#include "app/camera_set_up_host.h"
#include "camera/camera_setup.h"
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "camera/orva_kest_device.h"
#include "camera/product_capabilities.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/archive_codec.h"
#include "platform/main_thread.h"
#include "platform/menu_action.h"
#include "platform/notification_names.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/usb/usb_bus.h"

#include <QAction>
#include <QMenu>

#include <chrono>

namespace kelvarion {

namespace {

// Both delays count from the same point at the end of set-up, so the lighting signal is due one
// second before the button poll signal.
constexpr std::chrono::milliseconds kLightingDelay{1000};
constexpr std::chrono::milliseconds kButtonPollDelay{2000};

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Size and compression must both match; a 1280 x 1024 format in another compression does not
// count.
bool is1280x1024YUV(const VideoFormat& format) {
    return format.width == 1280 && format.height == 1024 &&
           format.compression == QLatin1String(names::kCompressionYUV);
}

// QVariantMap keys are strings, so product 1234 is filed under "1234".
QString productIdKey(int productID) {
    return QString::number(productID);
}

// Menu items carry their tag in their data.
QAction* findTagged(QMenu* menu, int tag) {
    // Accepting null lets callers pass cameraMenu() straight in when there is no window.
    if (!menu)
        return nullptr;
    // Without the isValid test an item with no data would read as 0 and match tag 0. Only the
    // menu's direct actions are searched, so the format indexes held by resolution submenu items
    // cannot be taken for menu tags.
    for (QAction* action : menu->actions())
        if (action->data().isValid() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

} // namespace

// Without a state in the services the process-wide one is used. The services are held as plain
// pointers and must outlive this object; the destructor still uses the scheduler.
CameraSetUpController::CameraSetUpController(CameraSetUpHost& host, Services services,
                                             QObject* parent)
    : QObject(parent)
    , host_(host)
    , services_(services)
    , state_(services.state ? *services.state : processState()) {
    // The other methods use these pointers without a null check, and the assertion is compiled out
    // of release builds, so the caller has to fill in each of them.
    Q_ASSERT(services_.usbBus && services_.scheduler && services_.settings && services_.pauser &&
             services_.lastResolutionSettings && services_.lastVexSettings);
}

// Only the timers are dropped here. Storing the settings and sending the shut-down signals is the
// work of shutdownAV, which has to be called beforehand.
CameraSetUpController::~CameraSetUpController() {
    // The timers call back into this object.
    services_.scheduler->cancel(lightingTimer_);
    services_.scheduler->cancel(buttonTimer_);
}

// An index outside the list gives an empty map, whose IDs then read as 0 and whose name reads as
// empty.
QVariantMap CameraSetUpController::cameraRecord(std::int64_t index) const {
    return state_.connectedCameras.value(index).toMap();
}

QMenu* CameraSetUpController::cameraMenu() const {
    return host_.cameraMenu();
}

// An ID of 0 means that no timer is set; the callbacks and shutdownAV put it back to 0.
bool CameraSetUpController::lightingTimerPending() const {
    return lightingTimer_ && services_.scheduler->isScheduled(lightingTimer_);
}

bool CameraSetUpController::buttonTimerPending() const {
    return buttonTimer_ && services_.scheduler->isScheduled(buttonTimer_);
}

// ---- Search and access

void CameraSetUpController::cameraFound() {
    // The -1 says that no capture device was in use before, the same value switchCameraInput
    // passes when it has no controller.
    if (premissionGrantedToAccessVideo())
        initAVFirstController(cameraRecord(0), 0, -1);
}

bool CameraSetUpController::premissionGrantedToAccessVideo(const QVariantMap& record) {
    // Cleared first, so that a failure on any path leaves access marked as not granted.
    state_.cameraAccessGranted = false;
    const QVariantMap camera = record.isEmpty() ? cameraRecord(0) : record;
    const QString name = camera.value(key(names::kQeltUSBProductName)).toString();
    const auto device =
        findUsbDevice(*services_.usbBus, camera.value(key(names::kQeltVendorID)).toInt(),
                      camera.value(key(names::kQeltProductID)).toInt(),
                      camera.value(key(names::kQeltUSBLocationID)).toUInt());
    // The preset status covers a camera that is no longer on the bus: open is not called then, and
    // the second message reports this value.
    int status = usbstatus::kNoDevice;
    const auto connection = device ? services_.usbBus->open(*device, &status) : nullptr;
    // The connection serves only as proof that the device can be opened; nothing is sent over it,
    // and the set-up opens the device itself through LEDControl.
    if (!connection) {
        // A refusal for lack of permission is told apart because the user can cure it with the
        // udev rule; other failures are logged with their status number.
        if (status == usbstatus::kAccess)
            systemLogFormat("Camera access denied for %@: install the udev rule 60-kelvarion.rules "
                            "into /etc/udev/rules.d, reload udev and plug the camera in again",
                            name);
        else
            systemLogFormat("Failed to open the camera %@ for access: USB status %d", name, status);
        return false;
    }
    state_.cameraAccessGranted = true;
    return true;
}

void CameraSetUpController::userApprovedCameraUsage() {
    // Any thread: the set-up runs on the main thread, not waited for.
    mainthread::runOnMain(this, [this] { userApprovedCameraUsageLaunchOnMainThread(); });
}

// Uses the first record and -1 as cameraFound does, but without the trial opening.
void CameraSetUpController::userApprovedCameraUsageLaunchOnMainThread() {
    initAVFirstController(cameraRecord(0), 0, -1);
}

// ---- Set-up

void CameraSetUpController::initAVFirstController(const QVariantMap& record,
                                                  std::int32_t deviceIndex,
                                                  std::int32_t currentAVIndex) {
    // Remembered before the steps below change it, to detect a new shape of picture. Going from
    // 640 x 480 (1.333) to 1280 x 1024 (1.25) sends videoRatioChanged further down.
    const float rememberedRatio = currentImageRatio_;
    // Has to run first: it fills nativeVideoRect_ and sets microscopeConnected, and the next two
    // calls read them.
    startVideoChannelInitialization(deviceIndex);
    initializeMicroscope();
    // initializeMicroscope stores the width and height only; this call also derives the ratio and
    // announces the size.
    setNativeMicroscopeResolution(getFirstVideoChannelSize());

    avFirstController_ = host_.makeAVController(record, currentAVIndex);
    // The first step has already marked the camera as connected, so this is taken back. No timer
    // is set; the LED control made above stays until shutdownAV.
    if (!avFirstController_) {
        state_.microscopeConnected = false;
        emit noCaptureDevice();
        return;
    }
    avFirstController_->setMicroscopeView();

    if (!state_.highResolutionCamera) {
        // Top and left are 0, so right and bottom are the width and height.
        showNativeSizeLater(QSize(nativeVideoRect_.right, nativeVideoRect_.bottom));
    } else {
        const std::optional<VideoFormats> formats = avFirstController_->getVideoFormats();
        // Set-up ends here with the controller kept, but with no resolution menu, no ratio signal
        // and no timers.
        if (!formats) {
            emit statusLineChanged(localizedString(QStringLiteral("Error Initializing Video")));
            return;
        }
        // The default format is chosen first, so that a format the user had saved can replace it
        // in the next step.
        if (state_.croppedResolutionCamera)
            cropFirstVideoDefaultResolution(*formats);
        else if (nativeVideoRect_.right == 1280)
            overrideFirstVideoDefaultResolution(*formats);
        restoreLastVideoSettings(firstOrvaKestUSBProductID_);
        // Runs after the restore because it ticks the format active at that moment and takes the
        // selected index and native size from it.
        configureFirstVideoDeviceMenus(formats);
    }

    // A cropped camera is left out because cropFirstVideoDefaultResolution sends this signal
    // itself when it changes the format.
    if (currentImageRatio_ != rememberedRatio && !state_.croppedResolutionCamera)
        emit videoRatioChanged();

    lightingTimer_ = services_.scheduler->scheduleAfter(kLightingDelay, [this] {
        // The ID is cleared before the signal, so a handler that asks lightingTimerPending gets
        // false and the spent ID is not cancelled later.
        lightingTimer_ = 0;
        emit lightingStartDue();
    });
    buttonTimer_ = services_.scheduler->scheduleAfter(kButtonPollDelay, [this] {
        buttonTimer_ = 0;
        emit buttonPollDue();
    });
    if (state_.activateTimestampSetting)
        emit liveTimeStampRestoreDue();
}

// Reads the record by its position in connectedCameras, not from the record given to
// initAVFirstController, so the index and that record must belong to the same camera.
bool CameraSetUpController::startVideoChannelInitialization(std::int32_t index) {
    const QVariantMap record = cameraRecord(index);
    const int vendorID = record.value(key(names::kQeltVendorID)).toInt();
    const int productID = record.value(key(names::kQeltProductID)).toInt();
    const std::uint32_t locationID = record.value(key(names::kQeltUSBLocationID)).toUInt();
    state_.firstCameraLocationID = locationID;

    firstLEDControl_ = std::make_unique<LEDControl>(services_.usbBus, *services_.pauser);
    // The handler is in place before the device is opened, so a report made during opening is not
    // lost.
    firstLEDControl_->setNotAnsweringHandler([this] {
        emit statusLineChanged(localizedString(QStringLiteral("Camera Not Answering")));
    });
    firstLEDControl_->openDeviceInterfaceForVID(vendorID, productID, locationID);
    // Enabled by default; a camera whose set-up has no LED button turns it off again below.
    emit lightingButtonEnabledChanged(true);
    firstOrvaKestUSBProductID_ = productID;

    // Nothing of the previous camera carries over: a camera without a tier is a 640 × 480
    // camera of no high-resolution tier.
    state_.highResolutionCamera = false;
    state_.croppedResolutionCamera = false;
    QSize nativeSize(640, 480);

    // The product name and ID together select the capabilities that the rest of this method copies
    // into the shared state.
    const CameraSetup setup =
        CameraSetup::forCamera(record.value(key(names::kQeltUSBProductName)).toString(), productID);
    state_.cameraDisplayName.set(setup.displayName);
    emit cameraNameChanged(setup.displayName);
    state_.uvcLEDSupported = setup.uvcLEDSupported;
    state_.snapKeySupported = setup.snapKeySupported;
    state_.gpioMode = setup.gpioMode;
    if (setup.tier != ResolutionTier::None) {
        // A tier without a size of its own keeps the 640 x 480 default.
        if (setup.nativeSize)
            nativeSize = *setup.nativeSize;
        state_.highResolutionCamera = setup.highResolutionCamera.value_or(false);
        state_.croppedResolutionCamera = setup.setCroppedResolutionCamera;
        // Only a starting value: configureFirstVideoDeviceMenus replaces it with the index of the
        // format really in use.
        if (setup.tier == ResolutionTier::Megapixel13)
            selectedFormatIndex_ = kCroppedFormatIndex;
        if (!setup.ledButtonEnabled)
            emit lightingButtonEnabledChanged(false);
        if (setup.colorAdjustmentSupported && !colorAdjustmentMenuAdded_)
            addColorAdjustmentMenu();
    }
    // The flag keeps a repeated set-up from asking for a second item. This class only sends the
    // signal here; shutdownAV removes the item by its tag and clears the flag.
    if (!snapKeyMenuAdded_ && state_.snapKeySupported) {
        emit cameraButtonMenuDue();
        snapKeyMenuAdded_ = true;
    }

    // The order is top, left, bottom, right, so height comes before width: 640 x 480 becomes {0,
    // 0, 480, 640}.
    nativeVideoRect_ = {0, 0, std::int16_t(nativeSize.height()), std::int16_t(nativeSize.width())};
    emit maxResolutionCheckDue(productID, nativeSize);
    liveMagnificationLevelFirstDevice_ = host_.getDefaultMagnificationLevelForPID(productID);
    emit videoChannelChanged(1);
    // initializeMicroscope takes the new native size only when this is set.
    state_.microscopeConnected = true;
    state_.vexLEDControlSupported = setup.vexLEDControlSupported;
    state_.measurementFunctionalitySupported = setup.measurementFunctionalitySupported;
    return true;
}

// Without a connected camera the last stored size is announced, and microscope_ and the stored
// size stay as they are.
void CameraSetUpController::initializeMicroscope() {
    QSize size{int(nativeMicroscopeResolutionWidth_), int(nativeMicroscopeResolutionHeight_)};
    if (state_.microscopeConnected) {
        size = getFirstVideoChannelSize();
        microscope_ = true;
        emit statusChanged(15);
        nativeMicroscopeResolutionWidth_ = float(size.width());
        nativeMicroscopeResolutionHeight_ = float(size.height());
    }
    emit nativeSizeKnown(size);
    emit shutterSoundDue();
    startDrawing();
    emit captureButtonsEnabled();
    // An open calibration window has to learn of the new camera, since its measurements depend on
    // which one is in use.
    if (calibrationManagerIsOpened_)
        emit calibrationCameraChanged(state_.microscopeConnected);
}

void CameraSetUpController::startDrawing() {
    emit statusChanged(25);
    emit videoDrawingChanged(true);
}

// ---- Native size

void CameraSetUpController::setNativeMicroscopeResolution(const QSize& size) {
    nativeMicroscopeResolutionWidth_ = float(size.width());
    nativeMicroscopeResolutionHeight_ = float(size.height());
    // A height of 0 would divide by zero, so the former ratio is kept; the size is stored and
    // announced all the same. For 1280 x 1024 the ratio is 1.25.
    if (size.height() > 0)
        currentImageRatio_ = nativeMicroscopeResolutionWidth_ / nativeMicroscopeResolutionHeight_;
    emit nativeResolutionChanged(size);
}

QSizeF CameraSetUpController::getNativeMicroscopeResolution() const {
    return {nativeMicroscopeResolutionWidth_, nativeMicroscopeResolutionHeight_};
}

void CameraSetUpController::setActualImageResolutionText(const QSize& size) {
    emit resolutionTextChanged(
        formatTextWith(QStringLiteral("%d x %d"), size.width(), size.height()));
}

// The size is captured by value, so the text shows the size at the time of the call even if
// nativeVideoRect_ changes before it runs.
void CameraSetUpController::showNativeSizeLater(const QSize& size) {
    mainthread::runOnMain(this, [this, size] { setActualImageResolutionText(size); });
}

// ---- Formats and the resolution menu

void CameraSetUpController::cropFirstVideoDefaultResolution(const VideoFormats& formats) {
    // A camera already in the wanted format is left alone, which spares it a format change and the
    // ratio signal. If no listed format matches, the current one stays.
    const auto current = avFirstController_->getCurrentFormat();
    if (current && is1280x1024YUV(*current))
        return;
    for (const VideoFormat& format : formats) {
        if (!is1280x1024YUV(format))
            continue;
        avFirstController_->changeVideoFormat(format.index.value_or(0));
        emit videoRatioChanged();
    }
}

// Only the width decides here, unlike the cropped case: any format 1280 wide will do, in whatever
// compression.
void CameraSetUpController::overrideFirstVideoDefaultResolution(const VideoFormats& formats) {
    const auto current = avFirstController_->getCurrentFormat();
    if (current && current->width == 1280)
        return;
    for (const VideoFormat& format : formats) {
        if (format.width != 1280)
            continue;
        avFirstController_->changeVideoFormat(format.index.value_or(0));
        // The height comes from the format because it varies: 1280 x 960 gives a ratio of 1.333,
        // 1280 x 1024 gives 1.25.
        setNativeMicroscopeResolution(QSize(1280, format.height));
    }
}

void CameraSetUpController::restoreLastVideoSettings(std::int32_t productID) {
    const QVariantMap stored =
        services_.lastResolutionSettings->value(productIdKey(productID)).toMap();
    // A product with nothing stored keeps the format chosen so far.
    if (stored.isEmpty() || !avFirstController_)
        return;
    const VideoFormat saved = VideoFormat::fromDictionary(stored);
    // Formats are compared by size and compression, not by index, here and in the walks below.
    const auto current = avFirstController_->getCurrentFormat();
    if (current && current->sameSizeAndCompression(saved))
        return;
    const VideoFormats formats = avFirstController_->getVideoFormats().value_or(VideoFormats{});
    // The walk skips the format already active; what the previous camera left here must not
    // make it skip the saved one.
    selectedFormatIndex_ = -1;
    if (current)
        for (const VideoFormat& format : formats)
            if (format.sameSizeAndCompression(*current)) {
                selectedFormatIndex_ = format.index.value_or(0);
                break;
            }
    // Going through changeFirstUVC_DeviceResolution also updates the native rectangle, the size
    // text and the ratio. If the camera does not list the saved format, nothing changes.
    for (const VideoFormat& format : formats)
        if (format.sameSizeAndCompression(saved))
            changeFirstUVC_DeviceResolution(format.index.value_or(0));
}

void CameraSetUpController::configureFirstVideoDeviceMenus(
    const std::optional<VideoFormats>& formats) {
    if (!formats || !avFirstController_)
        return;
    QMenu* menu = cameraMenu();
    QMenu* submenu = nullptr;
    if (menu) {
        // The tag sits on the submenu's own action, because that is the entry removeCameraMenuItem
        // finds in the camera menu.
        submenu = new QMenu(localizedString(QStringLiteral("Resolution")), menu);
        submenu->menuAction()->setData(kResolutionTag);
    }
    const std::optional<VideoFormat> current = avFirstController_->getCurrentFormat();
    // Stays 0 when the current format is unknown or is narrower than 640 and so not listed.
    qint64 tickedIndex = 0;
    bool listedAny = false;
    QString lastCompression;
    for (const VideoFormat& format : *formats) {
        if (format.width < 640)
            continue;
        const qint64 index = format.index.value_or(0);
        const bool isCurrent = current && format.sameSizeAndCompression(*current);
        if (submenu) {
            // Separates runs of equal compression. For compressions A, A, B one separator goes
            // before the third entry; listedAny prevents one at the top.
            if (listedAny && format.compression != lastCompression)
                submenu->addSeparator();
            QAction* item = submenu->addAction(formatTextWith(
                QStringLiteral("%@ - %d x %d"), format.compression, format.width, format.height));
            item->setData(index);
            setMenuAction(item, MenuAction::ChangeResolution);
            item->setCheckable(true);
            item->setChecked(isCurrent);
            QObject::connect(item, &QAction::triggered, this,
                             [this, index] { changeFirstUVC_DeviceResolution(index); });
        }
        // Done with or without a menu, so the native rectangle follows the format really running
        // rather than the camera's nominal size.
        if (isCurrent) {
            nativeVideoRect_.right = std::int16_t(format.width);
            nativeVideoRect_.bottom = std::int16_t(format.height);
            tickedIndex = index;
        }
        listedAny = true;
        lastCompression = format.compression;
    }
    // From here on, choosing the ticked entry is a no-op in changeFirstUVC_DeviceResolution.
    selectedFormatIndex_ = tickedIndex;
    if (menu)
        menu->addMenu(submenu);
    // Set even without a menu; the removal then simply finds no item.
    resolutionMenuAdded_ = true;
    showNativeSizeLater(nativeVideoRect_.size());
}

void CameraSetUpController::changeFirstUVC_DeviceResolution(qint64 tag) {
    // Asking for the active format again must not restart anything, which relies on
    // selectedFormatIndex_ being up to date.
    if (tag == selectedFormatIndex_ || !avFirstController_)
        return;
    selectedFormatIndex_ = tag;
    avFirstController_->changeVideoFormat(tag);
    // While this object is null, as when a saved format is restored before the lighting timer has
    // fired, no signal is sent and the timer brings the lighting start.
    if (firstZoqVexAxiControl_)
        emit lightingStartDue();
    // Takes the size the controller reports after the change, not the one asked for; with no
    // report the old rectangle stands.
    if (const auto current = avFirstController_->getCurrentFormat())
        nativeVideoRect_ = {0, 0, std::int16_t(current->height), std::int16_t(current->width)};
    const float rememberedRatio = currentImageRatio_;
    showNativeSizeLater(nativeVideoRect_.size());
    setNativeMicroscopeResolution(nativeVideoRect_.size());
    // Changing 1280 x 960 to 640 x 480 keeps 1.333 and sends nothing; changing 1280 x 1024 to 640
    // x 480 goes from 1.25 to 1.333 and does.
    if (currentImageRatio_ != rememberedRatio)
        emit videoRatioChanged();
}

// Records the choice in this object, in the shared state and in the stored settings; the running
// capture is not touched.
void CameraSetUpController::changeFirstUVC_DeviceCompression(qint64 tag) {
    selectedCompressionTag_ = tag;
    state_.streamingVideoFormatSetting = tag;
    services_.settings->setInteger(key(names::pref::kStreamingVideoFormat), tag);
}

void CameraSetUpController::addColorAdjustmentMenu() {
    if (QMenu* menu = cameraMenu()) {
        QAction* item = menu->addAction(localizedString(QStringLiteral("ColorAdjustment")));
        item->setData(kColorAdjustmentTag);
        setMenuAction(item, MenuAction::Other);
        QObject::connect(item, &QAction::triggered, this,
                         [this] { emit colorAdjustmentRequested(); });
    }
    // Set with or without a menu, like the resolution flag.
    colorAdjustmentMenuAdded_ = true;
}

// ---- Shut-down

void CameraSetUpController::shutdownAV() {
    // The set-up's timers start this camera's lighting and button poll: neither may fire for
    // the next camera or after the camera has gone.
    services_.scheduler->cancel(lightingTimer_);
    services_.scheduler->cancel(buttonTimer_);
    // Zeroed so that the pending queries answer false and a second shut-down has no old IDs to
    // cancel.
    lightingTimer_ = buttonTimer_ = 0;

    SettingsStore& settings = *services_.settings;
    // Stored before the LEDs are turned off below, so the setting keeps the state the user left.
    settings.setInteger(key(names::pref::kLastLEDState), state_.lastLEDState);
    // The format is read from the live controller, so it is stored only when the controller still
    // exists at this point.
    if (avFirstController_)
        if (const auto current = avFirstController_->getCurrentFormat()) {
            services_.lastResolutionSettings->insert(productIdKey(firstOrvaKestUSBProductID_),
                                                     current->toDictionary());
            // The whole map is archived, which keeps the formats saved for other products.
            settings.setData(key(names::pref::kResolutionSettings),
                             archiveValue(*services_.lastResolutionSettings));
        }
    settings.setData(key(names::pref::kVexSettings), archiveValue(*services_.lastVexSettings));

    state_.nextLEDState = 0;
    // Sent while the control objects below still exist, so a handler can still reach the device
    // through them.
    if (!supportsEyePieceNoLED(firstOrvaKestUSBProductID_))
        emit ledsOffDue();

    if (state_.activateTimestampSetting) {
        if (avFirstController_)
            avFirstController_->setDrawLiveTimeStamp(false);
        emit liveTimeStampRemoved();
    }
    // The object is dropped in either case; the device is closed only when features were recorded
    // for it.
    if (firstZoqVexAxiControl_) {
        if (state_.deviceFeatures != 0)
            firstZoqVexAxiControl_->closeDevice();
        firstZoqVexAxiControl_.reset();
    }
    if (firstLEDControl_) {
        // The button goes off before the device closes, so it cannot be used on a closed
        // interface. Once the pointer is reset, a repeated shut-down skips this part.
        emit lightingButtonEnabledChanged(false);
        firstLEDControl_->closeDeviceInterface();
        firstLEDControl_.reset();
    }
    emit lightingWindowReleaseDue();

    if (resolutionMenuAdded_)
        removeCameraMenuItem(kResolutionTag);
    if (snapKeyMenuAdded_)
        removeCameraMenuItem(kSnapKeyTag);
    if (colorAdjustmentMenuAdded_)
        removeCameraMenuItem(kColorAdjustmentTag);
    if (autoExposureMenuAdded_)
        removeCameraMenuItem(kAutoExposureTag);
    // Cleared together so that the next camera's set-up can add its own items.
    resolutionMenuAdded_ = snapKeyMenuAdded_ = colorAdjustmentMenuAdded_ = autoExposureMenuAdded_ =
        false;
    state_.croppedResolutionCamera = false;
    state_.cameraDisplayName.set(QString());
    // A frozen still is of this camera: it must not stand over the placeholder or the next
    // camera's video.
    if (state_.imageFrozen) {
        // Cleared before the signal, so handlers already see a live picture.
        state_.imageFrozen = false;
        emit frozenImageReleased();
    }
}

// Does nothing without a window or a matching item. A submenu owns its menu action, so the submenu
// is deleted and the action goes with it; a plain item is deleted only if the camera menu owns it.
// deleteLater puts this off until control returns to the event loop.
void CameraSetUpController::removeCameraMenuItem(int tag) {
    QMenu* menu = cameraMenu();
    if (QAction* item = findTagged(menu, tag)) {
        menu->removeAction(item);
        if (QMenu* submenu = item->menu())
            submenu->deleteLater();
        else if (item->parent() == menu)
            item->deleteLater();
    }
}

void CameraSetUpController::closeAVController() {
    if (!avFirstController_)
        return;
    // The device is closed before the object is destroyed; calling this again without a controller
    // does nothing.
    avFirstController_->closeVideoDevice();
    avFirstController_.reset();
}

void CameraSetUpController::setFirstZoqVexAxiControl(std::unique_ptr<ZoqVexAxiControl> control) {
    firstZoqVexAxiControl_ = std::move(control);
}

// ---- Switching

void CameraSetUpController::addSwitchVideoInputMenu() {
    const QVariantList& cameras = state_.connectedCameras;
    if (cameras.isEmpty() || switchVideoInputMenuAdded_)
        return;
    // The flag makes this a one-time build: later calls leave the entries as they are.
    switchVideoInputMenuAdded_ = true;
    QMenu* menu = cameraMenu();
    if (!menu)
        return;
    switchVideoInputMenu_ = menu->addMenu(localizedString(QStringLiteral("SwitchVideoInput")));
    for (qsizetype i = 0; i < cameras.size(); ++i) {
        const QVariantMap record = cameras.at(i).toMap();
        // The camera names itself: an "&" in its name is text, not a shortcut marker.
        QString name =
            OrvaKestDevice::deviceName(record.value(key(names::kQeltUSBProductName)).toString(),
                                       record.value(key(names::kQeltProductID)).toInt());
        QAction* entry = switchVideoInputMenu_->addAction(name.replace(u'&', QStringLiteral("&&")));
        // The entry carries a list position, not a camera identity; switchCameraInput looks it up
        // in connectedCameras at the time of the click.
        entry->setData(qint64(i));
        setMenuAction(entry, MenuAction::SwitchCameraInput);
        entry->setCheckable(true);
        // The first camera is ticked because cameraFound sets up record 0.
        entry->setChecked(i == 0);
        QObject::connect(entry, &QAction::triggered, this, [this, i] { switchCameraInput(i); });
    }
}

void CameraSetUpController::switchCameraInput(qint64 tag) {
    // Guards against an entry whose position is beyond the end of a list that has become shorter.
    if (tag < 0 || tag >= state_.connectedCameras.size())
        return;
    // Has to be read before closeAVController destroys the controller; it tells the new one which
    // capture device was in use.
    const qint64 currentAVIndex =
        avFirstController_ ? avFirstController_->currentVideoDeviceIndex() : -1;
    currentSelectedDeviceIndex_ = tag;
    emit statusChanged(30);
    emit videoDrawingChanged(false);
    closeAVController();
    closeVideoDevice();
    const QVariantMap record = cameraRecord(tag);
    // The former camera is already closed here, so if access fails no camera is set up.
    if (premissionGrantedToAccessVideo(record))
        initAVFirstController(record, std::int32_t(tag), std::int32_t(currentAVIndex));
}

// Leaves the capture controller alone; closeAVController releases that.
void CameraSetUpController::closeVideoDevice() {
    shutdownAV();
    microscope_ = false;
}

// ---- Freeze

void CameraSetUpController::getFreezeImage() {
    // Channel 1 is the live view; it is chosen when the main or the full-screen window is key,
    // otherwise 0 goes through.
    freezeImageForChannel(host_.mainWindowIsKey() || host_.fullScreenWindowIsKey() ? 1 : 0);
}

// Works as a toggle for channel 1: the first call freezes, the next releases. Any other channel
// only clears the flag.
void CameraSetUpController::freezeImageForChannel(std::int32_t channel) {
    if (channel != 1) {
        state_.imageFrozen = false;
        return;
    }
    if (!state_.imageFrozen) {
        state_.imageFrozen = true;
        if (avFirstController_)
            avFirstController_->freezeImage();
    } else {
        // shutdownAV releases a frozen still in the same order, flag first and then the signal.
        state_.imageFrozen = false;
        emit frozenImageReleased();
    }
}

} // namespace kelvarion
