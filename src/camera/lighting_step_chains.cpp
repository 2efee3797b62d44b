#include "camera/lighting_step_chains.h"

#include "platform/scheduler.h"

#include <memory>

namespace kelvarion {

namespace {

Scheduler*& installedScheduler() {
    static Scheduler* scheduler = nullptr;
    return scheduler;
}

// A chain's remaining steps; shared by its pending timer only.
struct Chain {
    DeviceInterface device;
    std::vector<LightingStepChains::Step> steps;
    std::size_t next = 0;
};

void scheduleNext(std::shared_ptr<Chain> chain) {
    LightingStepChains::scheduler().scheduleAfter(
        LightingStepChains::kStepInterval,
        [chain] {
            if (!chain->device || !chain->device->isOpen())
                return; // the camera was closed: the rest of the chain is dropped
            chain->steps[chain->next++](chain->device);
            if (chain->next < chain->steps.size())
                scheduleNext(chain);
        },
        Scheduler::Mode::Common);
}

} // namespace

void LightingStepChains::setScheduler(Scheduler* scheduler) {
    installedScheduler() = scheduler;
}

Scheduler& LightingStepChains::scheduler() {
    if (Scheduler* scheduler = installedScheduler())
        return *scheduler;
    // Made once and never destroyed: its timers may outlive any owner.
    static QtScheduler* const fallback = new QtScheduler;
    return *fallback;
}

void LightingStepChains::start(DeviceInterface device, std::vector<Step> steps) {
    if (steps.empty())
        return;
    auto chain = std::make_shared<Chain>();
    chain->device = std::move(device);
    chain->steps = std::move(steps);
    scheduleNext(std::move(chain));
}

} // namespace kelvarion
