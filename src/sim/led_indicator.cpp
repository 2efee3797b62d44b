/*
 * Paints a small lamp panel straight into the planes of a 4:2:2 picture. box derives the panel's
 * place from the picture size, and draw fills a dark background, the four quadrants and then the
 * axial dot, in that order because later fills cover earlier ones.
 */
#include "sim/led_indicator.h"

#include <algorithm>

namespace kelvarion::sim {

namespace {

struct Colour {
    std::uint8_t y, u, v;
};

// Dark grey when off, towards warm white at full level.
Colour lampColour(std::uint8_t level) {
    if (level == 0)
        return {40, 128, 128};
    // The cap keeps luma within a byte: level 31 gives 90 + 155 = 245, level 6 gives 120.
    const int l = std::min<int>(level, 31);
    return {std::uint8_t(90 + l * 5), std::uint8_t(128 - l), std::uint8_t(128 + l / 2)};
}

void fill(int x0, int y0, int w, int h, Colour c, int width, int height, std::uint8_t* y,
          std::uint8_t* u, std::uint8_t* v) {
    // The bounds are clipped to the picture. Two neighbouring columns share one chroma sample.
    for (int row = std::max(0, y0); row < std::min(height, y0 + h); ++row)
        for (int col = std::max(0, x0); col < std::min(width, x0 + w); ++col) {
            y[row * width + col] = c.y;
            u[row * (width / 2) + col / 2] = c.u;
            v[row * (width / 2) + col / 2] = c.v;
        }
}

} // namespace

LedIndicator::Box LedIndicator::box(int width, int height) {
    // Clearing the lowest bit makes size and margin even, to suit the halved chroma. A 640 x 480
    // picture gives size 80, margin 10 and x = 550.
    const int size = std::max(8, std::min(width, height) / 6) & ~1;
    const int margin = std::max(2, width / 64) & ~1;
    return {width - size - margin, margin, size};
}

void LedIndicator::draw(const SimulatedCamera::LedIllumination& lit, int width, int height,
                        std::uint8_t* y, std::uint8_t* u, std::uint8_t* v) {
    if (width <= 0 || height <= 0 || !y || !u || !v)
        return;
    const Box b = box(width, height);
    const int half = b.size / 2;
    const int gap = std::max(1, b.size / 16);
    fill(b.x - gap, b.y - gap, b.size + 2 * gap, b.size + 2 * gap, {16, 128, 128}, width, height, y,
         u, v);
    // Quadrants 1, 2 on top, 4, 8 below, as the lighting window lays out its buttons.
    const int corners[4][2] = {{0, 0}, {half, 0}, {0, half}, {half, half}};
    for (int i = 0; i < 4; ++i)
        fill(b.x + corners[i][0] + gap, b.y + corners[i][1] + gap, half - 2 * gap, half - 2 * gap,
             lampColour(lit.quadrants[i]), width, height, y, u, v);
    // With size 80 the dot is 20 wide and covers the inner corners of the squares.
    const int dot = std::max(2, b.size / 4);
    const Colour axial = lit.axial
                             ? Colour{std::uint8_t(90 + std::min<int>(lit.axial, 31) * 5), 170, 90}
                             : Colour{40, 128, 128};
    fill(b.x + half - dot / 2, b.y + half - dot / 2, dot, dot, axial, width, height, y, u, v);
}

} // namespace kelvarion::sim
