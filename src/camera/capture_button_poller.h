#pragma once

#include "platform/scheduler.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvarion {

class LEDControl;
class SettingsStore;
struct ProcessState;
class ZoqVexAxiControl;

// The camera's capture button (the SnapKey) and the magnification shown beside the live view:
// the poll every 0.25 s through the camera's GPIO scheme, the press handling of the three
// triggers (single touch, double touch with its confirming press, disabled) and the two mode
// settings kept in "SnapKeySetting". A press is told with a signal the application connects to
// its snapshot, recording and freeze operations. At most one chain of ticks runs; its timer is
// a default-mode timer, so the poll holds while a window-modal sheet runs. Thread: main.
class CaptureButtonPoller final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{250};

    // Actions (low nibble of "SnapKeySetting") and triggers (high nibble).
    static constexpr std::int64_t kTakePicture = 1;
    static constexpr std::int64_t kRecordVideo = 2;
    static constexpr std::int64_t kFreezeFrame = 4;
    static constexpr std::int64_t kSingleTouch = 16;
    static constexpr std::int64_t kDoubleTouch = 32;
    static constexpr std::int64_t kDisabled = 64;

    struct Services {
        Scheduler* scheduler = nullptr;    // required
        ProcessState* state = nullptr;     // default: processState()
        SettingsStore* settings = nullptr; // "SnapKeySetting"; default: the standard store
        // The device objects of the camera in use; either may answer none.
        std::function<LEDControl*()> firstLEDControl;
        std::function<ZoqVexAxiControl*()> firstZoqVexAxiControl;
    };

    explicit CaptureButtonPoller(Services services, QObject* parent = nullptr);
    ~CaptureButtonPoller() override;

    // The modes, from processState().snapKeyModes (restored from "SnapKeySetting").
    std::int64_t snapKeyActionMode() const;
    std::int64_t snapKeyTriggerMode() const;
    // The menu items: the tag becomes the action or the trigger and is stored. Leaving the
    // disabled trigger starts the poll again.
    void changeSnapKeyActionMode(std::int64_t tag);
    void changeSnapKeyTriggerMode(std::int64_t tag);

    // A tick started from outside the chain (camera set-up, leaving the disabled trigger): a
    // chain still scheduled is cancelled first.
    void snapKeySwitchTimer();
    // The camera is shut down: its chain ends.
    void stop();
    bool pollScheduled() const;

    // Acts on a press; the poll passes channel 1.
    void snapKeySwitchWasPressed(int channel);
    // Reads the magnification and shows it; the poll passes device 1.
    void readAutoMagnificationLevelForDevice(int device);
    // A first press of the double touch waits for its confirmation.
    bool snapKeyConfirmPending() const { return snapKeyConfirmPending_; }

    // The text of a magnification as the main window shows it ("%0.1fx"); empty for device 1
    // at 0.1 or less (no reading).
    static QString magnificationText(int device, float magnification);

signals:
    // What a press does.
    void snapshotRequested(int channel);
    void realTimeMovieStartRequested();
    void recordingStopRequested();
    void freezeRequested(int channel);
    // The live view's prompt: 2 to 6 a prompt, -1 and 0 none.
    void snapKeyStatusMessageChanged(int code);
    // A magnification was read: the live magnification of the device and the text of the main
    // window's magnification field.
    void magnificationRead(int device, float magnification, const QString& text);

private:
    ProcessState& state() const;
    void tick();
    // Runs the step on the main thread after the current pass, while this object lives.
    void later(std::function<void(CaptureButtonPoller&)> step);

    Services services_;
    Scheduler::TimerId snapKeyPollTimer_ = 0;
    bool snapKeyConfirmPending_ = false;
    std::shared_ptr<CaptureButtonPoller*> self_;
};

} // namespace kelvarion
