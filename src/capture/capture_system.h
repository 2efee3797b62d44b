#pragma once

#include "capture/capture_device_provider.h"
#include "capture/capture_recorder.h"
#include "capture/serial_queue.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace kelvarion {

// What every capture controller of the process shares: the capture devices, the queue that
// completes still pictures, where per-frame work for the main thread goes, and the factory of
// the movie side. Made by the application before the first camera, destroyed after the last
// controller and after quitting has begun. Thread: main.
class CaptureSystem {
public:
    // Queues a task for the main thread on behalf of the context (see mainthread::runOnMain).
    using MainQueue = std::function<void(QObject* context, std::function<void()> task)>;

    // The provider must outlive the system.
    explicit CaptureSystem(CaptureDeviceProvider& provider);
    ~CaptureSystem(); // joins the still-completion queue, serving the main thread meanwhile
    CaptureSystem(const CaptureSystem&) = delete;
    CaptureSystem& operator=(const CaptureSystem&) = delete;

    CaptureDeviceProvider& deviceProvider() const { return provider_; }
    const std::shared_ptr<SerialQueue>& stillCompletionQueue() const { return stillQueue_; }

    // mainthread::runOnMain unless replaced; a controller takes the one set at its creation.
    void setMainQueue(MainQueue queue) { mainQueue_ = std::move(queue); }
    const MainQueue& mainQueue() const { return mainQueue_; }

    void setRecorderFactory(CaptureRecorderFactory factory) {
        recorderFactory_ = std::move(factory);
    }
    const CaptureRecorderFactory& recorderFactory() const { return recorderFactory_; }

    // The label of a queue: the application's reverse-domain identifier and the suffix.
    static QString queueLabel(const char* suffix);
    static constexpr char kApplicationIdentifier[] = "org.kelvarion.Kelvarion";

private:
    CaptureDeviceProvider& provider_;
    std::shared_ptr<SerialQueue> stillQueue_;
    MainQueue mainQueue_;
    CaptureRecorderFactory recorderFactory_;
};

} // namespace kelvarion
