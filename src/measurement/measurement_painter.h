#pragma once

#include "measurement/measurement_state.h"

class QPainter;

namespace kelvarion {

// OnScreen is the view's redraw, with the shape being made, guide lines, the running total and
// the Esc hint; BurnedIn only what the saved picture keeps.
enum class PaintScope { OnScreen, BurnedIn };

// Paints the grid, texts, scale bar, measurements and drawings onto a canvas of the picture's
// pixels whose height is canvasHeight. The one place where picture coordinates (y up) become
// canvas coordinates (y down). Strokes are butt-capped and mitred, dashes are in picture pixels
// whatever the line width, and texts stand upright with their lower-left corner at their position.
void paintMeasurementLayers(QPainter& painter, const MeasurementState& state, PaintScope scope,
                            double canvasHeight);

} // namespace kelvarion
