#include "liveview/digital_zoom.h"

#include <cmath>

namespace kelvarion {

namespace {
// Truncated toward zero; a factor of 0 or an absurd size gives 0 rather than an undefined cast.
double truncated(double v) {
    return std::isfinite(v) ? std::trunc(v) : 0.0;
}
} // namespace

void DigitalZoom::setImageSize(const QSizeF& size) {
    originalWidth_ = static_cast<float>(size.width());
    originalHeight_ = static_cast<float>(size.height());
    zoomFactor_ = 1.0f;
    zoomedImageRect_ = QRectF(0, 0, originalWidth_, originalHeight_);
    maxZoomvalue_ = originalWidth_ >= 640.0f ? 4.0f : 2.0f;
}

void DigitalZoom::setZoomFactor(float factor) {
    zoomFactor_ = factor;
    const double w = truncated(static_cast<double>(originalWidth_ / factor));
    const double h = truncated(static_cast<double>(originalHeight_ / factor));
    const double x = truncated((originalWidth_ - w) * 0.5);
    const double y = truncated((originalHeight_ - h) * 0.5);
    zoomedImageRect_ = QRectF(x, y, w, h);
}

} // namespace kelvarion
