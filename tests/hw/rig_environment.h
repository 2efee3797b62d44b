#pragma once

#include "camera_profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarion {

// What the rig's guest script tells the hardware tests: which endpoint kind the emulator
// streams with, where its request transcript is and where its USB/IP server listens.
struct RigEnvironment {
    emu::TransferKind transfer = emu::TransferKind::Bulk;
    std::string transcriptPath;
    std::uint16_t serverPort = 3240;
    std::string remoteBusId = "1-1";
    // The camera's capture button is held down while this file exists; empty: no button.
    std::string buttonFile;

    // nullopt with *error set outside the rig.
    static std::optional<RigEnvironment> fromEnvironment(std::string* error);
};

// A USB device as the guest kernel's sysfs shows it, read without libusb.
struct SysfsUsbDevice {
    std::string name; // "1-1"
    std::uint8_t busNumber = 0;
    std::vector<std::uint8_t> portPath;
    std::string product;
};

std::optional<SysfsUsbDevice> findInSysfs(std::uint16_t vendorId, std::uint16_t productId);

} // namespace kelvarion
