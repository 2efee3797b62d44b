/*
 * Builds the measurement routing and the calibration window and keeps them working on the same set
 * of windows. The router creates windows through the makeWindow function supplied here and
 * announces each opening and release, on which the window's colour receiver is added or removed.
 * Most public calls are passed straight to the router, while the key-window actions first ask it
 * which window is key.
 */
#include "app/measurement_window_list.h"

#include "app/color_receivers.h"

#include <QWidget>

namespace kelvarion {

MeasurementWindowList::MeasurementWindowList(MeasurementRouter::Services routing,
                                             MeasurementController::Services windows,
                                             CalibrationRouter::Services calibration)
    : windows_(std::move(windows)) {
    // router_ is still null when this function is built; it is read only when a window is made,
    // after the constructor has set it.
    routing.makeWindow = [this]() -> std::unique_ptr<RoutedMeasurementWindow> {
        auto window = std::make_unique<MeasurementController>(windows_);
        QObject::connect(window.get(), &MeasurementController::magnifyingGlassWindowRequested,
                         router_.get(), &MeasurementRouter::openMagnifyingGlassWindow);
        QObject::connect(window.get(), &MeasurementController::pendingQuitCancelled, router_.get(),
                         [this] {
                             // Looked up at the time of the signal, so a function set after the
                             // window was opened is still called.
                             if (quitCancelled_)
                                 quitCancelled_();
                         });
        return window;
    };
    // These copies must come before routing is moved into the router below.
    calibration.calibrationSettings = routing.calibrationSettings;
    calibration.settings = routing.settings;
    calibration.center = routing.center;
    // Builds a fresh list of borrowed pointers at each call; they are valid only until a window is
    // released.
    calibration.openedMeasurementWindows = [this] {
        std::vector<RoutedMeasurementWindow*> open;
        for (const auto& window : router_->windows())
            open.push_back(window.get());
        return open;
    };
    router_ = std::make_unique<MeasurementRouter>(std::move(routing));
    calibration_ = std::make_unique<CalibrationRouter>(std::move(calibration));
    router_->setCalibrationWindow(calibration_.get());

    QObject::connect(router_.get(), &MeasurementRouter::windowOpened, router_.get(),
                     [this](RoutedMeasurementWindow* window) {
                         // A window opened while no receivers are set gets no entry, and
                         // setColorReceivers() does not add it later.
                         if (!colorReceivers_)
                             return;
                         auto receiver =
                             std::make_unique<WindowColors>([window] { return window; });
                         colorReceivers_->addMeasurementWindow(receiver.get());
                         windowColors_[window] = std::move(receiver);
                     });
    QObject::connect(router_.get(), &MeasurementRouter::windowReleased, router_.get(),
                     [this](RoutedMeasurementWindow* window) {
                         const auto it = windowColors_.find(window);
                         if (it == windowColors_.end())
                             return;
                         // The receiver has to leave the list before the erase below destroys it,
                         // or the list would keep a dangling pointer.
                         if (colorReceivers_)
                             colorReceivers_->removeMeasurementWindow(it->second.get());
                         windowColors_.erase(it);
                     });
}

MeasurementWindowList::~MeasurementWindowList() {
    // The calibration window asks the routing's windows: it goes first.
    router_->setCalibrationWindow(nullptr);
    calibration_.reset();
}

// The old receivers must still be alive here, as every entry is taken out of them before the map
// is cleared. Windows already open do not join the new ones; pass null before the receivers are
// destroyed.
void MeasurementWindowList::setColorReceivers(ColorReceivers* receivers) {
    if (colorReceivers_)
        for (const auto& [window, receiver] : windowColors_)
            colorReceivers_->removeMeasurementWindow(receiver.get());
    windowColors_.clear();
    colorReceivers_ = receivers;
}

void MeasurementWindowList::openThisMeasurementImage(const QString& path) {
    router_->openThisMeasurementImage(path);
}

void MeasurementWindowList::updateMeasurementData(const QVariant& object) {
    router_->updateMeasurementData(object);
}

void MeasurementWindowList::openMeasurementTextComment(const QVariant& object) {
    router_->openMeasurementTextComment(object);
}

void MeasurementWindowList::measurementTextCommentTextFieldAction(const QVariant& object) {
    router_->measurementTextCommentTextFieldAction(object);
}

void MeasurementWindowList::calibrationAction(const QVariant& object) {
    calibration_->calibrationAction(object);
}

// If the router reports several key windows, the first counts; with none the result is null, and
// saving or sharing does nothing.
MeasurementController* MeasurementWindowList::keyWindow() const {
    const std::vector<RoutedMeasurementWindow*> key = router_->keyWindows();
    // Every window of the list is made by makeWindow.
    return key.empty() ? nullptr : static_cast<MeasurementController*>(key.front());
}

void MeasurementWindowList::saveKeyWindowAs() {
    if (MeasurementController* window = keyWindow())
        window->saveModifiedImage();
}

void MeasurementWindowList::shareKeyWindow() {
    if (MeasurementController* window = keyWindow())
        window->openShareImageWindow();
}

void MeasurementWindowList::setFontOfWindowsIn(QWidget* window, const QFont& font) {
    router_->setFontOfWindowsIn(window, font);
}

} // namespace kelvarion
