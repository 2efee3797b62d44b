#pragma once

#include "capture/recording_settings.h"

#include <QDateTime>
#include <QDialog>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;

namespace kelvarion {

// The time-lapse recording sheet: interval, number of frames after the first and playback rate,
// with the moment the last still is due in local time. Start checks the three entries first; an
// unusable one keeps the sheet open with the problem shown. Thread: main.
class TimeLapseController : public QDialog {
    Q_OBJECT
public:
    using StartHandler = std::function<void(const QVariantMap&)>;

    explicit TimeLapseController(QWidget* parent = nullptr);

    bool startRecordingNow() const { return startRecordingNow_; }
    float frameCaptureInterval() const { return frameCaptureInterval_; }
    std::int32_t numberOfFramesToCapture() const { return numberOfFramesToCapture_; }
    float playbackFrameRate() const { return playbackFrameRate_; }
    void setMovieFolder(const QUrl& folder) { movieFolder_ = folder; }
    const QUrl& movieFolder() const { return movieFolder_; }
    // Receives the start dictionary; by default it is posted as
    // "Kelvarion Start Recording Time-lapse Notification".
    void setStartHandler(StartHandler handler) { startHandler_ = std::move(handler); }
    // The clock of the end time (tests).
    void setClock(std::function<QDateTime()> clock);

    // Reads the interval and the count and shows the end time.
    void getFramesToCapture();
    // Sheet actions.
    void startRecording();
    void cancelRequest();

    // Outlets.
    QLabel* endRecordingTime() const { return endRecordingTime_; }
    QLineEdit* frameCaptureIntervalEntry() const { return frameCaptureIntervalEntry_; }
    QLineEdit* numberOfFramesToCaptureEntry() const { return numberOfFramesToCaptureEntry_; }
    QLineEdit* playbackFrameRateEntry() const { return playbackFrameRateEntry_; }
    QLabel* problemText() const { return problemText_; }

private:
    void showProblem(const QString& problem);

    QLabel* endRecordingTime_ = nullptr;
    QLineEdit* frameCaptureIntervalEntry_ = nullptr;
    QLineEdit* numberOfFramesToCaptureEntry_ = nullptr;
    QLineEdit* playbackFrameRateEntry_ = nullptr;
    QLabel* problemText_ = nullptr;
    float frameCaptureInterval_ = 1.0f;
    std::int32_t numberOfFramesToCapture_ = 30;
    float playbackFrameRate_ = 5.0f;
    bool startRecordingNow_ = false;
    QUrl movieFolder_;
    StartHandler startHandler_;
    std::function<QDateTime()> clock_;
};

} // namespace kelvarion
