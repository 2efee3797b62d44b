#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QVariantList>

#include <optional>

class QObject;
class QWidget;

namespace kelvarion {

// A measurement window as the measurement routing sees it: what it is set up with when its
// picture opens, and what the routed notifications ask of it. MeasurementController implements
// it. Thread: main.
class RoutedMeasurementWindow {
public:
    virtual ~RoutedMeasurementWindow() = default;

    // The object its notifications carry; it is the window's controller, and deleting it deletes
    // the window.
    virtual QObject* notificationObject() = 0;
    // The file name (last path component) of its picture.
    virtual QString imageFilename() const = 0;
    virtual QWidget* window() const = 0;

    // Set-up, in the order of opening a picture.
    virtual void centerWindow() = 0;
    virtual void makeUIAdjustements(int productId) = 0;
    virtual void showWindow() = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual void setTextColor(const QColor& color) = 0;
    virtual void setTimeStampColor(const QColor& color) = 0;
    virtual void setDrawingToolsColor(const QColor& color) = 0;
    virtual void setMeasurementToolsColor(const QColor& color) = 0;
    virtual void setMeasurementTextColor(const QColor& color) = 0;
    virtual void setGridLineColor(const QColor& color) = 0;
    virtual void setTextLabelPosition(const QPointF& offset) = 0;
    virtual void setTextLabelSecondPosition(const QPointF& offset) = 0;
    virtual void setTextCommentPosition(const QPointF& offset) = 0;
    virtual void openThisImageFile(const QString& path) = 0;
    virtual void setDigitalZoom(float zoom) = 0;
    virtual void setMagnification(float magnification) = 0;
    virtual void setAdjustedMagnification(float magnification, bool updateCalibration) = 0;
    virtual void setTextComment(const std::optional<QString>& comment) = 0;
    virtual void setProuctID(int productId) = 0;
    virtual void createTextCommentController() = 0;
    // The application's own list, kept by reference; null for none.
    virtual void setCalibrationSettings(const QVariantList* settings) = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void removeLoadingIndicatorAfterDelay() = 0;
    virtual void focusMeasurementView() = 0;

    // Routed notifications and application actions.
    virtual bool isTextCommentsWindowVisible() const = 0;
    virtual void openTextCommentsWindow() = 0;
    virtual void addTextCommentTextField() = 0;
    virtual void removeTextCommentTextField() = 0;
    virtual void setCalibratingDistance(bool calibrating) = 0;
    virtual bool measurementViewIsFullScreen() const = 0;
    virtual void toggleMeasurementFullScreen() = 0;
    // Asks the window to close, as its close button does.
    virtual void performClose() = 0;
    virtual void setFontAttributes(const QFont& font) = 0;
    virtual void updateDisplayedColors() = 0;
    // Page Setup and Print while this window is key.
    virtual void runPageLayoutForImage() = 0;
    virtual void printImage() = 0;
};

} // namespace kelvarion
