#include "app/color_receivers.h"

#include "app/color_settings.h"

#include <algorithm>

namespace kelvarion {

void ColorReceivers::addMeasurementWindow(ColorReceiver* window) {
    if (window && std::find(measurementWindows_.begin(), measurementWindows_.end(), window) ==
                      measurementWindows_.end())
        measurementWindows_.push_back(window);
}

void ColorReceivers::removeMeasurementWindow(ColorReceiver* window) {
    std::erase(measurementWindows_, window);
}

void ColorReceivers::setColors() const {
    const ColorSettings::Colors colors = ColorSettings::current();
    std::vector<ColorReceiver*> receivers = measurementWindows_;
    if (liveMeasurement_)
        receivers.push_back(liveMeasurement_);
    for (ColorReceiver* receiver : receivers) {
        receiver->setTextColor(colors[ColorSettings::TextLabel]);
        receiver->setTimeStampColor(colors[ColorSettings::TimeStamp]);
        receiver->setDrawingToolsColor(colors[ColorSettings::DrawingTools]);
        receiver->setMeasurementToolsColor(colors[ColorSettings::MeasurementTools]);
        receiver->setMeasurementTextColor(colors[ColorSettings::MeasurementText]);
        receiver->setGridLineColor(colors[ColorSettings::GridLine]);
        receiver->updateDisplayedColors();
    }
}

} // namespace kelvarion
