#pragma once

#include "app/measurement_color_receiver.h"
#include "app/measurement_windows.h"
#include "measurement/calibration_router.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_router.h"

#include <functional>
#include <map>
#include <memory>

namespace kelvarion {

class ColorReceivers;

// The application's measurement windows: the measurement routing over real measurement windows,
// each made with the same services and asking for the magnifier window through the routing, and
// the calibration window over them. Windows join the colour receivers given while they are open.
// Thread: main.
class MeasurementWindowList final : public MeasurementWindows {
public:
    // The calibration's list, settings and centre are the routing's.
    MeasurementWindowList(MeasurementRouter::Services routing,
                          MeasurementController::Services windows,
                          CalibrationRouter::Services calibration = {});
    ~MeasurementWindowList() override;

    MeasurementRouter& router() { return *router_; }
    CalibrationRouter& calibration() { return *calibration_; }
    // What windows opened from now on ask before closing with unsaved changes, and their comment
    // overlay.
    void setUnsavedChangesQuestion(UnsavedChangesQuestion* question) {
        windows_.unsavedChanges = question;
    }
    void setCommentOverlayFactory(CommentOverlayFactory factory) {
        windows_.commentOverlay = std::move(factory);
    }
    // What windows opened from now on save under a new name with.
    void setMeasuredPictureSaving(MeasuredPictureSaving* saving) {
        windows_.pictureSaving = saving;
    }
    // What a window that keeps unsaved changes calls to cancel the pending quit.
    void setQuitCancelled(std::function<void()> cancelled) {
        quitCancelled_ = std::move(cancelled);
    }
    // Saved colours reach every window opened from now on until it is released; the windows of
    // the receivers given before leave them.
    void setColorReceivers(ColorReceivers* receivers);

    std::size_t count() const override { return router_->count(); }
    void performCloseAll() override { router_->performCloseAll(); }
    void release(const QVariant& window) override { router_->releaseMeasurementWindow(window); }
    void openThisMeasurementImage(const QString& path) override;
    void updateMeasurementData(const QVariant& object) override;
    void releaseThisWindow(const QString& tag) override { router_->releaseThisWindow(tag); }
    void openMeasurementTextComment(const QVariant& object) override;
    void measurementTextCommentTextFieldAction(const QVariant& object) override;
    void calibrationAction(const QVariant& object) override;
    void openMagnifyingGlassWindow() override { router_->openMagnifyingGlassWindow(); }
    bool leaveFullScreen() override { return router_->leaveFullScreen(); }
    void setFontOfWindowsIn(QWidget* window, const QFont& font) override;
    void runPageLayoutForKeyWindow() override { router_->runPageLayoutForKeyWindow(); }
    void printKeyWindow() override { router_->printKeyWindow(); }
    bool hasKeyWindow() const override { return keyWindow() != nullptr; }
    void saveKeyWindowAs() override;
    void shareKeyWindow() override;
    // The open window that is key, if any.
    MeasurementController* keyWindow() const;

private:
    using WindowColors = MeasurementColorReceiver<RoutedMeasurementWindow>;

    MeasurementController::Services windows_;
    std::function<void()> quitCancelled_;
    std::unique_ptr<MeasurementRouter> router_;
    std::unique_ptr<CalibrationRouter> calibration_;
    ColorReceivers* colorReceivers_ = nullptr;
    std::map<RoutedMeasurementWindow*, std::unique_ptr<WindowColors>> windowColors_;
};

} // namespace kelvarion
