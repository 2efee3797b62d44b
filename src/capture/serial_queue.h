#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvarion {

// One thread that runs tasks one after another in the order they were queued: the capture, the
// movie-writer and the still-completion queues. Thread: any; the tasks run on its own thread.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue(); // stop()
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    // Queues the task; false (and dropped) once the queue is stopped.
    bool async(std::function<void()> task);
    // True on the queue's own thread.
    bool isCurrent() const;

    // Runs nothing more: tasks not yet started are dropped, the one running finishes and the
    // thread is joined. Called from a task of the queue itself it only stops taking tasks.
    // serveMainThread: while waiting on the main thread, run the tasks handed to it, for a task
    // that waits on the main thread, and at the end those the last tasks handed over.
    void stop(bool serveMainThread = false);
    bool isStopped() const;

    // Waits until every task queued before the call has run. serveMainThread: as for stop().
    void waitUntilIdle(bool serveMainThread = false);
    // Tasks queued and not yet finished.
    std::size_t pendingCount() const;

private:
    void run();
    // Main thread, lock held: waits for done() while running the tasks handed to the main
    // thread, for a task of this queue that waits on them, then runs what is left of them.
    void waitServingMainThread(std::unique_lock<std::mutex>& lock,
                               const std::function<bool()>& done);

    const QString label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool stopped_ = false;
    bool running_ = false;  // a task is running
    bool finished_ = false; // the thread has left run()
    std::thread thread_;
};

} // namespace kelvarion
