/*
 * Stateless lookups and arithmetic that turn a product ID, a width, a units code or a set of
 * frames into the overlay's settings, so they can be called in any order.
 */
#include "measurement/live_overlay_rules.h"

#include "camera/pid_ranges.h"

#include <cmath>

namespace kelvarion {

namespace {

// Cameras without measuring over live video (0: no camera known).
constexpr PidRange kWithoutMeasuring[] = {
    {0},     {0x611}, {0x613},        {0x615}, {0x711}, {0x713}, {0x714},
    {0x841}, {0x871}, {0x9A5, 0x9AC}, {0x9D1}, {0x9D3}, {0x9D6}, {0x9D7},
};
// Cameras that measure over live video without calibrations.
constexpr PidRange kWithoutCalibration[] = {{0x610}, {0x715}, {0x9AD}};

} // namespace

// An ID in neither table gets all controls: 0x611 gives None, 0x610 WithoutCalibration and 0x612
// All. A new camera with fewer abilities must therefore be listed.
MeasuringControls liveOverlayControlsFor(int productId) {
    if (inRanges(productId, kWithoutMeasuring))
        return MeasuringControls::None;
    if (inRanges(productId, kWithoutCalibration))
        return MeasuringControls::WithoutCalibration;
    return MeasuringControls::All;
}

int liveOverlayFontSize(float liveWidth) {
    // The same steps as a picture's texts by its width.
    return textSizeForPictureWidth(liveWidth);
}

// Each row keeps the same proportions: the increment equals the minimum, the maximum is 50
// increments and the starting pitch 10, as in 0.1, 5.0 and 1.0.
PitchStepper pitchStepperFor(int unitsCode) {
    switch (unitsCode) {
    case 1:
        return {5000, 100, 100, 1000.0f};
    case 2:
        return {0.25, 0.005, 0.005, 0.05f};
    case 3:
        return {250, 5, 5, 50.0f};
    default:
        return {5.0, 0.1, 0.1, 1.0f};
    }
}

// Both limits are usable; 0, NaN and infinity are not.
bool isUsableGridPitch(float pitch) {
    return std::isfinite(pitch) && pitch >= kMinimumGridPitch && pitch <= kMaximumGridPitch;
}

// With the window at (100, 50), a 640 by 480 view at (20, 30) and 1280 by 960 video, the overlay
// lies at (120, 80) and both factors are 2.
LiveOverlayPlacement liveOverlayPlacement(const QRect& mainWindowFrame, const QRect& liveViewFrame,
                                          const QSizeF& liveResolution) {
    LiveOverlayPlacement placement;
    placement.overlayWindowRect =
        QRect(mainWindowFrame.topLeft() + liveViewFrame.topLeft(), liveViewFrame.size());
    placement.viewFrame = QRect(QPoint(0, 0), liveViewFrame.size());
    const float viewWidth = static_cast<float>(liveViewFrame.width());
    const float viewHeight = static_cast<float>(liveViewFrame.height());
    // Avoids dividing by zero; otherwise both factors keep their default of 1.
    if (viewWidth > 0 && viewHeight > 0) {
        placement.scaleX = static_cast<float>(liveResolution.width()) / viewWidth;
        placement.scaleY = static_cast<float>(liveResolution.height()) / viewHeight;
    }
    return placement;
}

} // namespace kelvarion
