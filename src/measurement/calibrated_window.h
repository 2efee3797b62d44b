#pragma once

namespace kelvarion {

// What the calibration asks of a measurement window beyond its routing: the typed magnification,
// the calibration line and what is needed to turn its length into a calibration.
// MeasurementController implements it beside RoutedMeasurementWindow. Thread: main.
class CalibratedWindow {
public:
    virtual ~CalibratedWindow() = default;

    virtual float inputMagnification() const = 0;
    // The line tool, ready for the calibration line, with no calibration chosen.
    virtual void setCalibrationMeasurementMode() = 0;
    virtual int measurementUnits() const = 0;
    // The length in pixels of the last line measured.
    virtual float numberOfMeasuredPixels() const = 0;
    virtual float getDigitalZoomValue() const = 0;
    // Pixels per unit at magnification 1.
    virtual float currentCalibrationFactor() const = 0;
};

} // namespace kelvarion
