/*
 * Lays a transparent child widget over the live view and keeps the measurement view as large as
 * itself. A resize of the live view is only reported, through liveViewResized; once this widget is
 * given a new size, resizeEvent passes it on to the measurement view.
 */
#include "measurement/kelvaron_overlay_window.h"

#include "measurement/measurement_view.h"

#include <QEvent>

namespace kelvarion {

KelvaronOverlayWindow::KelvaronOverlayWindow(QWidget* liveView)
    : QWidget(liveView) {
    setObjectName(QStringLiteral("liveOverlayWindow"));
    // Clear: only what the view paints shows over the video.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    hide();
    // A child does not receive its parent's resize events, so they are watched through a filter.
    if (liveView)
        liveView->installEventFilter(this);
}

KelvaronOverlayWindow::~KelvaronOverlayWindow() {
    if (QWidget* liveView = parentWidget())
        liveView->removeEventFilter(this);
}

void KelvaronOverlayWindow::setMeasurementView(MeasurementView* view) {
    view_ = view;
    // Fitted at once, as no resize may follow.
    if (view_)
        view_->setGeometry(rect());
}

void KelvaronOverlayWindow::attach() {
    show();
    raise();
}

void KelvaronOverlayWindow::detach() {
    hide();
}

bool KelvaronOverlayWindow::isKey() const {
    return isVisible() && window()->isActiveWindow();
}

bool KelvaronOverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        emit liveViewResized();
    // The event is passed on, so the live view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void KelvaronOverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
}

} // namespace kelvarion
