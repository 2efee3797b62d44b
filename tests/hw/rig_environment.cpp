/*
 * Supplies the hardware tests with their run settings and with the kernel's view of an attached
 * USB device. One function turns environment variables into a RigEnvironment, and the other scans
 * sysfs for a vendor and product ID. They share no state, and both return nullopt when they have
 * nothing to give, but only the first explains why in text.
 */
#include "rig_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvarion {

namespace {

// Returns the first line without its newline, or an empty string if the file can't be opened.
std::string readLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

// error must not be null, since it is written unchecked on failure; on success it is left
// untouched.
std::optional<RigEnvironment> RigEnvironment::fromEnvironment(std::string* error) {
    const char* kind = std::getenv("KELVARION_HW_KIND");
    const char* transcript = std::getenv("KELVARION_HW_TRANSCRIPT");
    if (kind == nullptr || transcript == nullptr) {
        *error = "KELVARION_HW_KIND and KELVARION_HW_TRANSCRIPT are not set: these tests run "
                 "inside the rig's guest (tests/hw/rig.sh)";
        return std::nullopt;
    }
    RigEnvironment env;
    const std::string k = kind;
    if (k == "bulk") {
        env.transfer = emu::TransferKind::Bulk;
    } else if (k == "iso") {
        env.transfer = emu::TransferKind::Isochronous;
    } else {
        *error = "KELVARION_HW_KIND is bulk or iso, not " + k;
        return std::nullopt;
    }
    env.transcriptPath = transcript;
    // The remaining variables are optional: an unset one keeps the default from the struct.
    if (const char* port = std::getenv("KELVARION_HW_SERVER_PORT")) {
        env.serverPort = static_cast<std::uint16_t>(std::strtoul(port, nullptr, 10));
    }
    if (const char* busId = std::getenv("KELVARION_HW_BUSID")) {
        env.remoteBusId = busId;
    }
    if (const char* button = std::getenv("KELVARION_HW_BUTTON_FILE")) {
        env.buttonFile = button;
    }
    return env;
}

std::optional<SysfsUsbDevice> findInSysfs(std::uint16_t vendorId, std::uint16_t productId) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With ec passed, a directory that can't be opened yields an empty range, so the result is
    // nullopt.
    for (const fs::directory_entry& e : fs::directory_iterator("/sys/bus/usb/devices", ec)) {
        const std::string name = e.path().filename().string();
        // Skips interfaces, such as "1-1:1.0", and root hubs, such as "usb1", leaving real
        // devices.
        if (name.find(':') != std::string::npos || name.rfind("usb", 0) == 0) {
            continue;
        }
        // sysfs writes the IDs as hex without a prefix; an unreadable attribute parses as 0.
        const auto hex = [&](const char* file) {
            return std::strtoul(readLine(e.path() / file).c_str(), nullptr, 16);
        };
        if (hex("idVendor") != vendorId || hex("idProduct") != productId) {
            continue;
        }
        SysfsUsbDevice d;
        d.name = name;
        d.busNumber = static_cast<std::uint8_t>(std::stoul(readLine(e.path() / "busnum")));
        // The name is the bus, a hyphen, then the port at each hub level: "1-4.2" gives ports
        // "4.2" and the path {4, 2}.
        std::string ports = name.substr(name.find('-') + 1);
        for (std::size_t at = 0; at <= ports.size();) {
            // Without another dot, min turns npos into the string's length, so the last port is
            // taken and at moves past the end, stopping the loop.
            const std::size_t dot = std::min(ports.find('.', at), ports.size());
            d.portPath.push_back(static_cast<std::uint8_t>(std::stoul(ports.substr(at, dot - at))));
            at = dot + 1;
        }
        d.product = readLine(e.path() / "product");
        return d;
    }
    return std::nullopt;
}

} // namespace kelvarion
