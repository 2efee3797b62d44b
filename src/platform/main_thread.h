#pragma once

#include <QPointer>

#include <functional>

class QObject;

namespace kelvarion::mainthread {

// True on the thread that runs the application's event loop (or when no application exists).
bool isMainThread();

// Queues the task on the main thread's event loop and returns at once, also on the main thread.
// Without an application it runs at once. Tasks run in the order they were queued; the hand-over
// is a mutex-guarded queue, so thread checkers see it.
void runOnMain(std::function<void()> task);

// The same, for work on behalf of an object of the main thread: the task is dropped when the
// context is gone by the time it would run. The context must exist at the call (a worker is
// stopped before its context goes); a thread that may outlive it passes a guard taken on the main
// thread while it existed.
void runOnMain(QObject* context, std::function<void()> task);
void runOnMain(const QPointer<QObject>& context, std::function<void()> task);

// On the main thread: runs the tasks queued with runOnMain() so far, now. For a main thread that
// waits for a worker which may itself be waiting for the main thread. Elsewhere it does nothing.
void runQueuedMainTasks();

// Runs the task on the main thread and waits for it, for a worker that cannot go on without the
// main thread's answer (the snapshot save's live-overlay picture); a worker that only hands work
// over uses runOnMain(). On the main thread it runs inline: a blocking queued call to one's own
// thread would never return. Once quitting has begun the caller stops waiting, so a worker
// joined by the quit cannot deadlock against it; the task may then not run.
void runOnMainAndWait(std::function<void()> task);

// Set by the orderly quit before worker threads are joined.
void beginQuitting();
bool quitting();
// For tests that quit more than once in one process.
void resetQuitting();

} // namespace kelvarion::mainthread
