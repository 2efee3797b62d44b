#pragma once

#include <QRectF>
#include <QSizeF>

namespace kelvarion {

// Geometry of the live view's window: zoom steps, the full-screen rectangle and the main window's
// size at the camera's aspect ratio. Pure functions. Thread: any.
namespace live_view_geometry {

// Width beside the live view and height above and below it in the main window.
inline constexpr double kSideWidth = 230.0;
inline constexpr double kFrameHeight = 60.0;

// One zoom menu step: tag 1 zooms in by 0.1, any other tag out; kept within [1, maximum].
float steppedZoomFactor(float current, int tag, float maximum);

// Width / height of the native frame, or 0 when the size is unknown or degenerate.
float imageRatio(double nativeWidth, double nativeHeight);

// The live view's rectangle on a screen in full screen: the screen's height at the camera's
// aspect ratio, centred horizontally (it may be wider than the screen). Without a usable native
// size it is the whole screen.
QRectF fullScreenRect(const QRectF& screen, double nativeWidth, double nativeHeight);

// The main window's size for a proposed size: the width is kept and the height follows it. With
// an unknown ratio the proposal stands.
QSizeF windowSizeForProposedSize(const QSizeF& proposed, float ratio);

// The live view's rectangle in the area it has: the largest one at the camera's ratio that fits,
// centred. With an unknown ratio, or no area, the whole area.
QRectF fittedRect(const QSizeF& area, float ratio);

} // namespace live_view_geometry
} // namespace kelvarion
