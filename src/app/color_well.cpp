/*
 * Shows a colour as the button's icon, redrawn from scratch by each setColor call; black until
 * then.
 */
#include "app/color_well.h"

#include <QPainter>
#include <QPixmap>

namespace kelvarion {

namespace {
constexpr QSize kSwatchSize(44, 18);
} // namespace

ColorWell::ColorWell(QWidget* parent)
    : QPushButton(parent) {
    setIconSize(kSwatchSize);
    setColor(Qt::black);
}

void ColorWell::setColor(const QColor& color) {
    color_ = color;
    // Over a checkerboard, so a translucent colour shows as one.
    QPixmap swatch(kSwatchSize);
    swatch.fill(Qt::white);
    QPainter painter(&swatch);
    // 18 / 2 gives 9-pixel squares in two rows, the second starting at x = 9.
    const int square = kSwatchSize.height() / 2;
    for (int y = 0; y < kSwatchSize.height(); y += square)
        for (int x = (y / square % 2) * square; x < kSwatchSize.width(); x += 2 * square)
            painter.fillRect(x, y, square, square, Qt::lightGray);
    painter.fillRect(swatch.rect(), color);
    painter.setPen(Qt::darkGray);
    // The one-pixel outline extends past the rectangle's width and height, hence the -1s.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}

} // namespace kelvarion
