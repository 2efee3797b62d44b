#pragma once

#include <QDialog>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kelvarion {

// The real-time recording sheet: frame rate (carried only) and an optional time limit. Start
// hands the start dictionary on and closes the sheet; a time limit that is no positive number
// keeps it open with the problem shown. Thread: main.
class RealTimeVideoController : public QDialog {
    Q_OBJECT
public:
    using StartHandler = std::function<void(const QVariantMap&)>;

    explicit RealTimeVideoController(QWidget* parent = nullptr);

    float frameRate() const { return frameRate_; }
    float numberOfSecondsToRecord() const { return numberOfSecondsToRecord_; }
    bool startRecordingNow() const { return startRecordingNow_; }
    void setMovieFolder(const QUrl& folder) { movieFolder_ = folder; }
    const QUrl& movieFolder() const { return movieFolder_; }
    // Receives the start dictionary; by default it is posted as
    // "Kelvarion Start Recording Real-time Notification".
    void setStartHandler(StartHandler handler) { startHandler_ = std::move(handler); }

    // Sheet actions.
    void startRecording();
    void cancelRealTimeVideoRequest();

    // Outlets.
    QLineEdit* frameRateEntry() const { return frameRateEntry_; }
    QCheckBox* recordingTimeLimitCheckbox() const { return recordingTimeLimitCheckbox_; }
    QLineEdit* timeLimitSecondsEntry() const { return timeLimitSecondsEntry_; }
    QLabel* problemText() const { return problemText_; }

private:
    QLineEdit* frameRateEntry_ = nullptr;
    QCheckBox* recordingTimeLimitCheckbox_ = nullptr;
    QLineEdit* timeLimitSecondsEntry_ = nullptr;
    QLabel* problemText_ = nullptr;
    float frameRate_ = 15.0f;
    float numberOfSecondsToRecord_ = 30.0f;
    bool startRecordingNow_ = false;
    QUrl movieFolder_;
    StartHandler startHandler_;
};

} // namespace kelvarion
