#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

namespace kelvarion {

// The magnifier: the part of the picture under the pointer, enlarged to fill the view, with a
// circle and a cross hair at the view's centre. Shows the picture without overlays.
// Thread: main.
class MagnifyingGlassView : public QWidget {
    Q_OBJECT
public:
    explicit MagnifyingGlassView(QWidget* parent = nullptr);

    void setMagnifyingGlassImage(const QImage& image);
    // The part to show, in picture coordinates (origin bottom left, y up).
    void setMagnifyingGlassDisplayRect(const QRectF& rect);
    QRectF magnifyingGlassRect() const { return magnifyingGlassRect_; }

    QSize sizeHint() const override { return {240, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage magnifyingGlassImage_;
    QRectF magnifyingGlassRect_;
};

} // namespace kelvarion
