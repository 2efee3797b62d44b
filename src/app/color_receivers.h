#pragma once

#include <QColor>

#include <vector>

namespace kelvarion {

// A window that draws with the measurement colours: a measurement window or the live measurement
// overlay. Thread: main.
class ColorReceiver {
public:
    virtual ~ColorReceiver() = default;
    virtual void setTextColor(const QColor& color) = 0;
    virtual void setTimeStampColor(const QColor& color) = 0;
    virtual void setDrawingToolsColor(const QColor& color) = 0;
    virtual void setMeasurementToolsColor(const QColor& color) = 0;
    virtual void setMeasurementTextColor(const QColor& color) = 0;
    virtual void setGridLineColor(const QColor& color) = 0;
    // Redraws with the colours set.
    virtual void updateDisplayedColors() = 0;
};

// The windows that saved colours reach: the open measurement windows in the order they opened,
// then the live measurement overlay. Each adds itself when it opens and removes itself before it
// goes. Thread: main.
class ColorReceivers {
public:
    void addMeasurementWindow(ColorReceiver* window);
    void removeMeasurementWindow(ColorReceiver* window);
    // Null when the overlay goes.
    void setLiveMeasurementController(ColorReceiver* overlay) { liveMeasurement_ = overlay; }

    // setColors: every receiver gets the process-wide colours, then redraws.
    void setColors() const;

private:
    std::vector<ColorReceiver*> measurementWindows_;
    ColorReceiver* liveMeasurement_ = nullptr;
};

} // namespace kelvarion
