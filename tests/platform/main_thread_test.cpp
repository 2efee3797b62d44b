#include "platform/main_thread.h"
#include "support/event_loop.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace kelvarion {
namespace {

using testing::runEventsUntil;

// Tasks of a context run in the order queued, between the plain ones; those of a context gone
// before the event loop reaches them are dropped, whichever thread queued them.
TEST(MainThread, TasksOfAContextRunInOrderOnlyWhileItExists) {
    std::vector<int> ran;
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    const QPointer<QObject> goneGuard(gone.get());
    bool last = false;

    mainthread::runOnMain([&] { ran.push_back(1); });
    mainthread::runOnMain(kept.get(), [&] { ran.push_back(2); });
    mainthread::runOnMain(gone.get(), [&] { ran.push_back(-1); });
    std::thread worker([&] {
        mainthread::runOnMain(goneGuard, [&] { ran.push_back(-2); });
        mainthread::runOnMain(QPointer<QObject>(kept.get()), [&] { ran.push_back(3); });
    });
    worker.join();
    mainthread::runOnMain([&] {
        ran.push_back(4);
        last = true;
    });
    gone.reset();

    ASSERT_TRUE(runEventsUntil([&] { return last; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainThread, ATaskOfAContextDestroyedByAnEarlierTaskIsDropped) {
    auto context = std::make_unique<QObject>();
    bool ran = false, done = false;
    mainthread::runOnMain([&] { context.reset(); });
    mainthread::runOnMain(context.get(), [&] { ran = true; });
    mainthread::runOnMain([&] { done = true; });
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace kelvarion
