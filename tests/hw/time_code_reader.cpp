/*
 * Recovers frame numbers from a time code drawn in a picture by comparing sampled glyphs with
 * reference digits. The constructor renders reference frames with the same generator and stores
 * one bit pattern per digit. Reading samples eight digit positions through the same geometry,
 * picks the nearest pattern for each and combines the fields into a frame count.
 */
#include "time_code_reader.h"

#include "sim/synthetic_video.h"

#include <bit>

namespace kelvarion {

namespace {

constexpr int kColumns = 5;
constexpr int kRows = 7;
constexpr int kAdvance = 6;         // glyph columns and the space after it
constexpr int kCharacters = 11;     // "HH:MM:SS:FF"
constexpr int kLastDigit = 10;      // the position of the frames' units
// Raising this tolerates more noise but makes it easier to accept something that is not a digit.
constexpr int kMaxWrongSamples = 4; // of 35, after JPEG

} // namespace

// The position and scale must be set before the loop, because sample() reads them.
TimeCodeReader::TimeCodeReader(int width, int height) {
    const sim::SyntheticPattern pattern(width, height);
    const sim::SyntheticPattern::Box box = pattern.timeCodeBox();
    x_ = box.x;
    y_ = box.y;
    // The box is 68 cells wide, 11 * 6 plus 2, so a width of 136 gives a scale of 2.
    scale_ = std::max(1, box.width / (kCharacters * kAdvance + 2));
    // Frames 0 to 9 show the digits 0 to 9 in the last position.
    for (int d = 0; d < 10; ++d) {
        const std::vector<std::uint8_t> yuyv = pattern.yuyv(static_cast<std::uint64_t>(d));
        digits_[static_cast<std::size_t>(d)] = sample(kLastDigit, [&](int x, int y) {
            // YUYV stores two bytes per pixel with luma first, hence the factor 2.
            return yuyv[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        2];
        });
    }
}

TimeCodeReader::Glyph TimeCodeReader::sample(int position,
                                             const std::function<int(int x, int y)>& luma) const {
    Glyph g = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // The 1 skips a one-cell margin and scale_ / 2 aims at the cell's middle, away from
            // blurred edges.
            const int x = x_ + (1 + position * kAdvance + column) * scale_ + scale_ / 2;
            const int y = y_ + (1 + row) * scale_ + scale_ / 2;
            // Samples go in row by row, so the top left one ends up in bit 34.
            g = (g << 1) | (luma(x, y) > 128 ? 1 : 0);
        }
    }
    return g;
}

std::int64_t TimeCodeReader::read(const std::function<int(int x, int y)>& luma) const {
    std::int64_t fields[4] = {};
    for (int field = 0; field < 4; ++field) {
        for (int digit = 0; digit < 2; ++digit) {
            // Each field takes three positions, two digits and a colon, so the frames' digits are
            // at 9 and 10.
            const Glyph g = sample(field * 3 + digit, luma);
            int best = -1;
            // Starting one above the limit means a digit is accepted only with at most 4 differing
            // samples; on a tie the lower digit stays.
            int bestWrong = kMaxWrongSamples + 1;
            for (int d = 0; d < 10; ++d) {
                const int wrong = std::popcount(g ^ digits_[static_cast<std::size_t>(d)]);
                if (wrong < bestWrong) {
                    best = d;
                    bestWrong = wrong;
                }
            }
            if (best < 0) {
                return -1;
            }
            fields[field] = fields[field] * 10 + best;
        }
    }
    // For example, 00:01:02:05 is 62 seconds, giving 62 * kTimeCodeRate + 5.
    const std::int64_t seconds = (fields[0] * 60 + fields[1]) * 60 + fields[2];
    return seconds * sim::SyntheticPattern::kTimeCodeRate + fields[3];
}

} // namespace kelvarion
