#pragma once

#include "platform/usb/usb_bus.h"
#include "sim/control_responder.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarion::sim {

// One device on the simulated bus.
struct SimulatedDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t busNumber = 1;
    std::vector<std::uint8_t> portPath{1};
    std::optional<QString> productName;
    bool accessDenied = false; // open fails with usbstatus::kAccess, as without the udev rule
    // Answers the control requests; nullptr: every request stalls.
    std::shared_ptr<ControlResponder> responder;
};

class SimulatedUsbBus;

// The open connection of a simulated device. Its control channel hands each request to the
// device's responder; an answer from the device reaches the caller's buffer only when the
// request succeeded. After close every request returns usbstatus::kNotOpen, after an unplug
// usbstatus::kNoDevice. Thread: main.
class SimulatedCameraConnection final : public CameraConnection {
public:
    SimulatedCameraConnection(UsbDeviceInfo device, std::shared_ptr<ControlResponder> responder);
    ~SimulatedCameraConnection() override;

    const UsbDeviceInfo& device() const override { return device_; }
    DeviceInterface controlChannel() override;
    bool isOpen() const override;
    void close() override;

    // The device was unplugged: requests fail from now on.
    void markGone();

private:
    class Channel;
    UsbDeviceInfo device_;
    std::shared_ptr<Channel> channel_;
};

// A USB bus with simulated devices, listed in registry order (by bus number, then port path).
// plug() and unplug() call the hot-plug handler. Thread: main.
class SimulatedUsbBus final : public UsbBus {
public:
    SimulatedUsbBus() = default;
    ~SimulatedUsbBus() override;

    // A device present from the start: the hot-plug handler is not called. Its info as listed.
    UsbDeviceInfo addDevice(SimulatedDevice device);
    // Arrival of a device while the application runs.
    UsbDeviceInfo plug(SimulatedDevice device);
    // Removal of the device at this location: its open connection fails from now on.
    // False when there is no device there.
    bool unplug(std::uint32_t locationId);

    std::vector<UsbDeviceInfo> devices() override;
    std::shared_ptr<CameraConnection> open(const UsbDeviceInfo& device, int* status) override;
    void setHotplugHandler(HotplugHandler handler) override { hotplug_ = std::move(handler); }

    // How often open() handed out a connection (a new or the shared one).
    int openCount() const { return openCount_; }

private:
    struct Entry {
        UsbDeviceInfo info;
        SimulatedDevice device;
        std::weak_ptr<SimulatedCameraConnection> connection;
    };
    Entry* find(const UsbDeviceInfo& device);

    std::vector<Entry> entries_;
    HotplugHandler hotplug_;
    std::uint8_t nextAddress_ = 2;
    int openCount_ = 0;
};

// The camera that the application's demo mode shows by default (the first of demoModels()): a
// supported camera at bus 1, port 1, whose responder is a calibrated SimulatedCamera of its
// product.
SimulatedDevice demoCamera();

} // namespace kelvarion::sim
