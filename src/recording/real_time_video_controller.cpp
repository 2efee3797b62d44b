/*
 * Builds the real-time recording sheet and turns its entries into the start dictionary. The
 * constructor lays out the frame rate, the limit checkbox and a seconds entry that is enabled with
 * the checkbox. startRecording checks the limit first, then stores the accepted values and passes
 * them as a RealTimeStartSettings map to startWith.
 */
#include "recording/real_time_video_controller.h"

#include "platform/notification_names.h"
#include "platform/strings_table.h"
#include "recording/recording_settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kelvarion {

RealTimeVideoController::RealTimeVideoController(QWidget* parent)
    : RecordingSheet(parent, names::kStartRecordingRealTime) {
    setObjectName(QStringLiteral("RealTimeVideo"));
    setWindowTitle(localizedString(QStringLiteral("Real-time Movie Recording")));
    frameRateEntry_ = new QLineEdit(QStringLiteral("15"), this);
    recordingTimeLimitCheckbox_ =
        new QCheckBox(localizedString(QStringLiteral("Limit recording time")), this);
    recordingTimeLimitCheckbox_->setChecked(true);
    timeLimitSecondsEntry_ = new QLineEdit(QStringLiteral("30"), this);
    makeProblemText();

    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(recordingTimeLimitCheckbox_);
    limitRow->addWidget(timeLimitSecondsEntry_);
    limitRow->addWidget(new QLabel(localizedString(QStringLiteral("Seconds")), this));
    auto* form = new QFormLayout;
    form->addRow(localizedString(QStringLiteral("Frame rate")), frameRateEntry_);
    form->addRow(limitRow);

    finishLayout(form);
    // The box starts checked and a new line edit starts enabled, so the two agree before the first
    // toggle.
    connect(recordingTimeLimitCheckbox_, &QCheckBox::toggled, timeLimitSecondsEntry_,
            &QLineEdit::setEnabled);
}

void RealTimeVideoController::startRecording() {
    const bool limited = recordingTimeLimitCheckbox_->isChecked();
    float seconds = 0;
    if (limited) {
        const std::optional<double> typed = parseEntryNumber(timeLimitSecondsEntry_->text());
        // "0.5" passes; "0", "-3" and "abc" show the problem and return before frameRate_ and
        // numberOfSecondsToRecord_ change. With the box off the entry is not read, and 0 seconds
        // goes out as "no limit".
        if (!typed || !(*typed > 0)) {
            showProblem(localizedString(QStringLiteral("Time limit invalid")));
            return;
        }
        seconds = static_cast<float>(*typed);
    }
    // The rate is only carried along, so text that is no number becomes 0 and does not hold up the
    // start.
    frameRate_ = static_cast<float>(parseEntryNumber(frameRateEntry_->text()).value_or(0));
    numberOfSecondsToRecord_ = seconds;
    problemText()->hide();

    RealTimeStartSettings settings;
    settings.movieFolder = movieFolder();
    settings.secondsToRecord = numberOfSecondsToRecord_;
    settings.timeLimitRecording = limited ? 1 : 0;
    settings.recordFrameRate = frameRate_;
    settings.record = true;
    startWith(settings.toMap());
}

void RealTimeVideoController::cancelRealTimeVideoRequest() {
    cancelSheet();
}

} // namespace kelvarion
