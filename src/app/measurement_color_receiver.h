#pragma once

#include "app/color_receivers.h"

#include <functional>

namespace kelvarion {

// Saved colours for a window that has the colour setters under their own names (a measurement
// window, the live overlay), found through a function so that a window made later, or gone, is
// followed. Thread: main.
template <class Window>
class MeasurementColorReceiver final : public ColorReceiver {
public:
    // window: the receiver, or null while there is none.
    explicit MeasurementColorReceiver(std::function<Window*()> window)
        : window_(std::move(window)) {}

    void setTextColor(const QColor& color) override {
        with([&](Window& w) { w.setTextColor(color); });
    }
    void setTimeStampColor(const QColor& color) override {
        with([&](Window& w) { w.setTimeStampColor(color); });
    }
    void setDrawingToolsColor(const QColor& color) override {
        with([&](Window& w) { w.setDrawingToolsColor(color); });
    }
    void setMeasurementToolsColor(const QColor& color) override {
        with([&](Window& w) { w.setMeasurementToolsColor(color); });
    }
    void setMeasurementTextColor(const QColor& color) override {
        with([&](Window& w) { w.setMeasurementTextColor(color); });
    }
    void setGridLineColor(const QColor& color) override {
        with([&](Window& w) { w.setGridLineColor(color); });
    }
    void updateDisplayedColors() override {
        with([](Window& w) { w.updateDisplayedColors(); });
    }

private:
    template <class Step>
    void with(Step step) {
        if (Window* window = window_ ? window_() : nullptr)
            step(*window);
    }

    std::function<Window*()> window_;
};

} // namespace kelvarion
