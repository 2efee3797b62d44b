/*
 * Checks timer order, repetition, cancelling and holding back during a modal session on a virtual
 * clock driven by advance, then repeats the cancel case on the real Qt event loop. Tasks write to
 * a trace or counter they capture by reference, so the order of running can be compared exactly
 * and without waiting.
 */
#include "platform/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;
using kelvarion::Scheduler;
using kelvarion::VirtualScheduler;

TEST(VirtualScheduler, TimersDueTogetherRunInSchedulingOrderAtTheirDueTime) {
    VirtualScheduler s;
    std::string trace;
    s.scheduleAfter(100ms, [&] { trace += "b" + std::to_string(s.now().count()) + " "; });
    s.scheduleAfter(50ms, [&] {
        trace += "a" + std::to_string(s.now().count()) + " ";
        // Set from inside the task at 50, this is due at 50 + 50 = 100, level with the first
        // timer, which was scheduled earlier and so runs first.
        s.scheduleAfter(50ms, [&] { trace += "c" + std::to_string(s.now().count()) + " "; });
    });
    s.advance(99ms);
    EXPECT_EQ(trace, "a50 ");
    s.advance(1ms);
    EXPECT_EQ(trace, "a50 b100 c100 ");
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(VirtualScheduler, RepeatingTimersAndCancel) {
    VirtualScheduler s;
    int ticks = 0;
    const auto id = s.scheduleRepeating(250ms, [&] { ++ticks; });
    // Due at 250, 500, 750 and 1000: a timer due exactly at the end of the step still runs.
    s.advance(1000ms);
    EXPECT_EQ(ticks, 4);
    s.cancel(id);
    s.advance(1000ms);
    EXPECT_EQ(ticks, 4);
    s.cancel(id); // unknown now: nothing happens
}

TEST(VirtualScheduler, DefaultModeTimersWaitForTheModalSession) {
    VirtualScheduler s;
    std::string trace;
    s.scheduleAfter(10ms, [&] { trace += "default "; });
    s.scheduleAfter(
        10ms, [&] { trace += "common "; }, Scheduler::Mode::Common);
    s.setModalSessionActive(true);
    s.advance(20ms);
    EXPECT_EQ(trace, "common ");
    // Ending the session runs the overdue default timer at once, without another advance.
    s.setModalSessionActive(false);
    EXPECT_EQ(trace, "common default ");
}

TEST(QtScheduler, FiresOnTheEventLoopAndSurvivesCancelFromItsOwnTask) {
    kelvarion::QtScheduler s;
    int fired = 0;
    Scheduler::TimerId repeating = 0;
    // The task captures the id by reference because it is assigned only when this call returns.
    repeating = s.scheduleRepeating(
        1ms,
        [&] {
            if (++fired == 3)
                s.cancel(repeating);
        },
        Scheduler::Mode::Default);
    QElapsedTimer clock;
    clock.start();
    while (fired < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(s.isScheduled(repeating));
}
