#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <type_traits>
#include <vector>

namespace kelvarion::bench {

// Times our work ("now") and its reference in turns within one benchmark, so that the shared
// machine's changes of speed fall on both, and reports each one's median and minimum of wall
// time, their ratios, and the CPU time of every thread of the process over the wall time of the
// work. The benchmark's own time is now's. A piece of work that returns a double has measured
// itself: that many milliseconds are its time (a tool's own figure without its process start).
// Thread: the benchmark's.
class SideBySide {
public:
    // setUp runs before each timed call, untimed (to restore an input the work changes).
    template <class Now, class Reference, class SetUp>
    static void run(benchmark::State& state, Now&& now, Reference&& reference, SetUp&& setUp) {
        std::vector<double> nowMs, referenceMs;
        double nowCpu = 0, nowWall = 0;
        bool referenceFirst = true;
        for (auto _ : state) {
            auto timeReference = [&] {
                setUp();
                referenceMs.push_back(timed(reference).wallMs);
            };
            if (referenceFirst)
                timeReference();
            setUp();
            const Timing t = timed(now);
            if (!referenceFirst)
                timeReference();
            referenceFirst = !referenceFirst;
            nowMs.push_back(t.wallMs);
            nowCpu += t.cpuMs;
            nowWall += t.wallMs;
            state.SetIterationTime(t.wallMs / 1000.0);
        }
        report(state, nowMs, referenceMs, nowWall > 0 ? nowCpu / nowWall : 0);
    }

    template <class Now, class Reference>
    static void run(benchmark::State& state, Now&& now, Reference&& reference) {
        run(state, now, reference, [] {});
    }

private:
    struct Timing {
        double wallMs;
        double cpuMs;
    };

    static double processCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    template <class Work>
    static Timing timed(Work& work) {
        const double cpu = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        double ownMs = -1;
        if constexpr (std::is_same_v<decltype(work()), double>)
            ownMs = work();
        else
            work();
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        return {ownMs >= 0 ? ownMs : std::chrono::duration<double, std::milli>(end - start).count(),
                processCpuMs() - cpu};
    }

    static double median(std::vector<double> v) {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const std::size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    static double minimum(const std::vector<double>& v) {
        return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    }

    static void report(benchmark::State& state, const std::vector<double>& nowMs,
                       const std::vector<double>& referenceMs, double cores) {
        const double now = median(nowMs), reference = median(referenceMs);
        const double nowMin = minimum(nowMs), referenceMin = minimum(referenceMs);
        state.counters["now_ms"] = now;
        state.counters["reference_ms"] = reference;
        state.counters["ratio"] = reference > 0 ? now / reference : 0;
        state.counters["now_min_ms"] = nowMin;
        state.counters["reference_min_ms"] = referenceMin;
        state.counters["ratio_of_min"] = referenceMin > 0 ? nowMin / referenceMin : 0;
        state.counters["now_cores"] = cores;
    }
};

} // namespace kelvarion::bench
