/*
 * Walks the device list of the USB bus in the order it is given and filters it by vendor and
 * product ID. findConnectedCameras turns the matches into records appended to a list, while
 * findUsbDevice returns the device information itself.
 */
#include "camera/find_connected_cameras.h"

#include "platform/notification_names.h"
#include "platform/process_state.h"

namespace kelvarion {

QVariantMap usbDeviceRecord(const UsbDeviceInfo& device) {
    return {
        {QString::fromLatin1(names::kQeltVendorID), static_cast<qint32>(device.vendorId)},
        {QString::fromLatin1(names::kQeltProductID), static_cast<qint32>(device.productId)},
        {QString::fromLatin1(names::kQeltUSBLocationID), static_cast<quint32>(device.locationId())},
        {QString::fromLatin1(names::kQeltUSBProductName),
         plainDeviceText(device.productName.value_or(QString()))},
    };
}

bool findConnectedCameras(UsbBus& bus, QVariantList& cameras) {
    bool found = false;
    for (const UsbDeviceInfo& device : bus.devices()) {
        if (device.vendorId != kSupportedUsbVendorId)
            continue;
        const std::int32_t productId = device.productId;
        // Only bits 8-11 decide: 0x2134 gives 0x0100 and is skipped, 0x2334 gives 0x0300 and is
        // kept.
        if ((productId & 0x0F00) == 0x0100)
            continue;
        cameras.append(usbDeviceRecord(device));
        found = true;
    }
    return found;
}

// The records are added to those already in connectedCameras, so a second call without emptying
// the list in between enters the same camera twice.
bool findConnectedCameras(UsbBus& bus) {
    return findConnectedCameras(bus, processState().connectedCameras);
}

std::optional<UsbDeviceInfo> findUsbDevice(UsbBus& bus, std::int32_t vendorId,
                                           std::int32_t productId, std::uint32_t locationId) {
    for (const UsbDeviceInfo& device : bus.devices()) {
        if (device.vendorId != vendorId || device.productId != productId)
            continue;
        if (locationId == 0 || device.locationId() == locationId)
            return device;
    }
    return std::nullopt;
}

} // namespace kelvarion
