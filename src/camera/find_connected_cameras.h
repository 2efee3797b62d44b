#pragma once

#include "platform/usb/usb_bus.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace kelvarion {

// USB vendor ID of the supported cameras (the build setting KELVARION_USB_VENDOR_ID).
inline constexpr std::uint16_t kSupportedUsbVendorId = KELVARION_USB_VENDOR_ID;

// The USB device record of one device: "QeltVendorID", "QeltProductID" (32-bit signed),
// "QeltUSBLocationID" (32-bit unsigned) and "QeltUSBProductName" (plain text, "" without one).
QVariantMap usbDeviceRecord(const UsbDeviceInfo& device);

// Appends a USB device record for each supported camera on the bus, in registry order, to
// cameras. Product IDs with 0x1 in bits 8-11 are not cameras and are skipped. True when this call
// appended at least one. Thread: main.
bool findConnectedCameras(UsbBus& bus, QVariantList& cameras);

// The same on the process's connectedCameras.
bool findConnectedCameras(UsbBus& bus);

// The device with this vendor and product ID at the location; location 0 stands for the first
// such device in registry order. Nothing when no device matches. Thread: main.
std::optional<UsbDeviceInfo> findUsbDevice(UsbBus& bus, std::int32_t vendorId,
                                           std::int32_t productId, std::uint32_t locationId);

} // namespace kelvarion
