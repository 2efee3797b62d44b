#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

class QWidget;

namespace kelvarion {

class KelvaronOverlayWindow;
class LiveMeasurementWindow;
class MeasurementView;
class NotificationCenter;
class Scheduler;

// The live measurement overlay: its controls, run as a window-modal sheet on the main window, and
// its drawing surface, a MeasurementView in live mode laid exactly over the live view (a child of
// it, KelvaronOverlayWindow) on a transparent canvas of the live video's size. Tools, the grid and
// the scale bar need a typed magnification above 1.0. Closing the controls tells the application
// whether the overlay is to be shown ("liveOverlayMeasurement-open_%d"), laid out again
// ("-refresh_%d") or removed ("-closed_%d") on "Release This Window Notification"; the typed
// magnification goes out as "UpdateLiveMagnificationLevel", the units as "UpdateCalibrationUnits".
// It lives until the application quits. Thread: main.
class LiveMeasurementController : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Its modal session runs while the controls are up; the view's own timers use it too.
        Scheduler* scheduler = nullptr;
        NotificationCenter* center = nullptr;
    };

    // initWithMainWindowRect:kelvaronDrawViewRect:liveResolution:windowDeviceNumber: the controls
    // are a sheet of the main window, the surface a child of the live view.
    LiveMeasurementController(QWidget* mainWindow, QWidget* liveView, const QRect& mainWindowFrame,
                              const QRect& liveViewFrame, const QSizeF& liveResolution,
                              std::int32_t windowDeviceNumber, Services services);
    ~LiveMeasurementController() override;

    KelvaronOverlayWindow* overlayWindow() const;
    LiveMeasurementWindow* controlsWindow() const;
    MeasurementView* measurementView() const;
    // The burned-in copy of the overlay: a transparent picture of the live video's size with what
    // is drawn on it.
    QImage measurementImage();
    bool calibrationCurrentlySelected() const { return calibrationCurrentlySelected_; }
    float calibrationSettingAdjustedMagnification() const {
        return calibrationSettingAdjustedMagnification_;
    }
    QRect overlyWindowRect() const { return overlyWindowRect_; }
    QSizeF liveResolution() const { return {currentImageWidth_, currentImageHeight_}; }
    float currentMagnificationLevel() const { return currentMagnificationLevel_; }
    float currentDigitalZoom() const { return currentDigitalZoom_; }
    float gridLinePitch() const { return gridLinePitch_; }
    std::int32_t windowDeviceNumber() const { return windowDeviceNumber_; }
    bool overlayShown() const { return overlayShown_; }

    // Placement: the surface covers the live view's frame, paths scaled to the live video.
    void updateMainWindowRect(const QRect& mainWindowFrame, const QRect& liveViewFrame);
    // Begins the controls as a sheet on the window (parentMeasurementWindow).
    void openLiveMeasurementControls(QWidget* parent);
    void closeLiveMeasurementControls();
    // The controls the camera keeps, the line width shown and the text font.
    void makeUIAdjustements(std::int32_t productId);

    // Set by the application.
    void setDigitalZoom(float zoom);
    void setMagnification(float magnification);
    void setAdjustedMagnification(float magnification, bool updateCalibration);
    // The application's list itself; only its titles at this call reach the popup.
    void setCalibrationSettings(const QVariantList* calibrations);
    void setProuctID(std::int32_t productId);
    void setFontName(const QString& name) { currentFontName_ = name; }
    void setFontAttributes(const QFont& font);
    int getCurrentFontSize() const;
    void setTextColor(const QColor& color);
    void setTimeStampColor(const QColor& color);
    void setDrawingToolsColor(const QColor& color);
    void setMeasurementToolsColor(const QColor& color);
    void setMeasurementTextColor(const QColor& color);
    void setGridLineColor(const QColor& color);
    void updateDisplayedColors();
    // A camera reading: the magnification, calibrated when a calibration is chosen. Nothing is
    // posted, so readings never change the remembered magnification.
    void takeMagnificationReading(float magnification);

    // Actions of the controls.
    void disableTools();
    void setDrawingMode(int mode);
    void setMeasurementMode(int mode);
    void setLineWidth(int width);
    void setDrawingLineWidth(float width);
    void setMeasurementLineWidth(float width);
    void addMeasurementScale(bool on);
    void updateMagnificationLevel();
    void selectCalibrationSetting();
    void toggleGridLines(bool on);
    void setGridLineStyle();
    void setGridLinePitchManually();
    void setGridLinePitchIncrementally();
    void setGridLinePitchStepper(int unitsCode);
    void setUnitsOfMeasurement();
    void clearPreviousDrawingPath();
    void clearAllDrawingPaths();
    void clearPreviousMeasurement();
    void clearAllMeasurements();
    void openMeasurementHelp();

    // The alert the controls show, if any (tests answer it).
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_ : nullptr; }

private:
    void connectControls();
    void followLiveView();
    void applySelectedTool();
    void selectToolsItem(int index);
    void selectCalibrationItem(int index);
    void applyNoCalibration();
    bool magnificationGatePasses();
    void applyChangedMagnificationEntry();
    void showAlert(const QString& informative);
    void setGridControlsEnabled(bool enabled);
    void markForAdding();
    void markForRemoval();
    void postWindowTag(const char* format);
    void postMeasurementData(const QVariantMap& data);

    Services services_;
    std::unique_ptr<Scheduler> ownScheduler_;
    NotificationCenter* center_;
    QPointer<QWidget> liveView_;
    QPointer<QWidget> parentMeasurementWindow_;
    QPointer<KelvaronOverlayWindow> overlayWindow_;
    QPointer<LiveMeasurementWindow> controlsWindow_;
    // Inside the surface, which goes with the live view.
    QPointer<MeasurementView> measurementView_;
    QPointer<QMessageBox> alert_;
    bool modalSessionWas_ = false;

    const QVariantList* calibrationSettings_ = nullptr;
    QImage measurementImage_;
    QString currentFontName_;
    float currentImageWidth_ = 0;
    float currentImageHeight_ = 0;
    float currentMagnificationLevel_ = 1.0f;
    float currentDigitalZoom_ = 1.0f;
    float calibrationSettingAdjustedMagnification_ = 0;
    bool calibrationCurrentlySelected_ = false;
    std::int32_t windowDeviceNumber_ = 1;
    QRect overlyWindowRect_;
    QRect liveViewFrame_;

    float gridLinePitch_ = 1.0f;
    int gridLinePitchUnit_ = 0;
    bool gridLinesEnabled_ = false;
    bool drawingModeEnabled_ = false;
    bool measurementModeEnabled_ = false;
    bool addOverlayWindow_ = false;
    bool alreadyAddedOverlayWindow_ = false;
    bool removeOverlayWindow_ = false;
    bool addMeasurementScale_ = false;
    // The application counts the overlay as shown: an open tag went out and no closed tag since.
    bool overlayShown_ = false;
};

} // namespace kelvarion
