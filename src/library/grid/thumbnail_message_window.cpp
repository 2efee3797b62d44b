/*
 * A label above a progress bar in a window-modal dialog. The bar's range is the only state the
 * indicator has: starting and stopping change it, and the query reads it back.
 */
#include "library/grid/thumbnail_message_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kelvarion {

ThumbnailMessageWindow::ThumbnailMessageWindow(QWidget* parent)
    : QDialog(parent)
    , thumbnailMessageText_(new QLabel(this))
    , thumbnailLoadingIndicator_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("thumbnailMessageWindow"));
    setWindowModality(Qt::WindowModal);
    thumbnailMessageText_->setTextFormat(Qt::PlainText);
    thumbnailLoadingIndicator_->setTextVisible(false);
    // The maximum of 1 keeps the bar at rest, so indicatorRunning() is false until
    // startIndicator() sets it to 0.
    thumbnailLoadingIndicator_->setRange(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(thumbnailMessageText_);
    layout->addWidget(thumbnailLoadingIndicator_);
    setMinimumWidth(280);
}

void ThumbnailMessageWindow::setMessage(const QString& text) {
    thumbnailMessageText_->setText(text);
}

QString ThumbnailMessageWindow::message() const {
    return thumbnailMessageText_->text();
}

void ThumbnailMessageWindow::startIndicator() {
    // A range of 0 to 0 is the toolkit's busy indicator.
    thumbnailLoadingIndicator_->setRange(0, 0);
}

void ThumbnailMessageWindow::stopIndicator() {
    thumbnailLoadingIndicator_->setRange(0, 1);
    // With a range of 0 to 1, the value 0 leaves the resting bar empty rather than full.
    thumbnailLoadingIndicator_->setValue(0);
}

bool ThumbnailMessageWindow::indicatorRunning() const {
    return thumbnailLoadingIndicator_->maximum() == 0;
}

} // namespace kelvarion
