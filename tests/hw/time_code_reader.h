#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kelvarion {

// Reads the frame number back from the time code "HH:MM:SS:FF" that the simulated camera's
// picture carries, so that a test can tell which frames arrived and whether any went missing.
// Each character's glyph is sampled at its pixel centres and matched against the glyphs of a
// reference picture of the same size. Thread: any (immutable).
class TimeCodeReader {
public:
    TimeCodeReader(int width, int height);

    // The frame number in a decoded picture, given its luma (0-255) at a point; -1 when a
    // character matches no digit.
    std::int64_t read(const std::function<int(int x, int y)>& luma) const;

private:
    using Glyph = std::uint64_t; // 5 x 7 samples, one bit each
    Glyph sample(int position, const std::function<int(int x, int y)>& luma) const;

    int x_ = 0;
    int y_ = 0;
    int scale_ = 1;
    std::array<Glyph, 10> digits_{};
};

} // namespace kelvarion
