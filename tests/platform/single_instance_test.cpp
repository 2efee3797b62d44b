/*
 * Plays several starts of the application within one process and checks which of them runs, hands
 * over its files or refuses. The starts find each other through the socket and lock files in a
 * shared temporary folder. A running instance answers from its event loop, so a later start that
 * expects an answer claims on another thread while the test thread processes events. Signals of
 * the running instance are collected in the fixture and compared afterwards.
 */
#include "platform/single_instance.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace kelvarion::testing {
namespace {

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;

// Keeps the folder and the counters of one test. The instances are locals of the test body and are
// destroyed before the fixture, so the connections that capture it do not outlive it.
class SingleInstanceTest : public ::testing::Test {
protected:
    // A later start of `deliverable` on its own thread, while this one serves the running one.
    Claim laterStart(const QString& deliverable, const QStringList& files,
                     std::chrono::milliseconds wait = 5000ms) {
        // Capturing by reference is sound because get() below waits for the thread before this
        // function returns.
        auto later = std::async(std::launch::async, [&] {
            SingleInstance instance(deliverable, folder.path());
            return instance.claim(files, wait);
        });
        // Blocking in get() straight away would stop the event loop that has to answer, and the
        // claim would run out its wait. The 20 s limit lies well above the default wait of 5 s, so
        // a claim without an answer ends first.
        EXPECT_TRUE(runEventsUntil([&] { return later.wait_for(0ms) == std::future_status::ready; },
                                   20000));
        return later.get();
    }
    void watch(SingleInstance& running) {
        QObject::connect(&running, &SingleInstance::filesReceived, [this](const QStringList& f) {
            received.append(f);
            ++messages;
        });
        QObject::connect(&running, &SingleInstance::activationRequested, [this] { ++raised; });
    }

    QTemporaryDir folder;
    QStringList received;
    int messages = 0;
    int raised = 0;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFilesOverAndBringsTheFirstToTheFront) {
    SingleInstance first(QStringLiteral("kelvarion"), folder.path());
    ASSERT_EQ(first.claim({}), Claim::First);
    watch(first);
    EXPECT_EQ(laterStart(QStringLiteral("kelvarion"), {"relative.png", "/abs/b.png"}),
              Claim::HandedOver);
    // Waits for the activation before looking at the files, because signals reach the fixture
    // while events run.
    ASSERT_TRUE(runEventsUntil([&] { return raised == 1; }));
    // The relative name arrives as an absolute path, resolved against the working directory, which
    // both starts share here.
    EXPECT_EQ(received,
              (QStringList{QDir::current().absoluteFilePath("relative.png"), "/abs/b.png"}));
    // Without files it still comes to the front.
    EXPECT_EQ(laterStart(QStringLiteral("kelvarion"), {}), Claim::HandedOver);
    ASSERT_TRUE(runEventsUntil([&] { return raised == 2; }));
    // The second hand-over had no files, so it raised the window without sending another file
    // message.
    EXPECT_EQ(messages, 1);
}

TEST_F(SingleInstanceTest, AHandOverTooLargeForOneMessageIsSplitNeverDropped) {
    SingleInstance first(QStringLiteral("kelvarion"), folder.path());
    ASSERT_EQ(first.claim({}), Claim::First);
    watch(first);
    QStringList files;
    // The paths come to 3000 × 161 characters plus 10,890 digits, nearly 494,000 in all. The
    // unique number in each shows up a lost, repeated or misplaced part.
    for (int i = 0; i < 3000; ++i)
        files.append(QStringLiteral("/pictures/%1/").arg(i) + QString(150, QLatin1Char('p')));
    EXPECT_EQ(laterStart(QStringLiteral("kelvarion"), files), Claim::HandedOver);
    ASSERT_TRUE(runEventsUntil([&] { return raised == 1; }));
    // The parts are appended as they arrive, so equality also proves that their order is kept.
    EXPECT_EQ(received, files);
    EXPECT_GT(messages, 1);
}

TEST_F(SingleInstanceTest, ARunningInstanceThatDoesNotAnswerIsNotSuccess) {
    SingleInstance first(QStringLiteral("kelvarion"), folder.path());
    ASSERT_EQ(first.claim({}), Claim::First);
    watch(first);
    // Its event loop does not run meanwhile: it never answers.
    SingleInstance later(QStringLiteral("kelvarion"), folder.path());
    // The short wait keeps the test quick, since it has to run out in full.
    EXPECT_EQ(later.claim({"/a.png"}, 300ms), Claim::NoAnswer);
    EXPECT_EQ(later.claimText(Claim::NoAnswer),
              localizedFormat(QStringLiteral("Instance not answering"),
                              localizedString(QStringLiteral("Instance name current"))));
}

TEST_F(SingleInstanceTest, TheOtherDeliverableRefusesToStartAndIsToldNothing) {
    {
        SingleInstance current(QStringLiteral("kelvarion"), folder.path());
        ASSERT_EQ(current.claim({}), Claim::First);
        watch(current);
        // The two deliverables have different names but exclude each other when they use the same
        // folder.
        SingleInstance earlier(QStringLiteral("kelvarion-earlier"), folder.path());
        EXPECT_EQ(earlier.claim({"/a.png"}), Claim::OtherRunning);
        EXPECT_TRUE(earlier.claimText(Claim::OtherRunning)
                        .contains(localizedString(QStringLiteral("Instance name current"))));
        // Lets anything already queued arrive, so that the zero counts below are not merely read
        // too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(received.isEmpty());
        EXPECT_EQ(raised, 0);
    }
    // Once it has quit, the other one runs.
    SingleInstance earlier(QStringLiteral("kelvarion-earlier"), folder.path());
    // The end of the block destroyed the other instance, which gave up its claim.
    EXPECT_EQ(earlier.claim({}), Claim::First);
    // The exclusion works in both directions.
    EXPECT_EQ(laterStart(QStringLiteral("kelvarion"), {}), Claim::OtherRunning);
}

TEST_F(SingleInstanceTest, WhatACrashedInstanceLeftIsTakenOver) {
    // Its socket file and its lock file, which nobody holds any more.
    for (const char* name : {"kelvarion.socket", "kelvarion.lock"}) {
        // The files exist but carry no lock, so their presence alone must not pass for a running
        // instance.
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kelvarion");
    }
    SingleInstance instance(QStringLiteral("kelvarion"), folder.path());
    ASSERT_EQ(instance.claim({}), Claim::First);
    watch(instance);
    // Being first is not enough: a later start must reach this instance, so the stale socket file
    // has to have been replaced by a working one.
    EXPECT_EQ(laterStart(QStringLiteral("kelvarion"), {}), Claim::HandedOver);
}

TEST_F(SingleInstanceTest, WithoutALockFileTheApplicationRunsUnguardedAndSaysWhy) {
    // A directory under the lock's name cannot be opened as a file, whatever the rights of the
    // user running the test.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("kelvarion.lock")));
    LogCapture log;
    SingleInstance instance(QStringLiteral("kelvarion"), folder.path());
    EXPECT_EQ(instance.claim({}, 300ms), Claim::First);
    EXPECT_FALSE(log.lines().isEmpty());
}

} // namespace
} // namespace kelvarion::testing
