/*
 * Tests the serial queue: tasks run in order on the queue's own thread, stop() lets the running
 * task finish and drops the waiting ones, and stop(true) keeps serving the main thread meanwhile.
 */
#include "capture/serial_queue.h"
#include "platform/main_thread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kelvarion {
namespace {

TEST(SerialQueueTest, RunsInOrderOnItsThreadAndStopDropsTheRest) {
    SerialQueue queue(QStringLiteral("test"));
    std::vector<int> order;
    std::atomic<bool> onQueue{true};
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            order.push_back(i);
            onQueue = onQueue && queue.isCurrent();
        });
    // Only queue tasks write to the plain vector, so it may be read here once the queue is idle.
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());

    std::atomic<bool> started{false}, release{false};
    std::atomic<int> ran{0};
    queue.async([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
        ++ran;
    });
    // Adds 10 so that a task wrongly run would show as 11 instead of 1.
    queue.async([&] { ran += 10; });
    // Without this wait, stop() could drop the first task too.
    while (!started)
        std::this_thread::yield();
    // stop() blocks this thread, so another one has to release the task.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    queue.stop(); // the running task finishes, the queued one is dropped
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(queue.async([&] { ++ran; }));
    EXPECT_TRUE(queue.isStopped());
}

TEST(SerialQueueTest, StopServesATaskThatWaitsForTheMainThread) {
    SerialQueue queue(QStringLiteral("still"));
    std::atomic<bool> started{false}, ranOnMain{false};
    queue.async([&] {
        started = true;
        mainthread::runOnMainAndWait([&] { ranOnMain = true; });
    });
    while (!started)
        std::this_thread::yield();
    queue.stop(true); // would deadlock without serving the main thread
    EXPECT_TRUE(ranOnMain);
}

} // namespace
} // namespace kelvarion
