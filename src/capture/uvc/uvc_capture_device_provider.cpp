/*
 * Keeps one UvcCaptureDevice per attached camera and follows the bus as cameras come and go.
 * videoDevices() matches the bus's current list against devices_ by key, reusing known objects and
 * disconnecting those that vanished. onHotplug() handles a removal at once, but for an arrival
 * only posts the notification; the object is made by the next videoDevices() call.
 */
#include "capture/uvc/uvc_capture_device_provider.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/usb/libusb_bus.h"

namespace kelvarion {

namespace {
// Identifies one attachment, not a model: bus 1, ports 2 and 4, address 7 give "1-2.4.@7". Two
// identical cameras thus get different keys.
std::string deviceKey(const UsbDeviceInfo& device) {
    std::string key = std::to_string(device.busNumber) + '-';
    for (std::uint8_t port : device.portPath)
        key += std::to_string(port) + '.';
    return key + '@' + std::to_string(device.deviceAddress);
}
} // namespace

UvcCaptureDeviceProvider::UvcCaptureDeviceProvider(LibusbBus& bus)
    : bus_(bus) {
    bus_.setHotplugHandler(
        [this](const UsbDeviceInfo& device, bool arrived) { onHotplug(device, arrived); });
}

UvcCaptureDeviceProvider::~UvcCaptureDeviceProvider() {
    // The handler captures this, so it must be gone before the provider is.
    bus_.setHotplugHandler(nullptr);
}

std::vector<CaptureDevicePtr> UvcCaptureDeviceProvider::videoDevices() {
    std::map<std::string, std::shared_ptr<UvcCaptureDevice>> present;
    std::vector<CaptureDevicePtr> list;
    for (const UsbDeviceInfo& device : bus_.devices()) {
        if (!bus_.hasVideoInterface(device))
            continue;
        const std::string key = deviceKey(device);
        auto it = devices_.find(key);
        // Reusing the object keeps its open connection, chosen format and running stream across
        // repeated listings.
        auto camera =
            it != devices_.end() ? it->second : std::make_shared<UvcCaptureDevice>(bus_, device);
        present[key] = camera;
        list.push_back(camera);
    }
    // Callers may still hold a pointer to a vanished camera, so it is told before the map lets go
    // of it.
    for (auto& [key, camera] : devices_)
        if (!present.count(key))
            camera->markDisconnected();
    devices_ = std::move(present);
    return list;
}

void UvcCaptureDeviceProvider::onHotplug(const UsbDeviceInfo& device, bool arrived) {
    const QString uniqueId =
        captureDeviceUniqueId(device.locationId(), device.vendorId, device.productId);
    if (!arrived) {
        const std::string key = deviceKey(device);
        auto it = devices_.find(key);
        // Devices that were never listed, or that a listing has already dropped, leave without a
        // notification.
        if (it == devices_.end())
            return;
        it->second->markDisconnected();
        // Erased before posting, so an observer that reacts to the notification no longer finds
        // the camera in the map.
        devices_.erase(it);
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(names::kCaptureDeviceWasDisconnected), uniqueId);
        return;
    }
    if (bus_.hasVideoInterface(device))
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(names::kCaptureDeviceWasConnected), uniqueId);
}

} // namespace kelvarion
