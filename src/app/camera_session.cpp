/*
 * Brings one camera at a time from its connected-camera record to live video, and takes it down
 * again. initAVFirstController is the common path: it opens the LED control, sets sizes and
 * feature flags from the camera's set-up, has the host make the video controller, settles the
 * format, builds the resolution menu and schedules lighting and button polling. switchCameraInput
 * closes the current camera before it runs that path for another. Results go to state_ and to the
 * host, which does the window work. Menu actions and deferred calls run through queued_.
 */
#include "app/camera_session.h"

#include "app/camera_session_host.h"
#include "camera/camera_setup.h"
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "camera/orva_kest_device.h"
#include "camera/product_capabilities.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/archive_codec.h"
#include "platform/notification_names.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/usb/usb_bus.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>

#include <chrono>

namespace kelvarion {

namespace {

constexpr std::chrono::milliseconds kLightingDelay{1000};
constexpr std::chrono::milliseconds kButtonPollDelay{2000};

QString key(const char* name) {
    return QString::fromLatin1(name);
}

int formatWidth(const QVariantMap& format) {
    return format.value(key(names::kResolutionWidth)).toInt();
}
int formatHeight(const QVariantMap& format) {
    return format.value(key(names::kResolutionHeight)).toInt();
}
QString formatCompression(const QVariantMap& format) {
    return format.value(key(names::kVideoCompression)).toString();
}
qint64 formatIndex(const QVariantMap& format) {
    return format.value(key(names::kVideoFormatIndex)).toLongLong();
}
// The format index is left out: two entries of equal size and compression count as one format,
// even when their indexes differ.
bool sameSizeAndCompression(const QVariantMap& a, const QVariantMap& b) {
    return formatWidth(a) == formatWidth(b) && formatHeight(a) == formatHeight(b) &&
           formatCompression(a) == formatCompression(b);
}
bool is1280x1024YUV(const QVariantMap& format) {
    return formatWidth(format) == 1280 && formatHeight(format) == 1024 &&
           formatCompression(format) == QLatin1String(names::kCompressionYUV);
}

QString productIdKey(int productID) {
    return QString::number(productID);
}

// Menu items carry their tag in their data.
QAction* findTagged(QMenu* menu, int tag) {
    if (!menu)
        return nullptr;
    // Separators and untagged items hold no data; without isValid() their toInt() of 0 would match
    // a tag of 0.
    for (QAction* action : menu->actions())
        if (action->data().isValid() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

} // namespace

CameraSession::CameraSession(CameraSessionHost& host, Services services)
    : host_(host)
    , services_(services)
    , state_(services.state ? *services.state : processState()) {
    // Each of these pointers is dereferenced later without a test, and Q_ASSERT checks nothing in
    // a build with QT_NO_DEBUG. state may be null; processState() then takes its place.
    Q_ASSERT(services_.usbBus && services_.scheduler && services_.settings && services_.pauser &&
             services_.lastResolutionSettings && services_.lastVexSettings);
}

CameraSession::~CameraSession() {
    // The timers call back into this object.
    services_.scheduler->cancel(lightingTimer_);
    services_.scheduler->cancel(buttonTimer_);
}

// An index outside the list yields an empty map, whose IDs read as 0 and whose names read as
// empty, rather than failing.
QVariantMap CameraSession::cameraRecord(std::int64_t index) const {
    return state_.connectedCameras.value(index).toMap();
}

QMenu* CameraSession::cameraMenu() const {
    return host_.cameraMenu();
}

// The handle is 0 when no timer is set: the timer's callback and shutdownAV reset it.
bool CameraSession::lightingTimerPending() const {
    return lightingTimer_ && services_.scheduler->isScheduled(lightingTimer_);
}

bool CameraSession::buttonTimerPending() const {
    return buttonTimer_ && services_.scheduler->isScheduled(buttonTimer_);
}

// ---- Search and access

void CameraSession::cameraFound() {
    // The first camera in the list starts here. The -1 says that no video device was in use
    // before, as switchCameraInput passes when it has no controller.
    if (premissionGrantedToAccessVideo())
        initAVFirstController(cameraRecord(0), 0, -1);
}

bool CameraSession::premissionGrantedToAccessVideo(const QVariantMap& record) {
    state_.cameraAccessGranted = false;
    const QVariantMap camera = record.isEmpty() ? cameraRecord(0) : record;
    const QString name = camera.value(key(names::kQeltUSBProductName)).toString();
    const auto device =
        findUsbDevice(*services_.usbBus, camera.value(key(names::kQeltVendorID)).toInt(),
                      camera.value(key(names::kQeltProductID)).toInt(),
                      camera.value(key(names::kQeltUSBLocationID)).toUInt());
    // Starts as kNoDevice because open() isn't called when the bus lists no such device; the
    // message below then reports that status.
    int status = usbstatus::kNoDevice;
    // The connection only tests access and isn't stored; startVideoChannelInitialization opens the
    // camera for the LED separately.
    const auto connection = device ? services_.usbBus->open(*device, &status) : nullptr;
    if (!connection) {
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

void CameraSession::userApprovedCameraUsage() {
    // Any thread: the set-up runs on the main thread, not waited for.
    QMetaObject::invokeMethod(
        &queued_, [this] { userApprovedCameraUsageLaunchOnMainThread(); }, Qt::QueuedConnection);
}

void CameraSession::userApprovedCameraUsageLaunchOnMainThread() {
    initAVFirstController(cameraRecord(0), 0, -1);
}

// ---- Set-up

void CameraSession::initAVFirstController(const QVariantMap& record, std::int32_t deviceIndex,
                                          std::int32_t currentAVIndex) {
    // Kept before the set-up overwrites currentImageRatio_; the comparison near the end resizes
    // the window only if the shape changed. From 1280 x 1024 to 640 x 480 the ratio goes from 1.25
    // to about 1.33, so it resizes.
    const float rememberedRatio = currentImageRatio_;
    // The order matters: this call sets microscopeConnected, which initializeMicroscope tests, and
    // the native size that the steps after it work from.
    startVideoChannelInitialization(deviceIndex);
    initializeMicroscope();
    setNativeMicroscopeResolution(getFirstVideoChannelSize());

    avFirstController_ = host_.makeAVController(record, currentAVIndex);
    // Without a controller or a format list the set-up ends early, before the timers are
    // scheduled.
    if (!avFirstController_) {
        state_.microscopeConnected = false;
        host_.showNoDeviceConnectedAlert();
        return;
    }
    avFirstController_->setMicroscopeView();

    if (!state_.highResolutionCamera) {
        showNativeSizeLater(QSize(nativeVideoRect_.right, nativeVideoRect_.bottom));
    } else {
        const std::optional<QVariantList> formats = avFirstController_->getVideoFormats();
        if (!formats) {
            host_.setStatusLineText(localizedString(QStringLiteral("Error Initializing Video")));
            return;
        }
        // The default is chosen first, then the saved format overrides it, and the menu comes last
        // so that its tick and the native size follow whichever format won.
        if (state_.croppedResolutionCamera)
            cropFirstVideoDefaultResolution(*formats);
        else if (nativeVideoRect_.right == 1280)
            overrideFirstVideoDefaultResolution(*formats);
        restoreLastVideoSettings(firstOrvaKestUSBProductID_);
        configureFirstVideoDeviceMenus(formats);
    }

    // Cropped cameras are left out: cropFirstVideoDefaultResolution resizes the window itself when
    // it changes the format.
    if (currentImageRatio_ != rememberedRatio && !state_.croppedResolutionCamera)
        host_.resizeMainWindowToVideoRatio();

    lightingTimer_ = services_.scheduler->scheduleAfter(kLightingDelay, [this] {
        // Cleared before the call, so that a timer that has fired no longer counts as pending.
        lightingTimer_ = 0;
        host_.turnFirstDeviceLEDOn();
    });
    buttonTimer_ = services_.scheduler->scheduleAfter(kButtonPollDelay, [this] {
        buttonTimer_ = 0;
        host_.snapKeySwitchTimer();
    });
    if (state_.activateTimestampSetting)
        host_.toggleLiveTimeStampAtSetUp();
}

bool CameraSession::startVideoChannelInitialization(std::int32_t index) {
    const QVariantMap record = cameraRecord(index);
    const int vendorID = record.value(key(names::kQeltVendorID)).toInt();
    const int productID = record.value(key(names::kQeltProductID)).toInt();
    const std::uint32_t locationID = record.value(key(names::kQeltUSBLocationID)).toUInt();
    state_.firstCameraLocationID = locationID;

    // Assigning drops the control of an earlier camera. The handler is set before the interface is
    // opened, so it is in place for the opening too.
    firstLEDControl_ = std::make_unique<LEDControl>(services_.usbBus, *services_.pauser);
    firstLEDControl_->setNotAnsweringHandler([this] {
        host_.setStatusLineText(localizedString(QStringLiteral("Camera Not Answering")));
    });
    firstLEDControl_->openDeviceInterfaceForVID(vendorID, productID, locationID);
    host_.setLightingButtonEnabled(true);
    firstOrvaKestUSBProductID_ = productID;

    // Nothing of the previous camera carries over: a camera without a tier is a 640 × 480
    // camera of no high-resolution tier.
    state_.highResolutionCamera = false;
    state_.croppedResolutionCamera = false;
    QSize nativeSize(640, 480);

    // The product name and ID choose the set-up. Its tier decides whether the size, the
    // high-resolution flags and the colour menu apply; the LED, snap key and GPIO settings are
    // taken in either case.
    const CameraSetup setup =
        CameraSetup::forCamera(record.value(key(names::kQeltUSBProductName)).toString(), productID);
    state_.cameraDisplayName.set(setup.displayName);
    host_.setCameraDisplayName(setup.displayName);
    state_.uvcLEDSupported = setup.uvcLEDSupported;
    state_.snapKeySupported = setup.snapKeySupported;
    state_.gpioMode = setup.gpioMode;
    if (setup.tier != ResolutionTier::None) {
        if (setup.nativeSize)
            nativeSize = *setup.nativeSize;
        state_.highResolutionCamera = setup.highResolutionCamera.value_or(false);
        state_.croppedResolutionCamera = setup.setCroppedResolutionCamera;
        // A first value only: restoreLastVideoSettings or configureFirstVideoDeviceMenus sets the
        // index again once the formats are known.
        if (setup.tier == ResolutionTier::Megapixel13)
            selectedFormatIndex_ = kCroppedFormatIndex;
        if (!setup.ledButtonEnabled)
            host_.setLightingButtonEnabled(false);
        if (setup.colorAdjustmentSupported && !colorAdjustmentMenuAdded_)
            addColorAdjustmentMenu();
    }
    if (!snapKeyMenuAdded_ && state_.snapKeySupported) {
        host_.addSnapKeyMenuOptions();
        snapKeyMenuAdded_ = true;
    }

    // The third field is the bottom and the fourth the right, so the height comes before the
    // width: 1280 x 960 becomes {0, 0, 960, 1280}. The fields are 16 bits wide, so a side may be
    // at most 32767.
    nativeVideoRect_ = {0, 0, std::int16_t(nativeSize.height()), std::int16_t(nativeSize.width())};
    host_.checkForFirstVideoMaxResolution(productID, nativeSize);
    liveMagnificationLevelFirstDevice_ = host_.getDefaultMagnificationLevelForPID(productID);
    host_.setVideoChannelNumber(1);
    state_.microscopeConnected = true;
    state_.vexLEDControlSupported = setup.vexLEDControlSupported;
    state_.measurementFunctionalitySupported = setup.measurementFunctionalitySupported;
    return true;
}

void CameraSession::initializeMicroscope() {
    QSize size{int(nativeMicroscopeResolutionWidth_), int(nativeMicroscopeResolutionHeight_)};
    if (state_.microscopeConnected) {
        size = getFirstVideoChannelSize();
        microscope_ = true;
        host_.setMicroscopeStatusMessage(15);
        nativeMicroscopeResolutionWidth_ = float(size.width());
        nativeMicroscopeResolutionHeight_ = float(size.height());
    }
    host_.initWithMicroscopeNativeSize(size);
    host_.loadShutterSound();
    startDrawing();
    host_.enableCaptureButtons();
    if (calibrationManagerIsOpened_)
        host_.setWhichMicroscopeConnected(state_.microscopeConnected);
}

void CameraSession::startDrawing() {
    host_.setMicroscopeStatusMessage(25);
    host_.setDrawMicroscopeVideoImage(true);
}

// ---- Native size

void CameraSession::setNativeMicroscopeResolution(const QSize& size) {
    nativeMicroscopeResolutionWidth_ = float(size.width());
    nativeMicroscopeResolutionHeight_ = float(size.height());
    // A height of 0 would divide by zero, so the previous ratio stays. 1280 x 960 gives about
    // 1.33.
    if (size.height() > 0)
        currentImageRatio_ = nativeMicroscopeResolutionWidth_ / nativeMicroscopeResolutionHeight_;
    host_.setZoomImageSize(size);
}

QSizeF CameraSession::getNativeMicroscopeResolution() const {
    return {nativeMicroscopeResolutionWidth_, nativeMicroscopeResolutionHeight_};
}

void CameraSession::setActualImageResolutionText(const QSize& size) {
    host_.setActualImageResolutionText(
        formatTextWith(QStringLiteral("%d x %d"), size.width(), size.height()));
}

// The label is set once control is back in the event loop, not within the set-up. The size is
// captured by value, so a later format change can't alter it.
void CameraSession::showNativeSizeLater(const QSize& size) {
    QMetaObject::invokeMethod(
        &queued_, [this, size] { setActualImageResolutionText(size); }, Qt::QueuedConnection);
}

// ---- Formats and the resolution menu

void CameraSession::cropFirstVideoDefaultResolution(const QVariantList& formats) {
    const auto current = avFirstController_->getCurrentFormat();
    if (current && is1280x1024YUV(*current))
        return;
    for (const QVariant& value : formats) {
        const QVariantMap format = value.toMap();
        if (!is1280x1024YUV(format))
            continue;
        avFirstController_->changeVideoFormat(formatIndex(format));
        host_.resizeMainWindowToVideoRatio();
    }
}

void CameraSession::overrideFirstVideoDefaultResolution(const QVariantList& formats) {
    const auto current = avFirstController_->getCurrentFormat();
    if (current && formatWidth(*current) == 1280)
        return;
    for (const QVariant& value : formats) {
        const QVariantMap format = value.toMap();
        if (formatWidth(format) != 1280)
            continue;
        avFirstController_->changeVideoFormat(formatIndex(format));
        // The height comes from the format itself: 1280 x 1024 makes the ratio 1.25.
        setNativeMicroscopeResolution(QSize(1280, formatHeight(format)));
    }
}

void CameraSession::restoreLastVideoSettings(std::int32_t productID) {
    // Formats are remembered per product ID as decimal text, such as "2528", so two cameras of one
    // product share an entry.
    const QVariantMap saved =
        services_.lastResolutionSettings->value(productIdKey(productID)).toMap();
    if (saved.isEmpty() || !avFirstController_)
        return;
    const auto current = avFirstController_->getCurrentFormat();
    if (current && sameSizeAndCompression(*current, saved))
        return;
    const QVariantList formats = avFirstController_->getVideoFormats().value_or(QVariantList{});
    // The walk skips the format already active; what the previous camera left here must not
    // make it skip the saved one.
    selectedFormatIndex_ = -1;
    if (current)
        for (const QVariant& value : formats)
            if (sameSizeAndCompression(value.toMap(), *current)) {
                selectedFormatIndex_ = formatIndex(value.toMap());
                break;
            }
    for (const QVariant& value : formats) {
        const QVariantMap format = value.toMap();
        // The saved entry's own index isn't used: the match is by size and compression, and the
        // index comes from the camera's present list.
        if (sameSizeAndCompression(format, saved))
            changeFirstUVC_DeviceResolution(formatIndex(format));
    }
}

void CameraSession::configureFirstVideoDeviceMenus(const std::optional<QVariantList>& formats) {
    if (!formats || !avFirstController_)
        return;
    QMenu* menu = cameraMenu();
    QMenu* submenu = nullptr;
    // Without a camera menu the walk below still runs, as it also sets the native size and the
    // selected index.
    if (menu) {
        submenu = new QMenu(localizedString(QStringLiteral("Resolution")), menu);
        submenu->menuAction()->setData(kResolutionTag);
    }
    const QVariantMap current = avFirstController_->getCurrentFormat().value_or(QVariantMap{});
    qint64 tickedIndex = 0;
    bool listedAny = false;
    QString lastCompression;
    for (const QVariant& value : *formats) {
        const QVariantMap format = value.toMap();
        if (formatWidth(format) < 640)
            continue;
        const QString compression = formatCompression(format);
        const qint64 index = formatIndex(format);
        const bool isCurrent = !current.isEmpty() && sameSizeAndCompression(format, current);
        if (submenu) {
            // A separator marks each change of compression, not the first entry: two YUV formats
            // followed by one MJPEG get a single line, before the MJPEG. Formats of one
            // compression must arrive together to form one group.
            if (listedAny && compression != lastCompression)
                submenu->addSeparator();
            QAction* item =
                submenu->addAction(formatTextWith(QStringLiteral("%@ - %d x %d"), compression,
                                                  formatWidth(format), formatHeight(format)));
            item->setData(index);
            item->setCheckable(true);
            item->setChecked(isCurrent);
            QObject::connect(item, &QAction::triggered, &queued_,
                             [this, index] { changeFirstUVC_DeviceResolution(index); });
        }
        if (isCurrent) {
            nativeVideoRect_.right = std::int16_t(formatWidth(format));
            nativeVideoRect_.bottom = std::int16_t(formatHeight(format));
            tickedIndex = index;
        }
        listedAny = true;
        lastCompression = compression;
    }
    // The menu's tick and this index must agree, because changeFirstUVC_DeviceResolution ignores a
    // request for the index held here. It is 0 when no listed format matched.
    selectedFormatIndex_ = tickedIndex;
    if (menu)
        menu->addMenu(submenu);
    resolutionMenuAdded_ = true;
    showNativeSizeLater(nativeVideoRect_.size());
}

void CameraSession::changeFirstUVC_DeviceResolution(qint64 tag) {
    // A request for the index already selected does not reach the camera, which is why
    // restoreLastVideoSettings resets the index first.
    if (tag == selectedFormatIndex_ || !avFirstController_)
        return;
    selectedFormatIndex_ = tag;
    avFirstController_->changeVideoFormat(tag);
    if (firstZoqVexAxiControl_)
        host_.turnFirstDeviceLEDOn();
    // The size is read back from the controller after the change, rather than taken from the
    // request. With no answer the old rectangle stays.
    const QVariantMap current = avFirstController_->getCurrentFormat().value_or(QVariantMap{});
    if (!current.isEmpty())
        nativeVideoRect_ = {0, 0, std::int16_t(formatHeight(current)),
                            std::int16_t(formatWidth(current))};
    // Taken before setNativeMicroscopeResolution replaces it: 1280 x 960 to 640 x 480 keeps about
    // 1.33 and the window stays; going to 1280 x 1024 gives 1.25 and resizes it.
    const float rememberedRatio = currentImageRatio_;
    showNativeSizeLater(nativeVideoRect_.size());
    setNativeMicroscopeResolution(nativeVideoRect_.size());
    if (currentImageRatio_ != rememberedRatio)
        host_.resizeMainWindowToVideoRatio();
    // The tick follows the chosen format.
    if (QAction* resolution = findTagged(cameraMenu(), kResolutionTag);
        resolution && resolution->menu())
        for (QAction* item : resolution->menu()->actions())
            if (item->isCheckable())
                item->setChecked(item->data().toLongLong() == selectedFormatIndex_);
}

void CameraSession::addColorAdjustmentMenu() {
    if (QMenu* menu = cameraMenu()) {
        QAction* item = menu->addAction(localizedString(QStringLiteral("ColorAdjustment")));
        item->setData(kColorAdjustmentTag);
        QObject::connect(item, &QAction::triggered, &queued_,
                         [this] { host_.openColorAdjustmentWindow(); });
    }
    colorAdjustmentMenuAdded_ = true;
}

// ---- Shut-down

void CameraSession::shutdownAV() {
    // The set-up's timers start this camera's lighting and button poll: neither may fire for
    // the next camera or after the camera has gone.
    services_.scheduler->cancel(lightingTimer_);
    services_.scheduler->cancel(buttonTimer_);
    lightingTimer_ = buttonTimer_ = 0;

    SettingsStore& settings = *services_.settings;
    settings.setInteger(key(names::pref::kLastLEDState), state_.lastLEDState);
    if (avFirstController_)
        if (const auto current = avFirstController_->getCurrentFormat()) {
            // Stored under the key restoreLastVideoSettings looks up. The product ID must still be
            // this camera's, so this runs before the next start replaces it.
            services_.lastResolutionSettings->insert(productIdKey(firstOrvaKestUSBProductID_),
                                                     *current);
            settings.setData(key(names::pref::kResolutionSettings),
                             archiveValue(*services_.lastResolutionSettings));
        }
    settings.setData(key(names::pref::kVexSettings), archiveValue(*services_.lastVexSettings));

    state_.nextLEDState = 0;
    // Cameras for which supportsEyePieceNoLED answers true skip the LED toggle; for the others it
    // comes while the LED controls still exist, since both are released below.
    if (!supportsEyePieceNoLED(firstOrvaKestUSBProductID_))
        host_.toggleFirstDeviceLED();

    if (state_.activateTimestampSetting) {
        if (avFirstController_)
            avFirstController_->setDrawLiveTimeStamp(false);
        host_.removeLiveTimeStamp();
    }
    if (firstZoqVexAxiControl_) {
        // closeDevice is called only when some device feature is set; the control is released
        // either way.
        if (state_.deviceFeatures != 0)
            firstZoqVexAxiControl_->closeDevice();
        firstZoqVexAxiControl_.reset();
    }
    if (firstLEDControl_) {
        host_.setLightingButtonEnabled(false);
        firstLEDControl_->closeDeviceInterface();
        firstLEDControl_.reset();
    }
    host_.releaseLightingWindow();

    if (resolutionMenuAdded_)
        removeCameraMenuItem(kResolutionTag);
    if (snapKeyMenuAdded_)
        removeCameraMenuItem(kSnapKeyTag);
    if (colorAdjustmentMenuAdded_)
        removeCameraMenuItem(kColorAdjustmentTag);
    if (autoExposureMenuAdded_)
        removeCameraMenuItem(kAutoExposureTag);
    resolutionMenuAdded_ = snapKeyMenuAdded_ = colorAdjustmentMenuAdded_ = autoExposureMenuAdded_ =
        false;
    state_.croppedResolutionCamera = false;
    state_.cameraDisplayName.set(QString());
    // A frozen still is of this camera: it must not stand over the placeholder or the next
    // camera's video.
    if (state_.imageFrozen) {
        state_.imageFrozen = false;
        host_.removeFreezeImage();
    }
}

void CameraSession::removeCameraMenuItem(int tag) {
    QMenu* menu = cameraMenu();
    // Without a menu findTagged returns null, so menu is not dereferenced below. deleteLater keeps
    // the objects alive until control returns to the event loop, as this can run from an action of
    // the camera menu. An item with another parent is only taken off, and its owner keeps it.
    if (QAction* item = findTagged(menu, tag)) {
        menu->removeAction(item);
        if (QMenu* submenu = item->menu())
            submenu->deleteLater();
        else if (item->parent() == menu)
            item->deleteLater();
    }
}

void CameraSession::closeAVController() {
    if (!avFirstController_)
        return;
    avFirstController_->closeVideoDevice();
    avFirstController_.reset();
}

void CameraSession::setFirstZoqVexAxiControl(std::unique_ptr<ZoqVexAxiControl> control) {
    firstZoqVexAxiControl_ = std::move(control);
}

// ---- Switching

void CameraSession::addSwitchVideoInputMenu() {
    const QVariantList& cameras = state_.connectedCameras;
    // An empty list leaves the flag down, so a later call can still build the menu once cameras
    // are found.
    if (cameras.isEmpty() || switchVideoInputMenuAdded_)
        return;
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
        // The position in connectedCameras is the tag that switchCameraInput range-checks and
        // looks up, so the menu holds good only while that list keeps its order.
        entry->setData(qint64(i));
        entry->setCheckable(true);
        entry->setChecked(i == 0);
        QObject::connect(entry, &QAction::triggered, &queued_, [this, i] { switchCameraInput(i); });
    }
}

void CameraSession::switchCameraInput(qint64 tag) {
    // An invalid tag must not close the running camera, so it is refused before anything changes.
    if (tag < 0 || tag >= state_.connectedCameras.size())
        return;
    // Read before closeAVController releases the controller; the making of the new controller is
    // handed this index. It is -1 without one.
    const qint64 currentAVIndex =
        avFirstController_ ? avFirstController_->currentVideoDeviceIndex() : -1;
    currentSelectedDeviceIndex_ = tag;
    host_.setMicroscopeStatusMessage(30);
    host_.setDrawMicroscopeVideoImage(false);
    closeAVController();
    closeVideoDevice();
    if (switchVideoInputMenu_)
        for (QAction* entry : switchVideoInputMenu_->actions())
            entry->setChecked(entry->data().toLongLong() == tag);
    const QVariantMap record = cameraRecord(tag);
    // The record is passed along so that the test is made on the chosen camera, not on the first.
    // If access is refused, the previous camera stays closed and no new one starts.
    if (premissionGrantedToAccessVideo(record))
        initAVFirstController(record, std::int32_t(tag), std::int32_t(currentAVIndex));
}

void CameraSession::closeVideoDevice() {
    shutdownAV();
    microscope_ = false;
}

// ---- Freeze

void CameraSession::getFreezeImage() {
    // The main or full-screen window being key gives channel 1; otherwise channel 0 only clears
    // the frozen flag.
    freezeImageForChannel(host_.mainWindowIsKey() || host_.fullScreenWindowIsKey() ? 1 : 0);
}

void CameraSession::freezeImageForChannel(std::int32_t channel) {
    if (channel != 1) {
        state_.imageFrozen = false;
        return;
    }
    // Each call on channel 1 flips the state: the first freezes the image, the second removes the
    // still.
    if (!state_.imageFrozen) {
        state_.imageFrozen = true;
        if (avFirstController_)
            avFirstController_->freezeImage();
    } else {
        state_.imageFrozen = false;
        host_.removeFreezeImage();
    }
}

} // namespace kelvarion
