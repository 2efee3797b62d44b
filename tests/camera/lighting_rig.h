/*
 * Shared test support: LedRig joins LEDControl to a simulated camera, and the helpers in expect
 * build the transcript lines that the tests compare with.
 */
#pragma once

#include "camera/led_control.h"
#include "expected_requests.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvarion {

// LEDControl on a simulated camera; the camera's transcript holds every request and pause.
struct LedRig {
    static constexpr std::uint16_t kVendor = 0xCAFE;

    // The order matters: led takes the address of bus and the camera's pauser when it is built, so
    // both must come first.
    sim::SimulatedUsbBus bus;
    std::shared_ptr<sim::SimulatedCamera> camera = std::make_shared<sim::SimulatedCamera>();
    LEDControl led{&bus, camera->pauser()};

    explicit LedRig(std::uint16_t pid = 0x09E0) {
        bus.addDevice({kVendor, pid, 1, {2}, QStringLiteral("OrvaGlim"), false, camera});
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(led.openDeviceInterfaceForVID(kVendor, pid, 0), 0);
    }
    expect::Lines lines() const { return camera->transcript().lines(); }
    // Empties only the transcript; the camera's registers keep their values.
    void clear() { camera->transcript().clear(); }
};

namespace expect {

// The DSP page sequence of unit 2.
inline Lines dspPage() {
    return {"SET u2 0100: 60 D1", "LEN u2 0100 [2]", "SET u2 0100: 02 00", "LEN u2 0100 [2]",
            "SET u2 0100: 64 D1", "LEN u2 0100 [2]", "SET u2 0100: 01 00", "LEN u2 0100 [2]"};
}
inline Lines clearDspPage() {
    return {"SET u2 0100: 60 D1", "LEN u2 0100 [2]", "SET u2 0100: 03 00",    "LEN u2 0100 [2]",
            "SET u2 0100: 64 D1", "LEN u2 0100 [2]", "SET u2 0100: 00 00",    "LEN u2 0100 [2]",
            "SET u2 0100: 01 3A", "LEN u2 0100 [2]", "GET u2 0100 [2]: 00 00"};
}
// One GPIO register read and written back.
inline Lines gpioRmw(unsigned address, unsigned before, unsigned after) {
    // Four hex digits and the terminator fit. For example, (0x1006, 0x04, 0x05) gives "GPIO-R 1006
    // [1]: 04" and "GPIO-W 1006: 05".
    char a[8];
    std::snprintf(a, sizeof a, "%04X", address);
    return {std::string("GPIO-R ") + a + " [1]: " + hex2(before),
            std::string("GPIO-W ") + a + ": " + hex2(after)};
}

} // namespace expect

} // namespace kelvarion
