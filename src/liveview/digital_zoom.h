#pragma once

#include <QRectF>
#include <QSizeF>

namespace kelvarion {

// The digital-zoom state: the factor and the centred crop of the camera's native frame that it
// shows. Callers keep the factor within [1, maxZoomValue()]. Thread: main.
class DigitalZoom {
public:
    // Native frame size; resets the factor to 1.
    void setImageSize(const QSizeF& size);
    void setZoomFactor(float factor);

    float zoomFactor() const { return zoomFactor_; }
    float maxZoomValue() const { return maxZoomvalue_; }
    // In native pixels, origin at the frame's bottom-left corner.
    QRectF zoomedImageRect() const { return zoomedImageRect_; }
    float originalWidth() const { return originalWidth_; }
    float originalHeight() const { return originalHeight_; }

private:
    float zoomFactor_ = 1.0f;
    float originalWidth_ = 0.0f;
    float originalHeight_ = 0.0f;
    float maxZoomvalue_ = 2.0f;
    QRectF zoomedImageRect_;
};

} // namespace kelvarion
