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

// The location ID of the original platform: the bus number in bits 24-31, then one nibble per
// port from the top (bits 20-23 for the first hub port, and so on; at most six levels).
std::uint32_t makeUsbLocationId(std::uint8_t busNumber, std::span<const std::uint8_t> portPath);

// Capture-device unique ID, "0x%08x%04x%04x" of location, vendor and product.
QString captureDeviceUniqueId(std::uint32_t locationId, std::uint16_t vendorId,
                              std::uint16_t productId);

// Device text made safe to show as plain text: control characters removed, trimmed.
QString plainDeviceText(const QString& text);

} // namespace kelvarion
