/*
 * Computes zoom steps and the sizes and rectangles that keep the camera's aspect ratio. The sizing
 * functions first check that their inputs are finite and above zero, so that an unknown camera
 * size is not divided by.
 */
#include "liveview/live_view_geometry.h"

#include <cmath>

namespace kelvarion::live_view_geometry {

namespace {
bool usable(double v) {
    return std::isfinite(v) && v > 0.0;
}
} // namespace

float steppedZoomFactor(float current, int tag, float maximum) {
    float factor = tag == 1 ? current + 0.1f : current - 0.1f;
    if (factor > maximum)
        factor = maximum;
    // The lower bound comes last, so a maximum below 1 still gives 1.
    if (factor < 1.0f)
        factor = 1.0f;
    return factor;
}

float imageRatio(double nativeWidth, double nativeHeight) {
    if (!usable(nativeWidth) || !usable(nativeHeight))
        return 0.0f;
    return static_cast<float>(nativeWidth / nativeHeight);
}

QRectF fullScreenRect(const QRectF& screen, double nativeWidth, double nativeHeight) {
    if (!usable(nativeWidth) || !usable(nativeHeight))
        return screen;
    const double height = screen.height();
    const double width = height / nativeHeight * nativeWidth;
    // A 1920 x 1080 screen and a 640 x 480 camera give a width of 1440 and an inset of 240.
    return QRectF(screen.x() + (screen.width() - width) / 2, screen.y(), width, height);
}

QSizeF windowSizeForProposedSize(const QSizeF& proposed, float ratio) {
    if (!usable(ratio))
        return proposed;
    const double width = proposed.width();
    return QSizeF(width, (width - kSideWidth) / ratio + kFrameHeight);
}

QRectF fittedRect(const QSizeF& area, float ratio) {
    if (!usable(ratio) || !usable(area.width()) || !usable(area.height()))
        return QRectF(QPointF(0, 0), area);
    double width = area.width();
    double height = width / ratio;
    // An 800 x 300 area at ratio 2 would need a height of 400, so the height becomes 300 and the
    // width 600.
    if (height > area.height()) {
        height = area.height();
        width = height * ratio;
    }
    return QRectF((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

} // namespace kelvarion::live_view_geometry
