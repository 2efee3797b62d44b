/*
 * Builds a black, frameless top-level window and puts it in full screen on a chosen screen. Esc
 * does not close it: the key becomes a notification, and an observer of that has to end full
 * screen.
 */
#include "liveview/full_screen_window.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QKeyEvent>
#include <QPalette>

namespace kelvarion {

// A null center selects the default one; either is held by reference and must outlive the window.
FullScreenWindow::FullScreenWindow(NotificationCenter* center)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , center_(center ? *center : NotificationCenter::defaultCenter()) {
    setAttribute(Qt::WA_NoSystemBackground, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void FullScreenWindow::showFullScreenOn(const QRect& screenGeometry) {
    // The geometry picks the screen; the window manager then covers all of it.
    setGeometry(screenGeometry);
    showFullScreen();
    raise();
    activateWindow();
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        center_.post(QString::fromLatin1(names::kExitFullScreen));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kelvarion
