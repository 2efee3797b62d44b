#pragma once

#include "sim/simulated_camera.h"

#include <cstdint>
#include <memory>

namespace kelvarion::emu {

// The register-level model of a powered-up camera of this product, with the microcontroller
// contents of a calibrated camera of its series: what the emulator answers control requests
// with, and what the hardware tests compare the real stack against in process.
std::unique_ptr<sim::SimulatedCamera> makeCameraModel(std::uint16_t productId);

} // namespace kelvarion::emu
