/*
 * Checks that the simulated camera turns lighting commands into light levels and that the
 * indicator draws those levels into a picture. Commands go through the control objects of two
 * rigs, and the levels of four quadrants and the axial light are read back from the camera. Steps
 * within a test build on the registers left by the step before, so their order matters.
 */
#include "lighting_rig.h"
#include "sim/led_indicator.h"
#include "zoq_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvarion {
namespace {

using Lit = sim::SimulatedCamera::LedIllumination;

Lit lit(std::array<std::uint8_t, 4> quadrants, std::uint8_t axial) {
    return {quadrants, axial};
}

TEST(SimulatedLighting, TheCameraShowsWhatTheLastLightingRegisterSays) {
    LedRig rig;
    EXPECT_EQ(rig.camera->ledIllumination(), Lit{});
    rig.led.setUVC_LEDState(true, 0);
    EXPECT_EQ(rig.camera->ledIllumination(), lit({31, 31, 31, 31}, 0));
    rig.led.setUVC_GPIO_NoteM_LEDState(0x01);
    EXPECT_EQ(rig.camera->ledIllumination(), lit({0, 0, 0, 0}, 31));
    rig.led.setUVC_GPIO_NoteG_LEDState(0x22);
    EXPECT_EQ(rig.camera->ledIllumination(), lit({31, 31, 31, 31}, 31));
    EXPECT_EQ(rig.camera->ledIlluminationFromAnyThread(), lit({31, 31, 31, 31}, 31));
    rig.led.setUVC_GPIO_NoteK_LEDState(0x00);
    EXPECT_EQ(rig.camera->ledIllumination(), Lit{});

    // The microcontroller: quadrant mask, common level and the axial light.
    ZoqRig zoq;
    zoq.zoq.initFeaturesForPID(0x09E0);
    // Bits 0 and 2 select the first and third quadrant, so only these take the common level of 12.
    zoq.zoq.setLEDQuadrants(0x05);
    zoq.zoq.setLEDBrightness(12);
    EXPECT_EQ(zoq.camera.ledIllumination(), lit({12, 0, 12, 0}, 0));
    zoq.zoq.setMirror(0x80, 0x03);
    zoq.zoq.setLEDQuadrant(4, 20, 3, 0x05);
    EXPECT_EQ(zoq.camera.ledIllumination(), lit({12, 0, 20, 0}, 0));
    zoq.zoq.setAxialBrightness(5);
    // The axial light shows the common level of 12, not the 5 passed here, and the quadrants go
    // dark.
    EXPECT_EQ(zoq.camera.ledIllumination(), lit({0, 0, 0, 0}, 12));
    EXPECT_EQ(zoq.camera.ledIlluminationFromAnyThread(), lit({0, 0, 0, 0}, 12));
    zoq.zoq.setLEDBrightness(0);
    EXPECT_EQ(zoq.camera.ledIllumination(), Lit{});
}

TEST(SimulatedLighting, IndicatorDrawsLitQuadrantsBrighter) {
    const int w = 320;
    const int h = 240;
    // The chroma planes have half the width but the full height; 128 is neutral.
    std::vector<std::uint8_t> y(w * h, 100), u(w / 2 * h, 128), v(w / 2 * h, 128);
    sim::LedIndicator::draw(lit({31, 0, 10, 0}, 31), w, h, y.data(), u.data(), v.data());
    const auto box = sim::LedIndicator::box(w, h);
    const int q = box.size / 4;
    auto luma = [&](int x, int yy) {
        return int(y[yy * w + x]);
    };
    const int topLeft = luma(box.x + q, box.y + q);
    const int topRight = luma(box.x + 3 * q, box.y + q);
    const int bottomLeft = luma(box.x + q, box.y + 3 * q); // quadrant 4
    // Only relative brightness is compared, so shades may change as long as a higher level looks
    // brighter.
    EXPECT_GT(topLeft, bottomLeft);
    EXPECT_GT(bottomLeft, topRight);
    EXPECT_GT(luma(box.x + 2 * q, box.y + 2 * q), topRight); // the axial dot
    EXPECT_EQ(luma(10, h - 10), 100);                        // the rest of the picture stays
}

} // namespace
} // namespace kelvarion
