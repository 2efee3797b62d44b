/*
 * Paints an enlarged cut-out of a stored image with fixed aiming marks on top. The setters store
 * values without asking for a repaint, so the caller has to update the widget afterwards; a null
 * image leaves it unpainted.
 */
#include "measurement/magnifying_glass_view.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvarion {

MagnifyingGlassView::MagnifyingGlassView(QWidget* parent)
    : QWidget(parent) {
}

void MagnifyingGlassView::setMagnifyingGlassImage(const QImage& image) {
    magnifyingGlassImage_ = image;
}

void MagnifyingGlassView::setMagnifyingGlassDisplayRect(const QRectF& rect) {
    magnifyingGlassRect_ = rect;
}

void MagnifyingGlassView::paintEvent(QPaintEvent*) {
    if (magnifyingGlassImage_.isNull())
        return;
    QPainter painter(this);
    const QRectF& r = magnifyingGlassRect_;
    // Image rows count from the top while the rectangle counts from the bottom: in a picture 480
    // high, y 100 with height 60 becomes 480 - 100 - 60 = 320, so rows 320 to 380 are drawn.
    const QRectF source(r.x(), magnifyingGlassImage_.height() - r.y() - r.height(), r.width(),
                        r.height());
    painter.drawImage(QRectF(rect()), magnifyingGlassImage_, source);

    // The marks are placed with y up, centred on (120, 90).
    const double h = height();
    const auto at = [h](double x, double y) {
        return QPointF(x, h - y);
    };
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(at(110, 100), QSizeF(20, 20)));
    const QColor circleColor = QColor::fromRgbF(1, 1, 1, 0.5);
    painter.fillPath(circle, circleColor);
    painter.strokePath(circle, QPen(circleColor, 1.0));
    QPainterPath crossHair;
    crossHair.moveTo(at(90, 90));
    crossHair.lineTo(at(150, 90));
    crossHair.moveTo(at(120, 60));
    crossHair.lineTo(at(120, 120));
    painter.strokePath(crossHair, QPen(QColor::fromRgbF(0, 0, 0, 1), 1.0));
}

} // namespace kelvarion
