/*
 * Owns the one overlay controller and stands between it and the application. The first permitted
 * opening creates the controller and fills it from the process state and the service callbacks;
 * later openings reuse it with its drawings and just place it again. Until then the forwarding
 * calls do nothing and measurementImage() returns no value. Replacing the main window or the live
 * view destroys the controller, and the next opening starts afresh.
 */
#include "measurement/live_overlay_router.h"

#include "measurement/kelvaron_overlay_window.h"
#include "measurement/live_measurement_controller.h"
#include "measurement/measurement_view.h"
#include "platform/archive_codec.h"
#include "platform/process_state.h"

#include <QWidget>

namespace kelvarion {

namespace {

// QColor takes float components here, and an alpha outside 0 to 1 would give an invalid colour.
QColor toColor(const RgbaColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// Given to the controller as its device number and used to filter readings, so both uses must
// agree.
constexpr std::int32_t kFirstDevice = 1;

} // namespace

// The scheduler, notification centre and calibration list are borrowed and must outlive the
// overlay. Callbacks may be empty, as each use has a fallback.
LiveOverlayRouter::LiveOverlayRouter(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {
}

LiveOverlayRouter::~LiveOverlayRouter() = default;

// The comparison has to come before the assignments. Passing the same pair again keeps the
// overlay.
void LiveOverlayRouter::setMainWindow(QWidget* mainWindow, QWidget* liveView) {
    if (controller_ && (mainWindow != mainWindow_ || liveView != liveView_))
        controller_.reset();
    mainWindow_ = mainWindow;
    liveView_ = liveView;
}

QRect LiveOverlayRouter::mainWindowFrame() const {
    return mainWindow_ ? mainWindow_->frameGeometry() : QRect();
}

// Relative to the view's parent. A view that is gone gives an empty rectangle, for which
// liveOverlayPlacement() keeps its factors at 1.
QRect LiveOverlayRouter::liveViewFrame() const {
    return liveView_ ? liveView_->geometry() : QRect();
}

void LiveOverlayRouter::openLiveMeasurementControls() {
    const bool mainIsKey = services_.mainWindowIsKey
                               ? services_.mainWindowIsKey()
                               : (mainWindow_ && mainWindow_->isActiveWindow());
    // The overlay counts too, so the action still works while the user is drawing on it.
    if (!mainIsKey && !overlayWindowIsKey())
        return;
    if (!controller_) {
        if (!mainWindow_ || !liveView_)
            return;
        LiveMeasurementController::Services services{services_.scheduler, services_.center};
        const QSizeF resolution =
            services_.liveResolution ? services_.liveResolution() : QSizeF(640, 480);
        controller_ = std::make_unique<LiveMeasurementController>(
            mainWindow_, liveView_, mainWindowFrame(), liveViewFrame(), resolution, kFirstDevice,
            services);
        LiveMeasurementController& c = *controller_;
        const ProcessState& state = processState();
        c.setFontName(state.fontNameSetting.get());
        c.setTextColor(toColor(state.textLabelColor.get()));
        c.setTimeStampColor(toColor(state.timeStampColor.get()));
        c.setDrawingToolsColor(toColor(state.drawingToolsColor.get()));
        c.setMeasurementToolsColor(toColor(state.measurementToolsColor.get()));
        c.setMeasurementTextColor(toColor(state.measurementTextColor.get()));
        c.setGridLineColor(toColor(state.gridLineColor.get()));
        c.setDigitalZoom(services_.digitalZoom ? services_.digitalZoom() : 1.0f);
        // Read once, so the plain and the adjusted magnification start from the same value.
        const float live = services_.liveMagnification ? services_.liveMagnification() : 0.0f;
        c.setMagnification(live);
        c.setAdjustedMagnification(live, false);
        // Without a callback the ID is 0, for which liveOverlayControlsFor() answers None.
        const std::int32_t productId = services_.cameraProductId ? services_.cameraProductId() : 0;
        c.setProuctID(productId);
        c.setCalibrationSettings(services_.calibrationSettings);
        c.makeUIAdjustements(productId);
        // Sent once per controller, after its values are set and before the sheet opens, so
        // receivers can connect in time.
        emit liveMeasurementControllerCreated(&c);
    }
    // Done at each opening, because the window may have moved or changed size since the last one.
    controller_->updateMainWindowRect(mainWindowFrame(), liveViewFrame());
    controller_->openLiveMeasurementControls(mainWindow_);
}

// A reading that comes before the first opening can be dropped, since opening asks for the live
// magnification itself.
void LiveOverlayRouter::updateLiveMeasurementMagnificationLevel(std::int32_t device) {
    if (device != kFirstDevice || !controller_)
        return;
    controller_->takeMagnificationReading(
        services_.liveMagnification ? services_.liveMagnification() : 0.0f);
}

void LiveOverlayRouter::updateMainWindowRect(const QRect& mainWindowFrame,
                                             const QRect& liveViewFrame) {
    if (controller_)
        controller_->updateMainWindowRect(mainWindowFrame, liveViewFrame);
}

void LiveOverlayRouter::setDigitalZoom(float zoom) {
    if (controller_)
        controller_->setDigitalZoom(zoom);
}

void LiveOverlayRouter::setFontAttributes(const QFont& font) {
    if (controller_)
        controller_->setFontAttributes(font);
}

bool LiveOverlayRouter::overlayWindowIsKey() const {
    return controller_ && controller_->overlayWindow() && controller_->overlayWindow()->isKey();
}

// The overlay is a child of the live view, so its window() is the window that contains that view
// and a match there proves little. The focus widget decides: Qt remembers it per window, even
// while the window is inactive.
bool LiveOverlayRouter::isLiveOverlayWindow(QWidget* window) const {
    if (!controller_ || !window)
        return false;
    KelvaronOverlayWindow* overlay = controller_->overlayWindow();
    return overlay && overlay->isVisible() && overlay->window() == window &&
           window->focusWidget() == controller_->measurementView();
}

// An empty optional means no overlay was made; an overlay without drawings still gives a
// transparent picture.
std::optional<QImage> LiveOverlayRouter::measurementImage() {
    if (!controller_)
        return std::nullopt;
    return controller_->measurementImage();
}

// ---- Window tags

void LiveOverlayRouter::attachToMainWindow() {
    // The overlay window goes with the live view and can be gone while the controller remains,
    // hence both tests.
    if (controller_ && controller_->overlayWindow())
        controller_->overlayWindow()->attach();
}

void LiveOverlayRouter::detachFromMainWindow() {
    if (controller_ && controller_->overlayWindow())
        controller_->overlayWindow()->detach();
    // Happens even without an overlay. raise() changes just the stacking; activateWindow() asks
    // for the keyboard.
    if (mainWindow_) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void LiveOverlayRouter::refreshLayout() {
    if (!controller_)
        return;
    // A frame one point smaller first, so the true one is a change and lays the overlay out.
    const QRect main = mainWindowFrame();
    const QRect view = liveViewFrame();
    // The origins stay and the right and bottom edges move in: a 640 by 480 view is passed as 639
    // by 479, then at its true size.
    controller_->updateMainWindowRect(main.adjusted(0, 0, -1, -1), view.adjusted(0, 0, -1, -1));
    controller_->updateMainWindowRect(main, view);
}

} // namespace kelvarion
