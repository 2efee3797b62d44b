/*
 * Gives benchmarks elapsed milliseconds on a monotonic clock and a median of samples.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kelvarion::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An even count takes the upper middle: {1, 2, 3, 4} gives 3.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace kelvarion::bench
