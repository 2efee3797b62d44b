#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvarion {

// One device as the USB bus lists it.
struct UsbDeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t busNumber = 0;
    std::uint8_t deviceAddress = 0;
    std::vector<std::uint8_t> portPath; // from the root hub down
    std::optional<QString> productName; // sysfs "product", else the string descriptor

    std::uint32_t locationId() const;
};

// The location ID of a device: unique to its bus and port path for the life of the process.
// A path that fits the original platform's form gets that form: the bus number in bits 24-31,
// then one nibble per port from the top (bits 20-23 for the first port, and so on; at most six
// levels, ports 1-15). A path that does not fit (a port of 16 or more, a seventh level) would
// collide in that form with another path, so it gets an ID that form never makes: the bus
// number, bits 20-23 clear and a code in bits 0-19 that no other path of the bus holds.
// Thread: any.
std::uint32_t makeUsbLocationId(std::uint8_t busNumber, std::span<const std::uint8_t> portPath);

// Capture-device unique ID, "0x%08x%04x%04x" of location, vendor and product; the capture layer
// makes it from makeUsbLocationId's ID, so video and control find the same camera.
QString captureDeviceUniqueId(std::uint32_t locationId, std::uint16_t vendorId,
                              std::uint16_t productId);

// Device text made safe to show as plain text: control characters removed, trimmed.
QString plainDeviceText(const QString& text);

} // namespace kelvarion
