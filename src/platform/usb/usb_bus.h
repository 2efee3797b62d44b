#pragma once

#include "platform/usb/control_channel.h"
#include "platform/usb/usb_device_info.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelvarion {

// One opened camera: the control channel and, in the libusb backend, the libuvc handle that
// streams its video over the same USB handle. Closing it closes the control channel too.
// Thread: main.
class CameraConnection {
public:
    virtual ~CameraConnection() = default;
    virtual const UsbDeviceInfo& device() const = 0;
    virtual DeviceInterface controlChannel() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
};

// The USB bus: the devices in registry order (sorted by bus number and port path), opening a
// device, and arrival and removal of devices. Thread: main (hot-plug callbacks arrive there too).
class UsbBus {
public:
    using HotplugHandler = std::function<void(const UsbDeviceInfo&, bool arrived)>;

    virtual ~UsbBus() = default;
    virtual std::vector<UsbDeviceInfo> devices() = 0;
    // The open connection of a device, shared by everyone who opens it while it is open.
    // nullptr on failure, with *status a usbstatus code (kAccess when permission is missing).
    virtual std::shared_ptr<CameraConnection> open(const UsbDeviceInfo& device, int* status) = 0;
    virtual void setHotplugHandler(HotplugHandler handler) = 0;
};

} // namespace kelvarion
