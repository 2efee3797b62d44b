#include "app/main_window_camera_host.h"

#include "app/kelvarion_main_window.h"
#include "capture/kelvarion_av_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "platform/strings_table.h"
#include "snapshot/shutter_sound.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

namespace {

// KelvarionAVController as camera set-up drives it.
class AVControllerAdapter final : public SessionVideoController {
public:
    AVControllerAdapter(std::unique_ptr<KelvarionAVController> controller, KelvarionDrawView* view)
        : controller_(std::move(controller))
        , view_(view) {}

    void setMicroscopeView() override { controller_->setMicroscopeView(view_); }
    std::optional<QVariantList> getVideoFormats() const override {
        return controller_->getVideoFormats();
    }
    std::optional<QVariantMap> getCurrentFormat() const override {
        return controller_->getCurrentFormat();
    }
    void changeVideoFormat(qint64 formatIndex) override {
        controller_->changeVideoFormat(formatIndex);
    }
    qint64 currentVideoDeviceIndex() const override {
        return controller_->currentVideoDeviceIndex();
    }
    void closeVideoDevice() override { controller_->closeVideoDevice(); }
    void freezeImage() override { controller_->freezeImage(); }
    void setDrawLiveTimeStamp(bool draw) override { controller_->setDrawLiveTimeStamp(draw); }
    void captureImage() override { controller_->captureImage(); }
    KelvarionAVController* avController() const override { return controller_.get(); }

private:
    std::unique_ptr<KelvarionAVController> controller_;
    QPointer<KelvarionDrawView> view_;
};

template <class F, class... Args>
void callHook(const F& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

MainWindowCameraHost::MainWindowCameraHost(KelvarionMainWindow* window,
                                           CaptureSystem* captureSystem,
                                           LiveViewWindowHandler* windowHandler)
    : window_(window)
    , captureSystem_(captureSystem)
    , windowHandler_(windowHandler) {
}

MainWindowCameraHost::~MainWindowCameraHost() = default;

void MainWindowCameraHost::setWindow(KelvarionMainWindow* window) {
    window_ = window;
}

void MainWindowCameraHost::setWindowHandler(LiveViewWindowHandler* handler) {
    windowHandler_ = handler;
}

std::unique_ptr<SessionVideoController>
MainWindowCameraHost::makeAVController(const QVariantMap& record, qint64 currentAVIndex) {
    if (!captureSystem_)
        return nullptr;
    auto controller =
        std::make_unique<KelvarionAVController>(record, currentAVIndex, *captureSystem_);
    if (!controller->selectedVideoDevice())
        return nullptr;
    return std::make_unique<AVControllerAdapter>(std::move(controller),
                                                 window_ ? window_->microscopeDrawView() : nullptr);
}

void MainWindowCameraHost::setMicroscopeStatusMessage(int code) {
    if (window_)
        window_->microscopeDrawView()->setMicroscopeStatusMessage(code);
    callHook(hooks_.statusChanged, code);
}

void MainWindowCameraHost::setDrawMicroscopeVideoImage(bool draw) {
    if (window_)
        window_->microscopeDrawView()->setDrawMicroscopeVideoImage(draw);
}

void MainWindowCameraHost::initWithMicroscopeNativeSize(const QSize& size) {
    if (window_)
        window_->microscopeDrawView()->initWithMicroscopeNativeSize(size);
    setZoomImageSize(size);
}

void MainWindowCameraHost::setZoomImageSize(const QSize& size) {
    if (windowHandler_)
        windowHandler_->setNativeMicroscopeResolution(size);
}

void MainWindowCameraHost::setVideoChannelNumber(int channel) {
    if (window_)
        window_->microscopeDrawView()->setVideoChannelNumber(channel);
}

void MainWindowCameraHost::removeFreezeImage() {
    if (window_)
        window_->microscopeDrawView()->setFreezeImage(QImage());
}

void MainWindowCameraHost::toggleLiveTimeStampAtSetUp() {
    if (windowHandler_)
        windowHandler_->applyActivateTimestampPreference();
}

void MainWindowCameraHost::removeLiveTimeStamp() {
    if (windowHandler_)
        windowHandler_->removeLiveTimeStamp();
    else if (window_)
        window_->microscopeDrawView()->toggleLiveTimestamp(false);
}

QMenu* MainWindowCameraHost::cameraMenu() {
    return window_ ? window_->controlResolutionMenu() : nullptr;
}

void MainWindowCameraHost::setStatusLineText(const QString& text) {
    if (window_)
        window_->statusMessageText()->setText(text);
}

void MainWindowCameraHost::setActualImageResolutionText(const QString& text) {
    if (window_)
        window_->qtActualImageResolutionText()->setText(text);
}

void MainWindowCameraHost::setCameraDisplayName(const QString& name) {
    if (window_)
        window_->qtVideoDriverName()->setText(name);
}

void MainWindowCameraHost::setLightingButtonEnabled(bool enabled) {
    if (window_)
        window_->toggleLEDButton()->setEnabled(enabled);
}

void MainWindowCameraHost::enableCaptureButtons() {
    if (!window_)
        return;
    window_->snapshotButton()->setEnabled(true);
    window_->captureRealTimeVideoButton()->setEnabled(true);
    window_->captureTimeLapseButton()->setEnabled(true);
}

void MainWindowCameraHost::showNoDeviceConnectedAlert() {
    if (!window_)
        return;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("Warning")),
                        localizedString(QStringLiteral("Warning")), QMessageBox::NoButton, window_);
    alert->setInformativeText(localizedString(QStringLiteral("No Orva-Kest device connected")));
    alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void MainWindowCameraHost::resizeMainWindowToVideoRatio() {
    if (!window_ || !windowHandler_)
        return;
    const QSize proposed = window_->delegateSize() + QSize(1, 1);
    window_->resizeToDelegateSize(windowHandler_->windowWillResize(proposed));
}

bool MainWindowCameraHost::mainWindowIsKey() const {
    return window_ && window_->isActiveWindow();
}

bool MainWindowCameraHost::fullScreenWindowIsKey() const {
    return windowHandler_ && windowHandler_->microscopeViewIsFullScreen() &&
           windowHandler_->fullScreenWindow() &&
           windowHandler_->fullScreenWindow()->isActiveWindow();
}

void MainWindowCameraHost::loadShutterSound() {
    if (shutterSound_)
        return;
    shutterSound_ = std::make_unique<BundleShutterSound>();
    callHook(hooks_.shutterSoundLoaded, shutterSound_.get());
}

float MainWindowCameraHost::getDefaultMagnificationLevelForPID(int pid) {
    return hooks_.getDefaultMagnificationLevelForPID
               ? hooks_.getDefaultMagnificationLevelForPID(pid)
               : 0.0f;
}

void MainWindowCameraHost::addSnapKeyMenuOptions() {
    callHook(hooks_.addSnapKeyMenuOptions);
}

void MainWindowCameraHost::checkForFirstVideoMaxResolution(int pid, const QSize& nativeSize) {
    callHook(hooks_.checkForFirstVideoMaxResolution, pid, nativeSize);
}

void MainWindowCameraHost::openColorAdjustmentWindow() {
    callHook(hooks_.openColorAdjustmentWindow);
}

void MainWindowCameraHost::turnFirstDeviceLEDOn() {
    callHook(hooks_.turnFirstDeviceLEDOn);
}

void MainWindowCameraHost::snapKeySwitchTimer() {
    callHook(hooks_.snapKeySwitchTimer);
}

void MainWindowCameraHost::toggleFirstDeviceLED() {
    callHook(hooks_.toggleFirstDeviceLED);
}

void MainWindowCameraHost::releaseLightingWindow() {
    callHook(hooks_.releaseLightingWindow);
}

void MainWindowCameraHost::setWhichMicroscopeConnected(bool connected) {
    callHook(hooks_.setWhichMicroscopeConnected, connected);
}

} // namespace kelvarion
