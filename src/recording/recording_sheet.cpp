/*
 * Lays out the shared frame of a recording dialog and carries its two ways out. A derived sheet
 * creates its own widgets, calls makeProblemText, then finishLayout. From its startRecording it
 * either shows a problem and stays open or passes settings to startWith, which hands them on and
 * accepts; Cancel rejects.
 */
#include "recording/recording_sheet.h"

#include "platform/notification_center.h"
#include "platform/strings_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarion {

RecordingSheet::RecordingSheet(QWidget* parent, const char* startNotification)
    : QDialog(parent)
    , startNotification_(startNotification) {
}

void RecordingSheet::makeProblemText() {
    problemText_ = new QLabel(this);
    problemText_->setWordWrap(true);
    problemText_->hide();
}

void RecordingSheet::showProblem(const QString& problem) {
    problemText_->setText(problem);
    problemText_->show();
}

void RecordingSheet::finishLayout(QFormLayout* form) {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* start = buttons->addButton(localizedString(QStringLiteral("Start Recording")),
                                            QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(localizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &RecordingSheet::startRecording);
    connect(cancel, &QPushButton::clicked, this, &RecordingSheet::cancelSheet);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // problemText_ is null until makeProblemText has run, so that call has to come before
    // finishLayout.
    layout->addWidget(problemText_);
    layout->addWidget(buttons);
}

void RecordingSheet::startWith(const QVariantMap& settings) {
    // Set before the settings are handed on, so a handler already reads startRecordingNow() as
    // true.
    startRecordingNow_ = true;
    if (startHandler_)
        startHandler_(settings);
    else
        NotificationCenter::defaultCenter().post(QString::fromLatin1(startNotification_), settings);
    accept();
}

void RecordingSheet::cancelSheet() {
    startRecordingNow_ = false;
    reject();
}

} // namespace kelvarion
