// The microcontroller initialisation runs on the main thread at camera start: how long it
// blocks, without the pauses between requests, and how many requests it sends.

#include "camera/zoq_vex_axi_control.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_control_channel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kelvarion;

// Counts the pauses instead of sleeping.
class CountingPauser final : public Pauser {
public:
    void pause(std::chrono::microseconds duration) override { total += duration; }
    std::chrono::microseconds total{0};
};

void initFeaturesForPID(benchmark::State& state) {
    const int pid = int(state.range(0));
    sim::SimulatedCamera camera;
    camera.setPicRegisters({{0x80, 0xC1}, {0x83, 0x00}, {0x84, 0x02}, {0xC5, 0x03}});
    auto channel = std::make_shared<sim::SimulatedControlChannel>(camera);
    CountingPauser pauser;
    ZoqVexAxiControl zoq(channel, pauser);

    std::size_t requests = 0;
    for (auto _ : state) {
        camera.transcript().clear();
        pauser.total = {};
        zoq.initFeaturesForPID(pid);
        benchmark::DoNotOptimize(zoq.featuresAvailable(pid));
        requests = camera.transcript().requestCount();
    }
    state.counters["requests"] = double(requests);
    // The pauses the application sleeps on top of the measured time.
    state.counters["paused_us"] = double(pauser.total.count());
}

// One camera of each read format: Jorvel (A), Biskel (B), Vintra (C), Tovan (D), Drelk (E).
BENCHMARK(initFeaturesForPID)->Arg(0x0975)->Arg(0x09B0)->Arg(0x09C3)->Arg(0x09E0)->Arg(0x09F0);

} // namespace

BENCHMARK_MAIN();
