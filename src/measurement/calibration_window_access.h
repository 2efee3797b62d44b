#pragma once

#include <QString>

namespace kelvarion {

// What the measurement routing asks of the calibration window and its state in the application
// controller. The calibration feature implements it; without one nothing is calibrated.
// Thread: main.
class CalibrationWindowAccess {
public:
    virtual ~CalibrationWindowAccess() = default;

    // The calibration window's controller exists / its window is open.
    virtual bool calibrationWindowExists() const = 0;
    virtual bool calibrationManagerIsOpened() const = 0;
    // Opens the calibration window for the picture of that file name.
    virtual void openCalibrationManager(const QString& fileName) = 0;
    // Whether the next picture opened is the one to calibrate with; asking clears the request.
    virtual bool takeCalibrationImageRequest() = 0;
    // The picture to calibrate with; the calibration window becomes key and comes to the front.
    virtual void setCalibrationImageName(const QString& fileName) = 0;
    virtual void setMagnificationTextEntry(float magnification) = 0;
    virtual void setMeasurementUnitsText(int unitsCode) = 0;
    // The window reported closing: its controller goes and the window counts as closed.
    virtual void releaseCalibrationWindow() = 0;
};

} // namespace kelvarion
