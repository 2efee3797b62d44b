#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kelvarion::mainthread {

namespace {
std::atomic<bool> g_quitting{false};

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};
} // namespace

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
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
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

void beginQuitting() { g_quitting = true; }
bool quitting() { return g_quitting; }
void resetQuitting() { g_quitting = false; }

} // namespace kelvarion::mainthread
