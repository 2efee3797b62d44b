/*
 * Paints a dark background and, while video drawing is off, a centred status text picked by a
 * numeric code. The setters only store their value and call update(), which schedules a repaint
 * instead of painting at once, so several changes in a row can end in one paint that reads the
 * latest values.
 */
#include "capture/kelvarion_draw_view.h"

#include "platform/strings_table.h"

#include <QPainter>

namespace kelvarion {

KelvarionDrawView::KelvarionDrawView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 240);
}

void KelvarionDrawView::setMicroscopeStatusMessage(int code) {
    statusCode_ = code;
    update();
}

QString KelvarionDrawView::microscopeStatusText() const {
    switch (statusCode_) {
    case 0:
        return localizedFormat(QStringLiteral("Version %@"), QStringLiteral(KELVARION_VERSION));
    case 2:
        return localizedString(QStringLiteral("Checking For Updates"));
    case 3:
        return localizedString(QStringLiteral("Loading Thumbnails"));
    case 5:
        return localizedString(QStringLiteral("Looking for video device"));
    case 15:
        return localizedString(QStringLiteral("Found video device"));
    case 25:
        return localizedString(QStringLiteral("Initializing video device"));
    case 30:
        return localizedString(QStringLiteral("Switching Devices"));
    // A code without a case, such as 1 or 4, gives a null string, and paintEvent() then shows the
    // background alone.
    default:
        return {};
    }
}

void KelvarionDrawView::setDrawMicroscopeVideoImage(bool draw) {
    drawVideo_ = draw;
    update();
}

void KelvarionDrawView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (!drawVideo_) {
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSize(18);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, microscopeStatusText());
    }
}

} // namespace kelvarion
