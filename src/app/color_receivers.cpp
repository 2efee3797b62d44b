/*
 * Hands the process-wide measurement colours to the registered windows when setColors is called.
 * Registering sends nothing, so a window added later gets them at the next call.
 */
#include "app/color_receivers.h"

#include "app/measurement_colors.h"

#include <algorithm>

namespace kelvarion {

void ColorReceivers::addMeasurementWindow(ColorReceiver* window) {
    // Null and an already registered window are ignored, so each window is updated once per pass.
    if (window && std::find(measurementWindows_.begin(), measurementWindows_.end(), window) ==
                      measurementWindows_.end())
        measurementWindows_.push_back(window);
}

void ColorReceivers::removeMeasurementWindow(ColorReceiver* window) {
    std::erase(measurementWindows_, window);
}

void ColorReceivers::setColors() const {
    const MeasurementColors::Colors colors = MeasurementColors::current();
    // Working on a copy lets the overlay go last without joining the member list.
    std::vector<ColorReceiver*> receivers = measurementWindows_;
    if (liveMeasurement_)
        receivers.push_back(liveMeasurement_);
    for (ColorReceiver* receiver : receivers) {
        receiver->setTextColor(colors[MeasurementColors::TextLabel]);
        receiver->setTimeStampColor(colors[MeasurementColors::TimeStamp]);
        receiver->setDrawingToolsColor(colors[MeasurementColors::DrawingTools]);
        receiver->setMeasurementToolsColor(colors[MeasurementColors::MeasurementTools]);
        receiver->setMeasurementTextColor(colors[MeasurementColors::MeasurementText]);
        receiver->setGridLineColor(colors[MeasurementColors::GridLine]);
        // Comes after all six setters, so the redraw doesn't mix old and new colours.
        receiver->updateDisplayedColors();
    }
}

} // namespace kelvarion
