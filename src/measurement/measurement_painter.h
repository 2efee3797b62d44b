#pragma once

#include "measurement/measurement_state.h"

#include <QRectF>

class QPainter;

namespace kelvarion {

// OnScreen is the view's redraw, with the shape being made, guide lines, the running total and
// the Esc hint; BurnedIn only what the saved picture keeps.
enum class PaintScope { OnScreen, BurnedIn };

// The layers in the order they are painted. The static ones change with the records, texts, grid
// and scale bar; the transient ones (shown only on screen) with each move of the pointer, so a
// view can keep the static ones and repaint only where the transient ones were and are.
enum PaintLayer : unsigned {
    // Grid, time stamp, labels, comment, scale bar, measurement records.
    StaticBelowLayers = 1u << 0,
    // The result text waiting for placement, the shape being measured, guide lines, the running
    // total.
    TransientLayers = 1u << 1,
    // Drawing records.
    StaticAboveLayers = 1u << 2,
    // The stroke being drawn and the Esc hint.
    TransientTopLayers = 1u << 3,
    AllLayers = 0xFu,
};

// Paints the grid, texts, scale bar, measurements and drawings onto a canvas of the picture's
// pixels whose height is canvasHeight. The one place where picture coordinates (y up) become
// canvas coordinates (y down). Strokes are butt-capped and mitred, dashes are in picture pixels
// whatever the line width, and texts stand upright with their lower-left corner at their position.
void paintMeasurementLayers(QPainter& painter, const MeasurementState& state, PaintScope scope,
                            double canvasHeight, unsigned layers = AllLayers);

// The part of the picture (picture coordinates) that the transient layers can cover now, strokes
// and texts included; empty when they show nothing.
QRectF transientLayersBounds(const MeasurementState& state);

} // namespace kelvarion
