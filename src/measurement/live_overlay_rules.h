#pragma once

#include "measurement/measurement_window_rules.h"

#include <QRect>
#include <QSizeF>

namespace kelvarion {

// The choices of the live measurement overlay that need no window: which controls a camera keeps,
// the text size, the grid-pitch stepper of each unit and where the drawing surface goes.

// The measuring controls the camera in use keeps over its live video.
MeasuringControls liveOverlayControlsFor(int productId);

// The text size of the overlay's texts by the live video's width.
int liveOverlayFontSize(float liveWidth);

// The grid-pitch stepper of a Units code (millimetres for a code that names no unit), and the
// pitch it starts at.
struct PitchStepper {
    double maximum = 0;
    double minimum = 0;
    double increment = 0;
    float defaultPitch = 0;
    friend bool operator==(const PitchStepper&, const PitchStepper&) = default;
};
PitchStepper pitchStepperFor(int unitsCode);

// The smallest pitch the pitch field takes; a smaller one (0 above all) would give the grid no
// spacing.
inline constexpr float kMinimumGridPitch = 0.001f;
inline constexpr float kMaximumGridPitch = 10000.0f;
bool isUsableGridPitch(float pitch);

// Where the overlay lies over the live view: the view's frame moved by the main window's origin,
// and the factors from view points to live-video pixels (1 for a view without extent).
struct LiveOverlayPlacement {
    QRect overlayWindowRect;
    QRect viewFrame;
    float scaleX = 1;
    float scaleY = 1;
};
LiveOverlayPlacement liveOverlayPlacement(const QRect& mainWindowFrame, const QRect& liveViewFrame,
                                          const QSizeF& liveResolution);

} // namespace kelvarion
