/*
 * Collects a frame rate and an optional time limit and hands them over as a settings map. Starting
 * checks the limit first, then stores the values, delivers the map and closes the dialog with
 * accept(). A rejected limit leaves the dialog open with a message, and cancelling closes it
 * without delivering anything.
 */
#include "capture/real_time_video_controller.h"

#include "capture/recording_settings.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarion {

RealTimeVideoController::RealTimeVideoController(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("RealTimeVideo"));
    setWindowTitle(localizedString(QStringLiteral("Real-time Movie Recording")));
    frameRateEntry_ = new QLineEdit(QStringLiteral("15"), this);
    recordingTimeLimitCheckbox_ =
        new QCheckBox(localizedString(QStringLiteral("Limit recording time")), this);
    recordingTimeLimitCheckbox_->setChecked(true);
    timeLimitSecondsEntry_ = new QLineEdit(QStringLiteral("30"), this);
    problemText_ = new QLabel(this);
    problemText_->setWordWrap(true);
    // Hidden explicitly, because a child widget otherwise appears together with its parent.
    problemText_->hide();

    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(recordingTimeLimitCheckbox_);
    limitRow->addWidget(timeLimitSecondsEntry_);
    limitRow->addWidget(new QLabel(localizedString(QStringLiteral("Seconds")), this));
    auto* form = new QFormLayout;
    form->addRow(localizedString(QStringLiteral("Frame rate")), frameRateEntry_);
    form->addRow(limitRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* start = buttons->addButton(localizedString(QStringLiteral("Start Recording")),
                                            QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(localizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &RealTimeVideoController::startRecording);
    connect(cancel, &QPushButton::clicked, this,
            &RealTimeVideoController::cancelRealTimeVideoRequest);
    // toggled() fires only on a change, so the starting state must already agree: the box is
    // checked and the entry enabled.
    connect(recordingTimeLimitCheckbox_, &QCheckBox::toggled, timeLimitSecondsEntry_,
            &QLineEdit::setEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemText_);
    layout->addWidget(buttons);
}

void RealTimeVideoController::startRecording() {
    const bool limited = recordingTimeLimitCheckbox_->isChecked();
    float seconds = 0;
    if (limited) {
        const std::optional<double> typed = parseEntryNumber(timeLimitSecondsEntry_->text());
        // Written as a negation so that NaN is refused along with zero and negative numbers. The
        // return comes before any member is set, so a refused attempt keeps the earlier values.
        if (!typed || !(*typed > 0)) {
            problemText_->setText(localizedString(QStringLiteral("Time limit invalid")));
            problemText_->show();
            return;
        }
        seconds = static_cast<float>(*typed);
    }
    // Text that does not parse as a number becomes 0 and is passed on without a message, unlike
    // the time limit.
    frameRate_ = static_cast<float>(parseEntryNumber(frameRateEntry_->text()).value_or(0));
    numberOfSecondsToRecord_ = seconds;
    startRecordingNow_ = true;
    problemText_->hide();

    RealTimeStartSettings settings;
    settings.movieFolder = movieFolder_;
    settings.secondsToRecord = numberOfSecondsToRecord_;
    // An unticked box sends 0 seconds with flag 0; a ticked one with 30 typed sends 30 with flag
    // 1.
    settings.timeLimitRecording = limited ? 1 : 0;
    settings.recordFrameRate = frameRate_;
    settings.record = true;
    // The handler replaces the notification, so one click delivers the settings by one route only.
    if (startHandler_)
        startHandler_(settings.toMap());
    else
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(names::kStartRecordingRealTime), settings.toMap());
    accept();
}

void RealTimeVideoController::cancelRealTimeVideoRequest() {
    // A previous start leaves this flag true, so a dialog shown again and cancelled has to clear
    // it.
    startRecordingNow_ = false;
    reject();
}

} // namespace kelvarion
