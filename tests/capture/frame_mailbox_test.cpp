/*
 * Checks how frames pass from posting threads to the thread that runs Qt's event loop. A post
 * replaces the waiting frame and queues a wake-up unless one is pending; processEvents then runs
 * the consumer, which takes the frame out.
 */
#include "capture/frame_mailbox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using kelvarion::FrameMailbox;
using kelvarion::VideoFrame;
using kelvarion::VideoFramePtr;

namespace {
VideoFramePtr frame(std::uint64_t sequence) {
    auto f = std::make_shared<VideoFrame>();
    f->sequence = sequence;
    return f;
}
} // namespace

TEST(FrameMailbox, KeepsOnlyTheNewestFrameAndOneWakeUp) {
    auto mailbox = FrameMailbox::create();
    int wakeUps = 0;
    std::vector<std::uint64_t> seen;
    mailbox->setConsumer([&] {
        ++wakeUps;
        if (auto f = mailbox->take(); f && *f)
            seen.push_back((*f)->sequence);
    });
    std::thread producer([&] {
        for (std::uint64_t i = 1; i <= 1000; ++i)
            mailbox->post(frame(i));
    });
    // The event loop does not run before the join, so all 1000 posts fall under a single pending
    // wake-up.
    producer.join();
    EXPECT_TRUE(mailbox->wakeUpPending());
    QCoreApplication::processEvents();
    // However many frames came, one wake-up showed the last one.
    EXPECT_EQ(wakeUps, 1);
    EXPECT_EQ(seen, std::vector<std::uint64_t>{1000});
    EXPECT_FALSE(mailbox->wakeUpPending());
    // The next post wakes again; a null frame is delivered as "no picture".
    EXPECT_TRUE(mailbox->post(nullptr));
    // False means that no new wake-up was queued, because the one from the post before is still
    // pending.
    EXPECT_FALSE(mailbox->post(nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(wakeUps, 2);
    EXPECT_FALSE(mailbox->take().has_value());
}

TEST(FrameMailbox, HeldFramesAreReleasedAndAGoneMailboxIsSkipped) {
    std::weak_ptr<const VideoFrame> first;
    {
        auto mailbox = FrameMailbox::create();
        auto f = frame(1);
        first = f;
        // Moving the pointer in leaves the mailbox as the only owner; a copy kept here would stop
        // the weak pointer from expiring.
        mailbox->post(std::move(f));
        mailbox->post(frame(2)); // replaces and releases the first
        EXPECT_TRUE(first.expired());
        // The mailbox goes with a wake-up still queued.
    }
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(FrameMailbox, ManyProducersWhileTheMainThreadTakes) {
    auto mailbox = FrameMailbox::create();
    std::atomic<int> taken{0};
    mailbox->setConsumer([&] {
        if (auto f = mailbox->take(); f && *f)
            ++taken;
    });
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
        producers.emplace_back([&, t] {
            for (std::uint64_t i = 0; i < 2000; ++i)
                mailbox->post(frame(static_cast<std::uint64_t>(t) * 10000 + i));
        });
    // The joins run on a thread of their own so that the main thread stays free to process events
    // while frames are posted.
    std::thread joiner([&] {
        for (auto& p : producers)
            p.join();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents();
    joiner.join();
    // A last wake-up may have been queued after the loop's final pass, so events are processed
    // once more before the checks.
    QCoreApplication::processEvents();
    // How many posts share a wake-up depends on timing, so only the lower bound is certain.
    EXPECT_GE(taken.load(), 1);
    EXPECT_FALSE(mailbox->wakeUpPending());
}
