#include "sim/calibrated_tovan_camera.h"

namespace kelvarion::sim {

std::unique_ptr<SimulatedCamera> makeCalibratedTovanCamera() {
    auto camera = std::make_unique<SimulatedCamera>();
    // Feature register: lens base value (bit 7), magnification reading (bit 6), per-quadrant
    // brightness (bit 1). Default lighting configuration 2; lens driver 0x46.
    camera->setPicRegisters({
        {0x80, 0xC2},
        {0x83, 0x00},
        {0x84, 0x02},
        {0xC1, 0x01},
        {0xC2, 0x00},
        {0xC3, 0x00},
        {0xC4, 0x00},
        {0xC5, 0x02},
        {0xC9, 0x00},
        {0xCA, 0x01},
        {0xCB, 0x00},
        {0xCC, 0x00},
        {0x50, 0x86},
        {0x5E, 0x03},
        {0x5F, 0x00},
        // Four calibration points: magnification (x10) and lens position, low byte first.
        {0x60, 0x64},
        {0x61, 0x00},
        {0x62, 0xC8},
        {0x63, 0x00},
        {0x64, 0x2C},
        {0x65, 0x01},
        {0x66, 0x90},
        {0x67, 0x01},
        {0x68, 0x0A},
        {0x69, 0x00},
        {0x6A, 0x32},
        {0x6B, 0x00},
        {0x6C, 0x64},
        {0x6D, 0x00},
        {0x6E, 0x96},
        {0x6F, 0x00},
    });
    for (std::uint8_t reg = 0x40; reg <= 0x4B; ++reg) {
        camera->setPicRegister(reg, 0xFF);
    }
    camera->setBridgeRegister(0x070C, {0x00, 0x01});
    camera->setImageProcessorRegister(0x1700, {0x00, 0x54});
    // The image sensor as its automatic exposure leaves it in daylight: frame length 0x0465 and
    // no shortening of the exposure (1/30 s), gain 40 (ISO 400).
    camera->setSensorRegister(0x0340, 0x04);
    camera->setSensorRegister(0x0341, 0x65);
    camera->setSensorRegister(0x0202, 0x00);
    camera->setSensorRegister(0x0203, 0x00);
    camera->setSensorRegister(0x301E, 40);
    return camera;
}

} // namespace kelvarion::sim
