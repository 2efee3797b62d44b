/*
 * Keeps the list of synthetic video devices and ties those made for a bus camera to it by location
 * ID. Every device enters through one private method that installs an unplug handler, and leaves
 * through the removal which that handler calls. The removal takes the device off the list, then
 * off the bus, and posts the notification last, so observers of it find both already updated.
 */
#include "sim/synthetic_capture_device_provider.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/usb/usb_device_info.h"
#include "sim/simulated_usb_bus.h"

#include <algorithm>

namespace kelvarion::sim {

SyntheticCaptureDeviceProvider::SyntheticCaptureDeviceProvider(SimulatedUsbBus* bus)
    : bus_(bus) {
}

// Callers may hold the devices longer than the provider lives, so the handlers that capture this
// are cleared and the streams stopped.
SyntheticCaptureDeviceProvider::~SyntheticCaptureDeviceProvider() {
    for (Entry& entry : entries_) {
        entry.device->setUnplugHandler(nullptr, nullptr);
        entry.device->stopStreaming();
    }
}

void SyntheticCaptureDeviceProvider::add(Entry entry) {
    // The device reports its own scripted unplug; the provider may be gone by then.
    SyntheticCaptureDevice* raw = entry.device.get();
    // Captures a raw pointer, because a shared one inside the device's own handler would keep the
    // device alive for good; removed() only compares it.
    entry.device->setUnplugHandler(&context_, [this, raw] { removed(raw); });
    entries_.push_back(std::move(entry));
}

std::shared_ptr<SyntheticCaptureDevice>
SyntheticCaptureDeviceProvider::attachVideo(std::uint32_t locationId,
                                            SyntheticVideoOptions options) {
    if (!bus_)
        return nullptr;
    for (const UsbDeviceInfo& info : bus_->devices()) {
        if (info.locationId() != locationId)
            continue;
        auto device = std::make_shared<SyntheticCaptureDevice>(
            captureDeviceUniqueId(locationId, info.vendorId, info.productId),
            info.productName.value_or(QString()), std::move(options));
        add({device, locationId});
        return device;
    }
    return nullptr;
}

std::shared_ptr<SyntheticCaptureDevice>
SyntheticCaptureDeviceProvider::addDevice(QString uniqueId, QString name,
                                          SyntheticVideoOptions options) {
    auto device = std::make_shared<SyntheticCaptureDevice>(std::move(uniqueId), std::move(name),
                                                           std::move(options));
    add({device, std::nullopt});
    return device;
}

void SyntheticCaptureDeviceProvider::plug(std::shared_ptr<SyntheticCaptureDevice> device) {
    // Read before the move below empties the pointer.
    const QString uniqueId = device->uniqueID();
    add({std::move(device), std::nullopt});
    NotificationCenter::defaultCenter().post(QString::fromLatin1(names::kCaptureDeviceWasConnected),
                                             uniqueId);
}

void SyntheticCaptureDeviceProvider::unplug(const std::shared_ptr<SyntheticCaptureDevice>& device) {
    if (device)
        device->unplug(); // calls removed() through the unplug handler
}

void SyntheticCaptureDeviceProvider::removed(SyntheticCaptureDevice* device) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [device](const Entry& entry) { return entry.device.get() == device; });
    if (it == entries_.end())
        return;
    // A copy, because the erase may drop the last other reference to the device, whose unique ID
    // is still needed below.
    const Entry entry = *it;
    entries_.erase(it);
    if (bus_ && entry.locationId)
        bus_->unplug(*entry.locationId);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(names::kCaptureDeviceWasDisconnected), entry.device->uniqueID());
}

std::vector<CaptureDevicePtr> SyntheticCaptureDeviceProvider::videoDevices() {
    std::vector<CaptureDevicePtr> list;
    std::vector<UsbDeviceInfo> onBus;
    if (bus_)
        onBus = bus_->devices();
    for (const Entry& entry : entries_) {
        // A paired device also disappears from the list when its camera was unplugged on the bus
        // directly; its entry stays and shows again once that location is occupied.
        if (entry.locationId && std::none_of(onBus.begin(), onBus.end(), [&](const auto& info) {
                return info.locationId() == *entry.locationId;
            }))
            continue;
        if (entry.device->isConnected())
            list.push_back(entry.device);
    }
    return list;
}

} // namespace kelvarion::sim
