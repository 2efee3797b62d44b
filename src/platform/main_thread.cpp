#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace kelvarion::mainthread {

namespace {
std::atomic<bool> g_quitting{false};
std::atomic<bool> g_queueMade{false};

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// The tasks for the main thread. They are handed over under a std::mutex, which thread checkers
// see (Qt's own event queue they do not), and each is announced by one posted event, so tasks run
// in the order posted and in step with the application's other posted events.
class MainTaskQueue final : public QObject {
public:
    static MainTaskQueue& instance(QCoreApplication* app) {
        static MainTaskQueue* queue = [app] {
            auto* created = new MainTaskQueue;
            created->moveToThread(app->thread());
            g_queueMade.store(true, std::memory_order_release);
            return created;
        }();
        return *queue;
    }

    void post(std::function<void()> task) {
        // Made before the lock, so the main thread's lock in event() orders it before its use.
        auto* announcement = new QEvent(eventType());
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        QCoreApplication::postEvent(this, announcement);
    }

    // Main thread: one task, if any is waiting.
    bool runOne() {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }

protected:
    bool event(QEvent* event) override {
        // The queue may have been made on a worker and its events reach here through Qt's
        // queue: the flag orders the making before the lock. Taking the lock orders the
        // announcement, made on the posting thread, before this read.
        if (!g_queueMade.load(std::memory_order_acquire))
            return QObject::event(event); // Qt's own, while being made
        { std::lock_guard lock(mutex_); }
        if (event->type() != eventType())
            return QObject::event(event);
        runOne();
        return true;
    }

private:
    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};
// The queue is made on the main thread as the application starts, never by the first worker that
// hands over: a queue made on a worker would be read by the main thread through Qt's event queue
// alone, which thread checkers do not see.
void createQueueWithTheApplication() {
    MainTaskQueue::instance(QCoreApplication::instance());
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(createQueueWithTheApplication)

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> task) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        task();
        return;
    }
    MainTaskQueue::instance(app).post(std::move(task));
}

void runOnMain(const QPointer<QObject>& context, std::function<void()> task) {
    runOnMain([context, task = std::move(task)] {
        if (context)
            task();
    });
}

void runOnMain(QObject* context, std::function<void()> task) {
    runOnMain(QPointer<QObject>(context), std::move(task));
}

void runQueuedMainTasks() {
    auto* app = QCoreApplication::instance();
    if (app == nullptr || !isMainThread())
        return;
    MainTaskQueue& queue = MainTaskQueue::instance(app);
    while (queue.runOne()) {
    }
}

void runOnMainAndWait(std::function<void()> task) {
    if (isMainThread()) {
        task();
        return;
    }
    if (g_quitting)
        return;
    auto completion = std::make_shared<Completion>();
    runOnMain([task = std::move(task), completion] {
        if (!g_quitting)
            task();
        std::lock_guard lock(completion->mutex);
        completion->finished = true;
        completion->done.notify_all();
    });
    std::unique_lock lock(completion->mutex);
    while (!completion->finished && !g_quitting)
        completion->done.wait_for(lock, std::chrono::milliseconds(20));
}

void beginQuitting() {
    g_quitting = true;
}
bool quitting() {
    return g_quitting;
}
void resetQuitting() {
    g_quitting = false;
}

} // namespace kelvarion::mainthread
