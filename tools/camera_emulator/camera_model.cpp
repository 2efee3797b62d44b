/*
 * Supplies one calibrated camera model, whichever product number is passed in.
 */
#include "camera_model.h"

#include "sim/calibrated_tovan_camera.h"

namespace kelvarion::emu {

std::unique_ptr<sim::SimulatedCamera> makeCameraModel(std::uint16_t) {
    return sim::makeCalibratedTovanCamera();
}

} // namespace kelvarion::emu
