#pragma once

#include "recording/recording_settings.h"
#include "recording/recording_sheet.h"

#include <QDateTime>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;

namespace kelvarion {

// The time-lapse recording sheet: interval, number of frames after the first and playback rate,
// with the moment the last still is due in local time. Start checks the three entries first; an
// unusable one keeps the sheet open with the problem shown. Thread: main.
class TimeLapseController : public RecordingSheet {
    Q_OBJECT
public:
    explicit TimeLapseController(QWidget* parent = nullptr);

    float frameCaptureInterval() const { return frameCaptureInterval_; }
    std::int32_t numberOfFramesToCapture() const { return numberOfFramesToCapture_; }
    float playbackFrameRate() const { return playbackFrameRate_; }
    // The start dictionary is posted as "Kelvarion Start Recording Time-lapse Notification"
    // unless a start handler is set.
    // The clock of the end time (tests).
    void setClock(std::function<QDateTime()> clock);

    // Reads the interval and the count and shows the end time.
    void getFramesToCapture();
    // Sheet actions.
    void startRecording() override;
    void cancelRequest();

    // Outlets.
    QLabel* endRecordingTime() const { return endRecordingTime_; }
    QLineEdit* frameCaptureIntervalEntry() const { return frameCaptureIntervalEntry_; }
    QLineEdit* numberOfFramesToCaptureEntry() const { return numberOfFramesToCaptureEntry_; }
    QLineEdit* playbackFrameRateEntry() const { return playbackFrameRateEntry_; }

private:
    QLabel* endRecordingTime_ = nullptr;
    QLineEdit* frameCaptureIntervalEntry_ = nullptr;
    QLineEdit* numberOfFramesToCaptureEntry_ = nullptr;
    QLineEdit* playbackFrameRateEntry_ = nullptr;
    float frameCaptureInterval_ = 1.0f;
    std::int32_t numberOfFramesToCapture_ = 30;
    float playbackFrameRate_ = 5.0f;
    std::function<QDateTime()> clock_;
};

} // namespace kelvarion
