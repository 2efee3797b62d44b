/*
 * Keeps a list of simulated devices and hands out connections whose requests go to the device's
 * responder. Opening looks up the entry by its info and reuses the live connection, which the
 * entry holds only weakly, so the callers decide how long it lives. Connection and channel are
 * separate objects: closing sets one flag on the channel, unplugging another, and later requests
 * read those flags. Plugging and unplugging change the list first and call the hot-plug handler
 * afterwards.
 */
#include "sim/simulated_usb_bus.h"

#include "sim/demo_models.h"

#include <algorithm>
#include <vector>

namespace kelvarion::sim {

class SimulatedCameraConnection::Channel final : public ControlChannel {
public:
    explicit Channel(std::shared_ptr<ControlResponder> responder)
        : responder_(std::move(responder)) {}

    int send(const ControlRequest& request, std::span<std::uint8_t> data) override {
        // The order of the checks decides the status: a closed channel reports kNotOpen even when
        // its device is gone too, and a gone device reports kNoDevice even without a responder.
        if (!open_)
            return usbstatus::kNotOpen;
        if (gone_)
            return usbstatus::kNoDevice;
        if (!responder_)
            return usbstatus::kStall;
        if (!request.isIn())
            return responder_->handle(request, data);
        // The caller's bytes change only on success, whatever the responder does meanwhile.
        std::vector<std::uint8_t> answer(data.begin(), data.end());
        const int status = responder_->handle(request, answer);
        if (status == usbstatus::kSuccess)
            std::copy(answer.begin(), answer.end(), data.begin());
        return status;
    }
    // An unplug alone leaves this true; only close() ends it, as gone_ affects requests and not
    // the open state.
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    void markGone() { gone_ = true; }

private:
    std::shared_ptr<ControlResponder> responder_;
    bool open_ = true;
    bool gone_ = false;
};

SimulatedCameraConnection::SimulatedCameraConnection(UsbDeviceInfo device,
                                                     std::shared_ptr<ControlResponder> responder)
    : device_(std::move(device))
    , channel_(std::make_shared<Channel>(std::move(responder))) {
}

// A caller may still hold the shared channel; closing it here makes its later requests return
// kNotOpen.
SimulatedCameraConnection::~SimulatedCameraConnection() {
    close();
}

DeviceInterface SimulatedCameraConnection::controlChannel() {
    return channel_;
}
bool SimulatedCameraConnection::isOpen() const {
    return channel_->isOpen();
}
void SimulatedCameraConnection::close() {
    channel_->close();
}
void SimulatedCameraConnection::markGone() {
    channel_->markGone();
}

SimulatedUsbBus::~SimulatedUsbBus() {
    for (Entry& entry : entries_)
        if (auto connection = entry.connection.lock())
            connection->markGone();
}

UsbDeviceInfo SimulatedUsbBus::addDevice(SimulatedDevice device) {
    UsbDeviceInfo info;
    info.vendorId = device.vendorId;
    info.productId = device.productId;
    info.busNumber = device.busNumber;
    // A device plugged again at the same port gets the next address, so find() does not match it
    // with the earlier info.
    info.deviceAddress = nextAddress_++;
    info.portPath = device.portPath;
    info.productName = device.productName;
    entries_.push_back({info, std::move(device), {}});
    return info;
}

UsbDeviceInfo SimulatedUsbBus::plug(SimulatedDevice device) {
    const UsbDeviceInfo info = addDevice(std::move(device));
    if (hotplug_)
        hotplug_(info, true);
    return info;
}

bool SimulatedUsbBus::unplug(std::uint32_t locationId) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.info.locationId() == locationId;
    });
    if (it == entries_.end())
        return false;
    // Copied because the erase destroys the entry and the handler still needs the info; by then
    // devices() no longer lists it.
    const UsbDeviceInfo info = it->info;
    if (auto connection = it->connection.lock())
        connection->markGone();
    entries_.erase(it);
    if (hotplug_)
        hotplug_(info, false);
    return true;
}

std::vector<UsbDeviceInfo> SimulatedUsbBus::devices() {
    std::vector<UsbDeviceInfo> list;
    list.reserve(entries_.size());
    for (const Entry& entry : entries_)
        list.push_back(entry.info);
    // Port paths compare element by element: on one bus {1, 4} comes before {2}.
    std::stable_sort(list.begin(), list.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
        if (a.busNumber != b.busNumber)
            return a.busNumber < b.busNumber;
        return a.portPath < b.portPath;
    });
    return list;
}

SimulatedUsbBus::Entry* SimulatedUsbBus::find(const UsbDeviceInfo& device) {
    for (Entry& entry : entries_)
        if (entry.info.busNumber == device.busNumber && entry.info.portPath == device.portPath &&
            entry.info.deviceAddress == device.deviceAddress)
            return &entry;
    return nullptr;
}

std::shared_ptr<CameraConnection> SimulatedUsbBus::open(const UsbDeviceInfo& device, int* status) {
    int result = usbstatus::kSuccess;
    std::shared_ptr<SimulatedCameraConnection> connection;
    if (Entry* entry = find(device); !entry) {
        result = usbstatus::kNoDevice;
    } else if (entry->device.accessDenied) {
        result = usbstatus::kAccess;
    } else {
        connection = entry->connection.lock();
        // A second open shares the connection while it is open; once closed or released by all its
        // holders, a new one takes its place.
        if (!connection || !connection->isOpen()) {
            connection =
                std::make_shared<SimulatedCameraConnection>(entry->info, entry->device.responder);
            entry->connection = connection;
        }
        ++openCount_;
    }
    if (status)
        *status = result;
    return connection;
}

SimulatedDevice demoCamera() {
    return demoCamera(demoModels().front());
}

} // namespace kelvarion::sim
