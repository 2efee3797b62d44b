#pragma once

#include "sim/simulated_camera.h"

#include <memory>

namespace kelvarion::sim {

// A powered-up OrvaGlim Tovan camera whose microcontroller holds the contents of a calibrated
// camera: features, lighting configuration, lens driver and magnification calibration points.
// The demo camera and the camera emulator both start from it. Thread: any.
std::unique_ptr<SimulatedCamera> makeCalibratedTovanCamera();

} // namespace kelvarion::sim
