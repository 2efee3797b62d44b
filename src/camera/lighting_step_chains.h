#pragma once

#include "platform/usb/control_channel.h"

#include <chrono>
#include <functional>
#include <vector>

namespace kelvarion {

class Scheduler;

// Lighting changes that the camera takes step by step: each step runs on the main thread 50 ms
// after the one before (the first 50 ms after the start) and sends its writes on the device
// interface the chain was started with. Chains are never cancelled and may interleave; steps
// that fall due together run in the order they were scheduled. Once the device interface has
// been closed (the camera was shut down) a step that falls due sends nothing and ends its chain.
// All chains run on one scheduler, the application's main-thread scheduler or a test's virtual
// one. Thread: main.
class LightingStepChains {
public:
    using Step = std::function<void(const DeviceInterface&)>;
    static constexpr std::chrono::milliseconds kStepInterval{50};

    // The scheduler of every chain; nullptr goes back to the default (the Qt event loop).
    static void setScheduler(Scheduler* scheduler);
    static Scheduler& scheduler();

    static void start(DeviceInterface device, std::vector<Step> steps);
};

// Installs a scheduler for the lighting step chains for its lifetime.
class ScopedLightingScheduler {
public:
    explicit ScopedLightingScheduler(Scheduler& scheduler) {
        LightingStepChains::setScheduler(&scheduler);
    }
    ~ScopedLightingScheduler() { LightingStepChains::setScheduler(nullptr); }
    ScopedLightingScheduler(const ScopedLightingScheduler&) = delete;
    ScopedLightingScheduler& operator=(const ScopedLightingScheduler&) = delete;
};

} // namespace kelvarion
