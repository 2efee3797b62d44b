/*
 * Elides only while painting, so text() keeps the full string for wider repaints.
 */
#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace kelvarion {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    // paintEvent draws plain characters, so markup would show as raw tags.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    // QLabel's own minimum width follows the text and would stop a layout shrinking it.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

} // namespace kelvarion
