/*
 * Runs a timer chain that reads the camera button and the magnification and turns presses into
 * signals. A tick hands its work to later() and then arms the next tick itself. Action and trigger
 * share one integer in the process state, so a change to one must keep the bits of the other. A
 * double touch is remembered between presses in snapKeyConfirmPending_.
 */
#include "camera/capture_button_poller.h"

#include "camera/led_control.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

namespace kelvarion {

CaptureButtonPoller::CaptureButtonPoller(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , self_(std::make_shared<CaptureButtonPoller*>(this)) {
    Q_ASSERT(services_.scheduler);
}

CaptureButtonPoller::~CaptureButtonPoller() {
    *self_ = nullptr;
    // The timer's callback captures this directly, so it has to be cancelled here; steps queued by
    // later() are stopped by the cleared self_ instead.
    services_.scheduler->cancel(snapKeyPollTimer_);
}

ProcessState& CaptureButtonPoller::state() const {
    return services_.state ? *services_.state : processState();
}

std::int64_t CaptureButtonPoller::snapKeyActionMode() const {
    // With snapKeyModes at 33 (0x21) this gives 1, take picture, and the trigger mask gives 32,
    // double touch.
    return state().snapKeyModes & 0x0F;
}

std::int64_t CaptureButtonPoller::snapKeyTriggerMode() const {
    return state().snapKeyModes & 0xF0;
}

void CaptureButtonPoller::changeSnapKeyActionMode(std::int64_t tag) {
    ProcessState& s = state();
    // The tag is ORed in unmasked, so it must fit the low nibble. From 33, tag 4 gives 32 | 4 =
    // 36: freeze frame, still on double touch.
    s.snapKeyModes = (s.snapKeyModes & 0xF0) | tag;
    SettingsStore& settings = services_.settings ? *services_.settings : SettingsStore::standard();
    settings.setInteger(QString::fromLatin1(names::pref::kSnapKeySetting), s.snapKeyModes);
}

void CaptureButtonPoller::changeSnapKeyTriggerMode(std::int64_t tag) {
    ProcessState& s = state();
    // Read before the write below, because the accessor looks at the same integer.
    const std::int64_t old = snapKeyTriggerMode();
    s.snapKeyModes = (s.snapKeyModes & 0x0F) | tag;
    SettingsStore& settings = services_.settings ? *services_.settings : SettingsStore::standard();
    settings.setInteger(QString::fromLatin1(names::pref::kSnapKeySetting), s.snapKeyModes);
    emit snapKeyStatusMessageChanged(0);
    // Going from 64 to 16 runs a tick at once; going from 16 to 32 leaves the present chain as it
    // is.
    if (old == kDisabled && tag != kDisabled)
        snapKeySwitchTimer();
}

void CaptureButtonPoller::snapKeySwitchTimer() {
    stop();
    tick();
}

void CaptureButtonPoller::stop() {
    services_.scheduler->cancel(snapKeyPollTimer_);
    snapKeyPollTimer_ = 0;
}

bool CaptureButtonPoller::pollScheduled() const {
    return snapKeyPollTimer_ && services_.scheduler->isScheduled(snapKeyPollTimer_);
}

void CaptureButtonPoller::tick() {
    // The timer that led here has fired, so its ID is dropped; pollScheduled() then answers false
    // unless a new one is set below.
    snapKeyPollTimer_ = 0;
    ProcessState& s = state();
    if (snapKeyTriggerMode() != kDisabled && s.snapKeySupported) {
        LEDControl* led = services_.firstLEDControl ? services_.firstLEDControl() : nullptr;
        if (led && led->snapkeySwitchPressed(s.gpioMode))
            later([](CaptureButtonPoller& poller) { poller.snapKeySwitchWasPressed(1); });
    }
    if (s.deviceFeatures & 0x01)
        later([](CaptureButtonPoller& poller) { poller.readAutoMagnificationLevelForDevice(1); });
    // Depends on the support flag, not on the trigger: with the trigger disabled the chain goes
    // on, without reading the button.
    if (s.snapKeySupported)
        snapKeyPollTimer_ = services_.scheduler->scheduleAfter(kPollInterval, [this] { tick(); });
}

// The step holds a weak pointer to self_, so it does not prolong the object's life; it is skipped
// if the storage is gone or the pointer in it was cleared.
void CaptureButtonPoller::later(std::function<void(CaptureButtonPoller&)> step) {
    std::weak_ptr<CaptureButtonPoller*> self = self_;
    mainthread::runOnMain([self, step = std::move(step)] {
        if (const auto alive = self.lock(); alive && *alive)
            step(**alive);
    });
}

void CaptureButtonPoller::snapKeySwitchWasPressed(int channel) {
    const ProcessState& s = state();
    const std::int64_t action = snapKeyActionMode();
    // A press on another channel skips the confirmation and goes straight to the action.
    if (snapKeyTriggerMode() == kDoubleTouch && channel == 1) {
        int prompt = -1;
        if (action == kFreezeFrame)
            prompt = s.imageFrozen ? 4 : 3;
        else if (action == kRecordVideo)
            prompt = s.movieRecording ? 6 : 5;
        else if (action == kTakePicture)
            prompt = 2;
        emit snapKeyStatusMessageChanged(prompt);
        // With freeze frame on a live image, the first press emits prompt 3 and returns. The
        // second emits 3 again, then -1 to clear it, resets the flag and goes on to the switch.
        if (!snapKeyConfirmPending_) {
            snapKeyConfirmPending_ = true;
            return;
        }
        emit snapKeyStatusMessageChanged(-1);
        snapKeyConfirmPending_ = false;
    }
    switch (action) {
    case kFreezeFrame:
        emit freezeRequested(channel);
        break;
    case kRecordVideo:
        if (channel != 1)
            break;
        if (s.movieRecording)
            emit recordingStopRequested();
        else
            emit realTimeMovieStartRequested();
        break;
    case kTakePicture:
        emit snapshotRequested(channel);
        break;
    default:
        break;
    }
}

void CaptureButtonPoller::readAutoMagnificationLevelForDevice(int device) {
    ZoqVexAxiControl* zoq =
        services_.firstZoqVexAxiControl ? services_.firstZoqVexAxiControl() : nullptr;
    // Without a control the value stays 0, and for device 1 the signal then carries an empty text,
    // which blanks the field.
    float magnification = 0;
    if (zoq) {
        // A position that could not be read leaves the last reading on show.
        const std::optional<float> reading = zoq->count890Rate();
        if (!reading)
            return;
        magnification = *reading;
    }
    emit magnificationRead(device, magnification, magnificationText(device, magnification));
}

// For device 1, 0 gives an empty string and 2.5 gives "2.5x"; for another device, 0 gives "0.0x".
QString CaptureButtonPoller::magnificationText(int device, float magnification) {
    if (device == 1 && double(magnification) <= 0.1)
        return QString();
    // Always with a decimal point, whatever the locale.
    return QString::number(double(magnification), 'f', 1) + QLatin1Char('x');
}

} // namespace kelvarion
