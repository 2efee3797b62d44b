#pragma once

#include "sim/simulated_camera.h"

#include <cstdint>

namespace kelvarion::sim {

// Draws what the simulated camera's LEDs show into a picture of the synthetic video, so that the
// demo shows the lighting changes: four squares for the ring quadrants (1 top left, 2 top right,
// 4 bottom left, 8 bottom right) around a dot for the axial light, at the top right corner,
// brighter for a higher level. Planar 4:2:2: luma width x height, each chroma plane width / 2 x
// height. Thread: any.
class LedIndicator {
public:
    static void draw(const SimulatedCamera::LedIllumination& lit, int width, int height,
                     std::uint8_t* y, std::uint8_t* u, std::uint8_t* v);
    // Where it is drawn (pixels, top-left origin).
    struct Box {
        int x = 0, y = 0, size = 0;
    };
    static Box box(int width, int height);
};

} // namespace kelvarion::sim
