#include "measurement/measurement_cursor.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

namespace kelvarion {

namespace {

QPixmap crossPixmap() {
    QPixmap pixmap(21, 21);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // A white halo keeps the black cross visible on dark pictures.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 3}, {QColor(Qt::black), 1}}) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(10.5, 1), QPointF(10.5, 8));
        p.drawLine(QPointF(10.5, 13), QPointF(10.5, 20));
        p.drawLine(QPointF(1, 10.5), QPointF(8, 10.5));
        p.drawLine(QPointF(13, 10.5), QPointF(20, 10.5));
    }
    p.setPen(Qt::black);
    p.drawPoint(10, 10);
    return pixmap;
}

} // namespace

const QCursor& measurementCursor() {
    // Never destroyed: cursors must not outlive the application object at exit.
    static const QCursor* cursor = new QCursor(crossPixmap(), 10, 10);
    return *cursor;
}

} // namespace kelvarion
