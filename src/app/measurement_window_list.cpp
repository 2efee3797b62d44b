#include "app/measurement_window_list.h"

namespace kelvarion {

MeasurementWindowList::MeasurementWindowList(MeasurementRouter::Services routing,
                                             MeasurementController::Services windows)
    : windows_(std::move(windows)) {
    routing.makeWindow = [this]() -> std::unique_ptr<RoutedMeasurementWindow> {
        auto window = std::make_unique<MeasurementController>(windows_);
        QObject::connect(window.get(), &MeasurementController::magnifyingGlassWindowRequested,
                         router_.get(), &MeasurementRouter::openMagnifyingGlassWindow);
        QObject::connect(window.get(), &MeasurementController::pendingQuitCancelled, router_.get(),
                         [this] {
                             if (quitCancelled_)
                                 quitCancelled_();
                         });
        return window;
    };
    router_ = std::make_unique<MeasurementRouter>(std::move(routing));
}

MeasurementWindowList::~MeasurementWindowList() = default;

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

void MeasurementWindowList::setFontOfWindowsIn(QWidget* window, const QFont& font) {
    router_->setFontOfWindowsIn(window, font);
}

} // namespace kelvarion
