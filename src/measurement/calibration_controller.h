#pragma once

#include "measurement/calibration_record.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

class QLineEdit;

namespace kelvarion {

class CalibrationWindow;
class NotificationCenter;

// The calibration window's controller: reads the typed magnification, known length and title,
// shows the picture being calibrated, its units and the stored calibrations, and posts its
// commands on "Calibration Notification" as typed values (CalibrationCommand). The application's
// calibration side answers them. Its alerts are window-modal and never block. Closing the window
// posts "Release This Window Notification" with "calibration-closed". Thread: main.
class CalibrationController : public QObject {
    Q_OBJECT
public:
    explicit CalibrationController(NotificationCenter* center = nullptr);
    ~CalibrationController() override;

    CalibrationWindow* window() const { return window_.get(); }
    void showWindow();
    // The window comes to the front and takes the keyboard.
    void makeKeyAndOrderFront();

    void setWhichMicroscopeConnected(bool connected);
    // Exactly 0 shows "PixelWarning".
    void setLengthNumberOfPixels(float pixels);
    void setCurrentCalibrationFactor(float factor) { currentCalibrationFactor_ = factor; }
    void setMeasurementUnitsText(int unitsCode);
    // The picture to calibrate with: its name is shown, the status reads "Calibration Status" and
    // "EnableLineTool" is posted.
    void setCalibrationImageName(const QString& fileName);
    QString selectedImageFilename() const;
    void calculateAdjustedMagnification(float digitalZoom);
    // {"CalibrationTitle": title, "CalibrationAdjustedMag": typed - adjusted magnification}.
    QVariantMap calibrationData() const;
    void currentCalibrationCompleted();
    float inputMagnification() const { return magnificationValue_; }
    // Shows the value without taking it as the typed magnification.
    void setMagnificationTextEntry(float magnification);
    void calibrationDataIncompleteWarning(const QString& warningName);
    // A list with entries replaces the popup's titles; an empty or missing one leaves it.
    void updateCalibrationSettingsPopupMenu(const QVariantList* calibrations);
    void addNewCalibrationSetting();

    // Actions of the window's controls.
    void setInputMagnification();
    void captureImage();
    void addCalibration();
    void deleteCalibration();
    void deleteAllCalibrations();
    void openCalibrationHelp();

    float lengthNumberOfPixels() const { return lengthNumberOfPixels_; }
    float currentCalibrationFactor() const { return currentCalibrationFactor_; }
    float adjustedMagnificationLevel() const { return adjustedMagnificationLevel_; }
    float lengthValue() const { return lengthValue_; }
    QString calibrationTitle() const { return calibrationTitle_; }
    bool captureImageButtonPressed() const { return captureImageButtonPressed_; }
    bool whichMicroscope() const { return whichMicroscope_ != 0; }

    // The alert the window shows, if any (tests answer it).
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_ : nullptr; }

private:
    void connectControls();
    void post(CalibrationCommand::Kind kind, const QString& title = {});
    void showAlert(const QString& message, const QString& informative);
    void selectAll(QLineEdit* entry);
    void windowWillClose();

    NotificationCenter* center_;
    std::unique_ptr<CalibrationWindow> window_;
    QPointer<QMessageBox> alert_;

    float magnificationValue_ = 0;
    float lengthValue_ = 0;
    float lengthNumberOfPixels_ = 0;
    float currentCalibrationFactor_ = 1.0f;
    float adjustedMagnificationLevel_ = 1.0f;
    QString calibrationTitle_;
    bool captureImageButtonPressed_ = false;
    unsigned char whichMicroscope_ = 0;
};

} // namespace kelvarion
