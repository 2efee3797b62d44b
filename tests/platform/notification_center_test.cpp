/*
 * Checks how NotificationCenter hands a posted notification to the observers registered under its
 * name: their order, changes to the registry in the middle of a post, posts from several threads,
 * and removal by scope. The observers record their calls in locals, which are compared as soon as
 * post() returns, with no event loop in between.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kelvarion::Notification;
using kelvarion::NotificationCenter;

TEST(NotificationCenter, DeliversInRegistrationOrderToMatchingNamesOnly) {
    NotificationCenter center;
    std::vector<int> calls;
    center.addObserver("A", [&](const Notification& n) { calls.push_back(n.object.toInt()); });
    center.addObserver("B", [&](const Notification&) { calls.push_back(-1); });
    center.addObserver("A", [&](const Notification& n) { calls.push_back(n.object.toInt() * 10); });
    // The value 7 gives 7 from the first "A" observer and 7 * 10 = 70 from the other; a call to
    // "B" would have added -1.
    center.post("A", 7);
    EXPECT_EQ(calls, (std::vector<int>{7, 70}));
}

TEST(NotificationCenter, ObserversMayChangeTheRegistryAndPostWhileAPostRuns) {
    NotificationCenter center;
    std::vector<QString> calls;
    // Captured by reference, because the token is known only after the first observer has been
    // registered.
    NotificationCenter::Token second = 0;
    center.addObserver("A", [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(second); // removed during the post: not called any more
        center.addObserver("A", [&](const Notification&) { calls.push_back("late"); });
        center.post("B");
    });
    second = center.addObserver("A", [&](const Notification&) { calls.push_back("second"); });
    center.addObserver("B", [&](const Notification&) { calls.push_back("nested"); });
    center.post("A");
    EXPECT_EQ(calls, (std::vector<QString>{"first", "nested"}));
    calls.clear();
    // "first" runs again and adds another "late", which has to wait for the next post. The single
    // "late" seen here is the one added during the previous post, and it comes after "nested"
    // because the inner post finishes first.
    center.post("A");
    EXPECT_EQ(calls, (std::vector<QString>{"first", "nested", "late"}));
}

TEST(NotificationCenter, PostsFromManyThreadsReachEveryObserver) {
    NotificationCenter center;
    std::atomic<int> count{0};
    center.addObserver("tick", [&](const Notification&) { ++count; });
    std::vector<std::thread> threads;
    // 8 threads with 500 posts each must give 4000 calls. The counter is atomic because posts
    // overlap, and it is read after the joins.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                center.post("tick");
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(count.load(), 8 * 500);
}

TEST(NotificationCenter, RegistrationRemovesItsObserverWhenDestroyed) {
    NotificationCenter center;
    int calls = 0;
    {
        // The registration lives for this block, so the post inside it is counted and the one
        // after it finds no observer.
        kelvarion::ObserverRegistration reg(center, "A", [&](const Notification&) { ++calls; });
        center.post("A");
    }
    center.post("A");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}
