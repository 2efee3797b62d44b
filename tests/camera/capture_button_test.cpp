// The camera button's poll on the virtual clock, against the simulated camera of each GPIO
// scheme, and its press handling.
#include "camera/capture_button_poller.h"
#include "camera/zoq_vex_axi_control.h"
#include "lighting_rig.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace kelvarion {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// The poller on the simulated camera; everything it tells is written to log.
class ButtonRig {
public:
    // readings() recognises the lines of the default scheme 16 only. The lambdas are connected
    // without a receiver object, so these connections last until the poller is destroyed.
    explicit ButtonRig(int scheme = 16) {
        state.snapKeySupported = true;
        state.gpioMode = scheme;
        rig.camera->setButtonPressed(false);
        QObject::connect(&poller, &CaptureButtonPoller::snapshotRequested,
                         [this](int c) { log.push_back("snapshot " + std::to_string(c)); });
        QObject::connect(&poller, &CaptureButtonPoller::freezeRequested,
                         [this](int c) { log.push_back("freeze " + std::to_string(c)); });
        QObject::connect(&poller, &CaptureButtonPoller::realTimeMovieStartRequested,
                         [this] { log.push_back("start movie"); });
        QObject::connect(&poller, &CaptureButtonPoller::recordingStopRequested,
                         [this] { log.push_back("stop movie"); });
        QObject::connect(&poller, &CaptureButtonPoller::snapKeyStatusMessageChanged,
                         [this](int code) { log.push_back("prompt " + std::to_string(code)); });
        QObject::connect(&poller, &CaptureButtonPoller::magnificationRead,
                         [this](int device, float, const QString& text) {
                             log.push_back("magnification " + std::to_string(device) + " '" +
                                           text.toStdString() + "'");
                         });
    }
    // The destructor's body runs before the members are destroyed, so tasks still in the main
    // queue find the poller and the log alive. Left behind, they would run later against destroyed
    // objects.
    ~ButtonRig() { mainthread::runQueuedMainTasks(); }

    // Moves the clock and runs what the ticks handed to the main thread.
    void run(std::chrono::milliseconds by) {
        scheduler.advance(by);
        mainthread::runQueuedMainTasks();
    }
    void press(bool down) { rig.camera->setButtonPressed(down); }
    void setModes(std::int64_t modes) { state.snapKeyModes = modes; }
    // Log entries since the last call.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    // How many button readings of scheme 16 the camera saw.
    long readings() const {
        const expect::Lines lines = rig.lines();
        // The whole line has to match, so a request that failed is not counted: its line ends with
        // a status such as !stall.
        return std::count(lines.begin(), lines.end(), "SET u4 0A00: 08 06 02");
    }

    ProcessState state;
    VirtualScheduler scheduler;
    QTemporaryDir home;
    SettingsStore settings{home.filePath(QStringLiteral("settings.plist"))};
    LedRig rig;
    std::unique_ptr<ZoqVexAxiControl> zoq;
    // Both lambdas look up their object when called, not when the poller is made. A test can
    // therefore create or reset zoq later, and the poller gets a null pointer while it is empty.
    CaptureButtonPoller poller{{&scheduler, &state, &settings, [this] { return &rig.led; },
                                [this] {
                                    return zoq.get();
                                }}};
    Log log;
};

TEST(CaptureButtonPoll, EverySchemeTakesOnePicturePerPressAndAFailedReadIsNoPress) {
    for (int scheme : {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16, 17}) {
        SCOPED_TRACE("scheme " + std::to_string(scheme));
        ButtonRig b(scheme);
        // The start reads the button at once, here while it is released. The press below is first
        // seen by the tick 250 ms later, as a change from released to pressed.
        b.poller.snapKeySwitchTimer();
        b.press(true);
        b.run(250ms);
        EXPECT_EQ(b.take(), Log{"snapshot 1"});
        b.run(500ms); // held: no second picture
        EXPECT_EQ(b.take(), Log{});
        b.press(false);
        b.run(250ms);
        // Pressed again, but every read from the camera fails for one tick.
        b.press(true);
        b.rig.camera->failWhere([](const ControlRequest& r) { return r.isIn(); }, usbstatus::kStall,
                                -1);
        b.run(250ms);
        EXPECT_EQ(b.take(), Log{});
        b.rig.camera->clearFailures();
        // The button has been down since before the failed tick. That read counted as released, so
        // this tick sees a new press; had it counted as pressed, this would look like a held
        // button and give no picture.
        b.run(250ms);
        EXPECT_EQ(b.take(), Log{"snapshot 1"});
    }
}

TEST(CaptureButtonPoll, RunsEveryQuarterSecondOneChainAtATime) {
    ButtonRig b;
    // Camera set-up's start, a second start and leaving the disabled trigger: one chain.
    b.poller.snapKeySwitchTimer();
    b.poller.snapKeySwitchTimer();
    // setModes writes the state directly and starts nothing. It makes the next call a change away
    // from the disabled trigger, which is the case that starts the poll.
    b.setModes(CaptureButtonPoller::kTakePicture | CaptureButtonPoller::kDisabled);
    b.poller.changeSnapKeyTriggerMode(CaptureButtonPoller::kSingleTouch);
    // Both starts and the trigger change read the button right away, which makes three, but each
    // start replaces the tick scheduled before it. The 1000 ms below then bring 1000 / 250 = 4
    // readings; three chains side by side would bring 12.
    EXPECT_EQ(b.readings(), 3);
    EXPECT_EQ(b.scheduler.pendingCount(), 1u);
    b.run(1000ms);
    EXPECT_EQ(b.readings(), 3 + 4);
    EXPECT_TRUE(b.poller.pollScheduled());
    b.poller.stop();
    b.run(1000ms);
    EXPECT_EQ(b.readings(), 7);
    EXPECT_EQ(b.scheduler.pendingCount(), 0u);
}

TEST(CaptureButtonPoll, HoldsWhileAWindowModalSheetRuns) {
    ButtonRig b;
    b.poller.snapKeySwitchTimer();
    b.scheduler.setModalSessionActive(true);
    b.press(true);
    b.run(2000ms);
    EXPECT_EQ(b.readings(), 1);
    EXPECT_EQ(b.take(), Log{});
    // The tick that fell due runs when the sheet ends, and the chain goes on from there.
    b.scheduler.setModalSessionActive(false);
    // The clock stands still here. The overdue tick comes through the main queue, and it comes
    // once although the 2000 ms covered eight periods. It finds the button still down and takes
    // the picture.
    mainthread::runQueuedMainTasks();
    EXPECT_EQ(b.readings(), 2);
    EXPECT_EQ(b.take(), Log{"snapshot 1"});
    b.run(250ms);
    EXPECT_EQ(b.readings(), 3);
}

TEST(CaptureButtonPoll, DisabledTriggerOnlyReadsTheMagnificationAndNoButtonEndsThePoll) {
    ButtonRig b;
    b.zoq =
        std::make_unique<ZoqVexAxiControl>(b.rig.led.getDeviceInterface(), b.rig.camera->pauser());
    b.state.deviceFeatures = 0x01;
    b.setModes(CaptureButtonPoller::kTakePicture | CaptureButtonPoller::kDisabled);
    b.press(true);
    b.poller.snapKeySwitchTimer();
    b.run(500ms);
    // The button was down all the time and was still not read. The poll itself did run: the ticks
    // at 0, 250 and 500 ms leave the three entries below.
    EXPECT_EQ(b.readings(), 0);
    // A camera whose fit never ran reads 1.0.
    EXPECT_EQ(b.take(), Log(3, "magnification 1 '1.0x'"));

    // Without a microcontroller object the field is empty.
    b.zoq.reset();
    b.run(250ms);
    EXPECT_EQ(b.take(), Log{"magnification 1 ''"});

    // A camera without a button ticks once and stops.
    b.state.snapKeySupported = false;
    // This start takes the place of the tick still pending from the chain above. It reads the
    // magnification once more and schedules nothing, so the next second on the clock adds no
    // further entry.
    b.poller.snapKeySwitchTimer();
    EXPECT_FALSE(b.poller.pollScheduled());
    b.run(1000ms);
    EXPECT_EQ(b.take(), Log{"magnification 1 ''"});
}

// A failed read differs from a missing microcontroller object. Without the object an empty text is
// sent, as in the test above; after a failed read no signal comes at all, so a receiver keeps the
// last text.
TEST(CaptureButtonPoll, APositionThatCannotBeReadLeavesTheMagnificationShown) {
    ButtonRig b;
    b.zoq =
        std::make_unique<ZoqVexAxiControl>(b.rig.led.getDeviceInterface(), b.rig.camera->pauser());
    b.zoq->initMeasurementSupportForPID(0x09E0); // its family's register reads
    b.state.deviceFeatures = 0x01;
    b.rig.camera->failWhere([](const ControlRequest& r) { return r.isIn(); }, usbstatus::kStall,
                            -1);
    b.poller.readAutoMagnificationLevelForDevice(1);
    EXPECT_EQ(b.take(), Log{});
}

TEST(CaptureButtonPoll, MagnificationTextHasOneDecimalAndIsEmptyWithoutAReading) {
    // 0.05 is above zero and still gives an empty text, so it is a lower limit and not just zero
    // that decides. Larger values keep one decimal: 12.34 becomes 12.3x.
    const std::pair<float, const char*> cases[] = {
        {0.0f, ""}, {0.05f, ""}, {1.0f, "1.0x"}, {12.34f, "12.3x"}, {261.8f, "261.8x"}};
    for (const auto& [magnification, text] : cases)
        EXPECT_EQ(CaptureButtonPoller::magnificationText(1, magnification).toStdString(), text)
            << magnification;
}

TEST(CaptureButtonPress, ActsByActionAndState) {
    struct Case {
        std::int64_t action;
        int channel;
        bool frozen, recording;
        Log expected;
    };
    // The freeze signal is the same for a frozen and a live image, so it does not say which way to
    // switch, while recording picks its signal by movieRecording. Action 3 has two action bits
    // set, as the menu's tags are 1, 2 and 4, and so matches no single action.
    const Case cases[] = {
        {CaptureButtonPoller::kTakePicture, 1, false, false, {"snapshot 1"}},
        {CaptureButtonPoller::kFreezeFrame, 1, false, false, {"freeze 1"}},
        {CaptureButtonPoller::kFreezeFrame, 1, true, false, {"freeze 1"}},
        {CaptureButtonPoller::kRecordVideo, 1, false, false, {"start movie"}},
        {CaptureButtonPoller::kRecordVideo, 1, false, true, {"stop movie"}},
        {CaptureButtonPoller::kRecordVideo, 2, false, false, {}},
        {3, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        ButtonRig b;
        b.setModes(c.action | CaptureButtonPoller::kSingleTouch);
        b.state.imageFrozen = c.frozen;
        b.state.movieRecording = c.recording;
        b.poller.snapKeySwitchWasPressed(c.channel);
        EXPECT_EQ(b.take(), c.expected) << "action " << c.action << " channel " << c.channel;
    }
}

TEST(CaptureButtonPress, DoubleTouchPromptsAndActsOnlyOnTheConfirmingPress) {
    struct Case {
        std::int64_t action;
        bool frozen, recording;
        int prompt;
        std::string act;
    };
    const Case cases[] = {
        {CaptureButtonPoller::kTakePicture, false, false, 2, "snapshot 1"},
        {CaptureButtonPoller::kFreezeFrame, false, false, 3, "freeze 1"},
        {CaptureButtonPoller::kFreezeFrame, true, false, 4, "freeze 1"},
        {CaptureButtonPoller::kRecordVideo, false, false, 5, "start movie"},
        {CaptureButtonPoller::kRecordVideo, false, true, 6, "stop movie"},
    };
    for (const Case& c : cases) {
        ButtonRig b;
        b.setModes(c.action | CaptureButtonPoller::kDoubleTouch);
        b.state.imageFrozen = c.frozen;
        b.state.movieRecording = c.recording;
        const std::string prompt = "prompt " + std::to_string(c.prompt);
        b.poller.snapKeySwitchWasPressed(1);
        EXPECT_EQ(b.take(), Log{prompt});
        EXPECT_TRUE(b.poller.snapKeyConfirmPending());
        b.poller.snapKeySwitchWasPressed(1);
        // The confirming press sends its prompt again, then -1, and acts last. The parentheses
        // around Log keep the macro from splitting the braces at their commas.
        EXPECT_EQ(b.take(), (Log{prompt, "prompt -1", c.act}));
        EXPECT_FALSE(b.poller.snapKeyConfirmPending());
    }

    // A pending confirmation outlives mode changes; a press of another channel needs none.
    ButtonRig b;
    b.setModes(CaptureButtonPoller::kTakePicture | CaptureButtonPoller::kDoubleTouch);
    b.poller.snapKeySwitchWasPressed(1);
    b.poller.changeSnapKeyActionMode(CaptureButtonPoller::kFreezeFrame);
    b.poller.changeSnapKeyTriggerMode(CaptureButtonPoller::kDoubleTouch);
    EXPECT_TRUE(b.poller.snapKeyConfirmPending());
    b.take();
    b.poller.snapKeySwitchWasPressed(2);
    EXPECT_EQ(b.take(), Log{"freeze 2"});
    // The press of channel 2 left the confirmation pending, so this press acts at once. It goes by
    // the mode set now: the first press asked about a picture, but the result is a freeze with
    // prompt 3.
    b.poller.snapKeySwitchWasPressed(1);
    EXPECT_EQ(b.take(), (Log{"prompt 3", "prompt -1", "freeze 1"}));
}

TEST(CaptureButtonModes, MenuChoicesAreStoredInSnapKeySetting) {
    ButtonRig b;
    b.setModes(17);
    const QString key = QString::fromLatin1(names::pref::kSnapKeySetting);
    // Action and trigger share one number, and each change replaces only its own part: 17 is 0x11,
    // the freeze action makes it 0x14 and the double touch below 0x24. setModes wrote only the
    // state, so the stored value comes from these calls.
    b.poller.changeSnapKeyActionMode(CaptureButtonPoller::kFreezeFrame);
    EXPECT_EQ(b.state.snapKeyModes, 0x14);
    EXPECT_EQ(b.settings.integerForKey(key), 0x14);
    EXPECT_EQ(b.take(), Log{});
    // A trigger change removes the prompt; from an enabled trigger it starts no poll.
    b.poller.changeSnapKeyTriggerMode(CaptureButtonPoller::kDoubleTouch);
    EXPECT_EQ(b.state.snapKeyModes, 0x24);
    EXPECT_EQ(b.settings.integerForKey(key), 0x24);
    EXPECT_EQ(b.poller.snapKeyActionMode(), CaptureButtonPoller::kFreezeFrame);
    EXPECT_EQ(b.poller.snapKeyTriggerMode(), CaptureButtonPoller::kDoubleTouch);
    EXPECT_EQ(b.take(), Log{"prompt 0"});
    EXPECT_EQ(b.readings(), 0);
}

} // namespace
} // namespace kelvarion
