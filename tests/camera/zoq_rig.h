#pragma once

#include "camera/zoq_vex_axi_control.h"
#include "expected_requests.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_control_channel.h"

#include <memory>

namespace kelvarion {

// A microcontroller object on a simulated camera; the camera's transcript holds every request
// and pause.
struct ZoqRig {
    sim::SimulatedCamera camera;
    std::shared_ptr<sim::SimulatedControlChannel> channel =
        std::make_shared<sim::SimulatedControlChannel>(camera);
    ZoqVexAxiControl zoq{channel, camera.pauser()};

    expect::Lines lines() const { return camera.transcript().lines(); }
    void clear() { camera.transcript().clear(); }
};

} // namespace kelvarion
