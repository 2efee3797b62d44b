/*
 * Runs queued closures one at a time on a thread that the constructor starts. async() appends
 * under the mutex and signals wake_; run() takes the front task, executes it with the mutex
 * released and then signals idle_, on which the waiting calls sleep. stopped_ means that no
 * further task starts, finished_ that the loop has ended; neither is ever reset.
 */
#include "capture/serial_queue.h"

#include "platform/main_thread.h"

#include <chrono>

namespace kelvarion {

SerialQueue::SerialQueue(QString label)
    : label_(std::move(label)) {
    // Started in the body, once the mutex, conditions and flags exist, because run() uses them at
    // once.
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    stop();
}

bool SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopped_ || !tasks_.empty(); });
        if (stopped_)
            break;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set before the mutex is released; otherwise a waiter could find the deque empty and take
        // the queue for idle while this task still runs.
        running_ = true;
        lock.unlock();
        task();
        task = nullptr; // whatever the task holds is released on this thread
        lock.lock();
        running_ = false;
        idle_.notify_all();
    }
    tasks_.clear();
    finished_ = true;
    idle_.notify_all();
}

void SerialQueue::stop(bool serveMainThread) {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(tasks_);
    }
    wake_.notify_all();
    dropped.clear(); // released outside the lock: a task's captures may reach back here
    // A thread cannot join itself; when stop() comes from a task, run() sees stopped_ after that
    // task returns and leaves the loop.
    if (isCurrent() || !thread_.joinable())
        return;
    if (serveMainThread && mainthread::isMainThread()) {
        std::unique_lock lock(mutex_);
        waitServingMainThread(lock, [this] { return finished_; });
    }
    thread_.join();
}

bool SerialQueue::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void SerialQueue::waitUntilIdle(bool serveMainThread) {
    std::unique_lock lock(mutex_);
    const auto idle = [this] {
        return finished_ || (tasks_.empty() && !running_);
    };
    if (serveMainThread && mainthread::isMainThread() && !isCurrent())
        waitServingMainThread(lock, idle);
    else
        idle_.wait(lock, idle);
}

void SerialQueue::waitServingMainThread(std::unique_lock<std::mutex>& lock,
                                        const std::function<bool()>& done) {
    while (!done()) {
        // Released because a main-thread task may call async() or pendingCount(), which take this
        // non-recursive mutex.
        lock.unlock();
        mainthread::runQueuedMainTasks();
        lock.lock();
        // Work arriving for the main thread does not signal idle_, so the wait ends after 2 ms at
        // the latest to look for it again.
        idle_.wait_for(lock, std::chrono::milliseconds(2), done);
    }
    // What the last tasks handed to the main thread runs too.
    lock.unlock();
    mainthread::runQueuedMainTasks();
    lock.lock();
}

std::size_t SerialQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size() + (running_ ? 1 : 0);
}

} // namespace kelvarion
