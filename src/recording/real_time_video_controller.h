#pragma once

#include "recording/recording_sheet.h"

class QCheckBox;
class QLineEdit;

namespace kelvarion {

// The real-time recording sheet: frame rate (carried only) and an optional time limit. Start
// hands the start dictionary on and closes the sheet; a time limit that is no positive number
// keeps it open with the problem shown. Thread: main.
class RealTimeVideoController : public RecordingSheet {
    Q_OBJECT
public:
    explicit RealTimeVideoController(QWidget* parent = nullptr);

    float frameRate() const { return frameRate_; }
    float numberOfSecondsToRecord() const { return numberOfSecondsToRecord_; }
    // The start dictionary is posted as "Kelvarion Start Recording Real-time Notification"
    // unless a start handler is set.

    // Sheet actions.
    void startRecording() override;
    void cancelRealTimeVideoRequest();

    // Outlets.
    QLineEdit* frameRateEntry() const { return frameRateEntry_; }
    QCheckBox* recordingTimeLimitCheckbox() const { return recordingTimeLimitCheckbox_; }
    QLineEdit* timeLimitSecondsEntry() const { return timeLimitSecondsEntry_; }

private:
    QLineEdit* frameRateEntry_ = nullptr;
    QCheckBox* recordingTimeLimitCheckbox_ = nullptr;
    QLineEdit* timeLimitSecondsEntry_ = nullptr;
    float frameRate_ = 15.0f;
    float numberOfSecondsToRecord_ = 30.0f;
};

} // namespace kelvarion
