/*
 * Builds the sheet that asks for an export size and passes the answer on as a signal, without
 * closing itself. The buttons, Esc and the close box all lead to answered(), and the listener has
 * to close the sheet with done(). setBusy() switches between choosing and copying: it sets the
 * controls, the progress bar and the flag that reject() checks.
 */
#include "library/sharing/share_sheet.h"

#include "library/sharing/export_image.h"
#include "platform/strings_table.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarion {

namespace {

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

} // namespace

ShareSheet::ShareSheet(QWidget* window)
    : QDialog(window, Qt::Sheet) {
    setWindowTitle(text("Share By Email"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(text("Share By Email Text"), this);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    imageSizePopupMenu_ = new QComboBox(this);
    imageSizePopupMenu_->addItems(exportimage::exportSizeTitles());
    form->addRow(text("Image Size:"), imageSizePopupMenu_);
    layout->addLayout(form);
    progressIndicator_ = new QProgressBar(this);
    progressIndicator_->setTextVisible(false);
    // Its room is kept while it is hidden: the sheet keeps its size when the copies start.
    QSizePolicy policy = progressIndicator_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    progressIndicator_->setSizePolicy(policy);
    progressIndicator_->hide();
    layout->addWidget(progressIndicator_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(text("Cancel"), this);
    shareButton_ = new QPushButton(text("Share"), this);
    shareButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(shareButton_);
    layout->addLayout(buttons);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { emit answered(0); });
    connect(shareButton_, &QPushButton::clicked, this, [this] { emit answered(1); });
}

int ShareSheet::sizeIndex() const {
    return imageSizePopupMenu_->currentIndex();
}

void ShareSheet::begin() {
    setWindowModality(Qt::WindowModal);
    // open() returns at once; the choice arrives later through answered().
    open();
}

void ShareSheet::setBusy(bool busy, int total) {
    busy_ = busy;
    imageSizePopupMenu_->setEnabled(!busy);
    shareButton_->setEnabled(!busy);
    cancelButton_->setEnabled(!busy);
    // Qt draws a bar with the range 0 to 0 as running without an end. A total of 0 asks for that
    // form, and the idle range of 0 to 1 avoids it.
    progressIndicator_->setRange(0, busy ? total : 1);
    progressIndicator_->setValue(0);
    progressIndicator_->setVisible(busy);
}

void ShareSheet::setProgress(int done) {
    progressIndicator_->setValue(done);
}

void ShareSheet::reject() {
    // Disabled buttons do not stop Esc or the close box, so the flag is checked here too.
    // QDialog::reject() is not called, which leaves the sheet open until its listener closes it.
    if (!busy_)
        emit answered(0);
}

} // namespace kelvarion
