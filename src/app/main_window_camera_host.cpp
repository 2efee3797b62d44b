/*
 * Connects camera set-up to the main window: it builds the capture controllers that set-up drives,
 * answers its questions about menu, key windows and remembered magnification, and turns its
 * signals into changes on screen. connectTo() subscribes one handler per signal, and a handler
 * looks up the window or the live view's handler when the signal arrives, not when it is
 * connected. Both are guarded pointers that become null when their object is destroyed, so they
 * are tested before use. The capture system and the settings are plain pointers, which whoever
 * sets them has to keep valid or replace.
 */
#include "app/main_window_camera_host.h"

#include "app/camera_set_up_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/native_resolution_warning.h"
#include "capture/kelvarion_av_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "measurement/live_magnification_level.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"

#include <QLabel>
#include <QPushButton>

namespace kelvarion {

namespace {

// KelvarionAVController as camera set-up drives it.
class AVControllerAdapter final : public SetUpCaptureController {
public:
    // The adapter becomes the sole owner of the controller but only watches the view, which may be
    // null from the start.
    AVControllerAdapter(std::unique_ptr<KelvarionAVController> controller, KelvarionDrawView* view)
        : controller_(std::move(controller))
        , view_(view) {}

    // Hands over the view as it is at the time of the call, which is null if the view has been
    // destroyed since the adapter was made.
    void setMicroscopeView() override { controller_->setMicroscopeView(view_); }
    std::optional<std::vector<VideoFormat>> getVideoFormats() const override {
        return controller_->getVideoFormats();
    }
    std::optional<VideoFormat> getCurrentFormat() const override {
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
    // The pointer is only lent: it dangles once the adapter is gone, so callers must not delete it
    // or keep it longer.
    KelvarionAVController* avController() const override { return controller_.get(); }

private:
    std::unique_ptr<KelvarionAVController> controller_;
    // Guarded because the adapter does not own the view and may outlive it.
    QPointer<KelvarionDrawView> view_;
};

} // namespace

MainWindowCameraHost::MainWindowCameraHost(KelvarionMainWindow* window,
                                           CaptureSystem* captureSystem,
                                           LiveViewWindowHandler* windowHandler)
    : window_(window)
    , captureSystem_(captureSystem)
    , windowHandler_(windowHandler) {
}

MainWindowCameraHost::~MainWindowCameraHost() = default;

// The connected handlers read window_ at each signal, so a new window is followed without
// connecting again. What was already shown in the old window is not repeated in the new one.
void MainWindowCameraHost::setWindow(KelvarionMainWindow* window) {
    window_ = window;
}

void MainWindowCameraHost::setWindowHandler(LiveViewWindowHandler* handler) {
    windowHandler_ = handler;
}

// Returns null both without a capture system and when the record leads to no video device, so the
// caller has a single failure to test for.
std::unique_ptr<SetUpCaptureController>
MainWindowCameraHost::makeAVController(const QVariantMap& record, qint64 currentAVIndex) {
    if (!captureSystem_)
        return nullptr;
    auto controller =
        std::make_unique<KelvarionAVController>(record, currentAVIndex, *captureSystem_);
    // The new controller is destroyed on this return, so set-up never receives one without a
    // selected device.
    if (!controller->selectedVideoDevice())
        return nullptr;
    // The live view is fixed here: a window given later through setWindow() does not reach an
    // adapter that already exists.
    return std::make_unique<AVControllerAdapter>(std::move(controller),
                                                 window_ ? window_->microscopeDrawView() : nullptr);
}

// Call it once for each set-up. The slots are lambdas, which Qt cannot recognise as duplicates, so
// a second call would run every handler twice per signal, warnings included.
void MainWindowCameraHost::connectTo(CameraSetUpController& setUp) {
    QObject* context = &connections_;
    // The live view and its window handling.
    QObject::connect(&setUp, &CameraSetUpController::statusChanged, context, [this](int code) {
        if (window_)
            window_->microscopeDrawView()->setMicroscopeStatusMessage(code);
    });
    QObject::connect(&setUp, &CameraSetUpController::videoDrawingChanged, context,
                     [this](bool draw) {
                         if (window_)
                             window_->microscopeDrawView()->setDrawMicroscopeVideoImage(draw);
                     });
    // The live view's initWithMicroscopeNativeSize:; the zoom follows with the native size.
    QObject::connect(&setUp, &CameraSetUpController::nativeSizeKnown, context,
                     [this](const QSize& size) {
                         if (window_)
                             window_->microscopeDrawView()->initWithMicroscopeNativeSize(size);
                         // Tested apart from the window, so the handler still learns the size
                         // while no window is set.
                         if (windowHandler_)
                             windowHandler_->setNativeMicroscopeResolution(size);
                     });
    // Unlike nativeSizeKnown, this reaches only the window handling; the live view is not
    // initialised again.
    QObject::connect(&setUp, &CameraSetUpController::nativeResolutionChanged, context,
                     [this](const QSize& size) {
                         if (windowHandler_)
                             windowHandler_->setNativeMicroscopeResolution(size);
                     });
    QObject::connect(&setUp, &CameraSetUpController::videoChannelChanged, context,
                     [this](int channel) {
                         if (window_)
                             window_->microscopeDrawView()->setVideoChannelNumber(channel);
                     });
    // A null QImage replaces the frozen picture in the view.
    QObject::connect(&setUp, &CameraSetUpController::frozenImageReleased, context, [this] {
        if (window_)
            window_->microscopeDrawView()->setFreezeImage(QImage());
    });
    QObject::connect(&setUp, &CameraSetUpController::liveTimeStampRestoreDue, context, [this] {
        if (windowHandler_)
            windowHandler_->applyActivateTimestampPreference();
    });
    // The window handling has precedence. The view is switched off directly only when there is no
    // handler, so exactly one of the two paths runs.
    QObject::connect(&setUp, &CameraSetUpController::liveTimeStampRemoved, context, [this] {
        if (windowHandler_)
            windowHandler_->removeLiveTimeStamp();
        else if (window_)
            window_->microscopeDrawView()->toggleLiveTimestamp(false);
    });

    // The main window.
    QObject::connect(&setUp, &CameraSetUpController::statusLineChanged, context,
                     [this](const QString& text) {
                         if (window_)
                             window_->statusMessageText()->setText(text);
                     });
    QObject::connect(&setUp, &CameraSetUpController::resolutionTextChanged, context,
                     [this](const QString& text) {
                         if (window_)
                             window_->qtActualImageResolutionText()->setText(text);
                     });
    QObject::connect(&setUp, &CameraSetUpController::cameraNameChanged, context,
                     [this](const QString& name) {
                         if (window_)
                             window_->qtVideoDriverName()->setText(name);
                     });
    QObject::connect(&setUp, &CameraSetUpController::lightingButtonEnabledChanged, context,
                     [this](bool enabled) {
                         if (window_)
                             window_->toggleLEDButton()->setEnabled(enabled);
                     });
    // This only enables the three buttons; no handler connected here disables them again.
    QObject::connect(&setUp, &CameraSetUpController::captureButtonsEnabled, context, [this] {
        if (!window_)
            return;
        window_->snapshotButton()->setEnabled(true);
        window_->captureRealTimeVideoButton()->setEnabled(true);
        window_->captureTimeLapseButton()->setEnabled(true);
    });
    // The text is a strings-table key, which showWarningAlert() translates.
    QObject::connect(&setUp, &CameraSetUpController::noCaptureDevice, context,
                     [this] { showWarningAlert(QStringLiteral("No Orva-Kest device connected")); });
    QObject::connect(&setUp, &CameraSetUpController::maxResolutionCheckDue, context,
                     [this](int productID, const QSize& nativeSize) {
                         checkForFirstVideoMaxResolution(productID, nativeSize);
                     });
    QObject::connect(&setUp, &CameraSetUpController::videoRatioChanged, context,
                     [this] { resizeMainWindowToVideoRatio(); });
}

// Silent in two cases: the warnings are switched off, or nativeResolutionWarning() returns no text
// for this product and size. A returned text is used as a strings-table key like any other
// warning.
void MainWindowCameraHost::checkForFirstVideoMaxResolution(int productID, const QSize& nativeSize) {
    if (!processState().nativeResolutionWarningEnabled)
        return;
    if (const std::optional<QString> warning = nativeResolutionWarning(productID, nativeSize))
        showWarningAlert(*warning);
}

// Without a main window there is nothing to attach the sheet to, and the warning is dropped rather
// than kept for later.
void MainWindowCameraHost::showWarningAlert(const QString& informativeKey) {
    if (window_)
        showWarningSheet(window_, localizedString(QStringLiteral("Warning")),
                         localizedString(informativeKey), {localizedString(QStringLiteral("OK"))});
}

// The window's size plus one point each way, through windowWillResize:toSize:, at its current
// origin.
void MainWindowCameraHost::resizeMainWindowToVideoRatio() {
    // Both are needed: the window supplies the current size and takes the new one, while the
    // handler decides what that is.
    if (!window_ || !windowHandler_)
        return;
    // A size of 800 by 600 is proposed as 801 by 601. The window then gets whatever size the
    // handler answers, not the proposal itself.
    const QSize proposed = window_->delegateSize() + QSize(1, 1);
    window_->resizeToDelegateSize(windowHandler_->windowWillResize(proposed));
}

// Null while there is no window, so callers must test the result.
QMenu* MainWindowCameraHost::cameraMenu() {
    return window_ ? window_->controlResolutionMenu() : nullptr;
}

// This and fullScreenWindowIsKey() can both be false, for instance while another application is
// active.
bool MainWindowCameraHost::mainWindowIsKey() const {
    return window_ && window_->isActiveWindow();
}

// The kelvarion:: prefix is required: without it, name lookup stops at this member, which has the
// same name but takes no settings. Without settings the answer is 0.0, the same as for a camera
// with no remembered magnification.
float MainWindowCameraHost::getDefaultMagnificationLevelForPID(int pid) {
    return settings_ ? kelvarion::getDefaultMagnificationLevelForPID(*settings_, pid) : 0.0f;
}

// The order matters, as each test guards the next: handler present, view in full screen,
// full-screen window present, and only then whether that window is active.
bool MainWindowCameraHost::fullScreenWindowIsKey() const {
    return windowHandler_ && windowHandler_->microscopeViewIsFullScreen() &&
           windowHandler_->fullScreenWindow() &&
           windowHandler_->fullScreenWindow()->isActiveWindow();
}

} // namespace kelvarion
