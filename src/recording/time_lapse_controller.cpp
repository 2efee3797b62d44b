/*
 * Turns three text entries into the settings of a time-lapse movie and previews when its last
 * still is due. Edits to the interval or the count go through getFramesToCapture, which touches
 * only the end-time label. The stored numbers change in the constructor and in startRecording,
 * once checkTimeLapseFields has accepted the entries. An accepted start leaves through startWith
 * of the base sheet.
 */
#include "recording/time_lapse_controller.h"

#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace kelvarion {

TimeLapseController::TimeLapseController(QWidget* parent)
    : RecordingSheet(parent, names::kStartRecordingTimeLapse)
    , clock_([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("TimeLapse"));
    setWindowTitle(localizedString(QStringLiteral("Time-lapse Movie Recording")));
    frameCaptureIntervalEntry_ = new QLineEdit(QStringLiteral("1"), this);
    numberOfFramesToCaptureEntry_ = new QLineEdit(QStringLiteral("30"), this);
    playbackFrameRateEntry_ = new QLineEdit(QStringLiteral("5"), this);
    endRecordingTime_ = new QLabel(this);
    makeProblemText();

    auto* form = new QFormLayout;
    form->addRow(localizedString(QStringLiteral("Seconds between frames")),
                 frameCaptureIntervalEntry_);
    form->addRow(localizedString(QStringLiteral("Frames after the first")),
                 numberOfFramesToCaptureEntry_);
    form->addRow(localizedString(QStringLiteral("Playback frames per second")),
                 playbackFrameRateEntry_);
    form->addRow(localizedString(QStringLiteral("Recording ends at")), endRecordingTime_);

    finishLayout(form);
    // The playback rate has no connection here: it changes how long the movie plays, not when the
    // last still is taken.
    connect(frameCaptureIntervalEntry_, &QLineEdit::textChanged, this,
            &TimeLapseController::getFramesToCapture);
    connect(numberOfFramesToCaptureEntry_, &QLineEdit::textChanged, this,
            &TimeLapseController::getFramesToCapture);

    // The fields take their values from the entries, as when the window is loaded.
    if (const auto check = checkTimeLapseFields(frameCaptureIntervalEntry_->text(),
                                                numberOfFramesToCaptureEntry_->text(),
                                                playbackFrameRateEntry_->text());
        check.settings) {
        frameCaptureInterval_ = check.settings->frameCaptureInterval;
        numberOfFramesToCapture_ = check.settings->numberOfFramesToCapture;
        playbackFrameRate_ = check.settings->playbackFrameRate;
    }
    // The texts given to the QLineEdit constructors came before the connections, so no textChanged
    // has filled the label yet.
    getFramesToCapture();
}

void TimeLapseController::setClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    getFramesToCapture();
}

void TimeLapseController::getFramesToCapture() {
    const std::optional<double> interval = parseEntryNumber(frameCaptureIntervalEntry_->text());
    bool ok = false;
    const int count = numberOfFramesToCaptureEntry_->text().trimmed().toInt(&ok);
    // The negated test also turns away a NaN interval, which a plain `<= 0` would let through. A
    // count of 0 is allowed: the first still is then the only one, and the end is now.
    if (!interval || !(*interval > 0) || !ok || count < 0) {
        endRecordingTime_->clear(); // no end while an entry is unusable
        return;
    }
    // The first still is taken at the start, so the count alone spans the time: 30 frames at 1
    // second end 30 seconds after clock_(), although 31 stills are taken.
    endRecordingTime_->setText(endRecordingTimeText(clock_(), double(count) * *interval));
}

void TimeLapseController::startRecording() {
    const TimeLapseFieldsCheck check = checkTimeLapseFields(frameCaptureIntervalEntry_->text(),
                                                            numberOfFramesToCaptureEntry_->text(),
                                                            playbackFrameRateEntry_->text());
    if (!check.settings) {
        showProblem(check.problem);
        return;
    }
    problemText()->hide();
    TimeLapseStartSettings settings = *check.settings;
    // Stored only after the check, so a refused start keeps the previous numbers.
    frameCaptureInterval_ = settings.frameCaptureInterval;
    numberOfFramesToCapture_ = settings.numberOfFramesToCapture;
    playbackFrameRate_ = settings.playbackFrameRate;
    settings.movieFolder = movieFolder();
    settings.record = true;
    startWith(settings.toMap());
}

void TimeLapseController::cancelRequest() {
    cancelSheet();
}

} // namespace kelvarion
