#pragma once

#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

namespace kelvarion::sim {

class SimulatedCamera;

// The camera models the demo mode can show: each a supported product, its USB product name,
// what sets it apart (for --help) and the register contents of a powered-up camera of it. The
// first is the demo's default. Thread: any (the table is constant).
struct DemoModel {
    std::uint16_t productId = 0;
    const char* productName = "";
    const char* description = "";
    std::unique_ptr<SimulatedCamera> (*makeCamera)() = nullptr;
    bool vga = false; // a 640 x 480 camera: its video has no larger format
};

std::span<const DemoModel> demoModels();

// The model of a product ID written in hexadecimal ("09c0", "9c0", "0x09C0"); nullptr for a
// text that is no product ID of the table.
const DemoModel* findDemoModel(const QString& productId);

// The model's camera at bus 1, port 1, its register model answering its control requests.
SimulatedDevice demoCamera(const DemoModel& model);

// The model's video: the synthetic formats of its size (paced, LEDs and the rest left as set).
SyntheticVideoOptions demoVideoOptions(const DemoModel& model);

// The table as --help lists it: one line per model, "09e0  OrvaGlim Tovan Microscope: ...".
QString demoModelList();

} // namespace kelvarion::sim
