#pragma once

#include "platform/usb/usb_bus.h"

#include <map>
#include <memory>
#include <string>

struct libusb_context;
struct libusb_device;

namespace kelvarion {

class LibusbCameraConnection;
class LibusbContext;

// The USB bus through libusb. Devices are listed in registry order (by bus number, then port
// path), with the product name from sysfs, else from the device's string descriptor. Arrivals and
// removals come from libusb's hot-plug callbacks on its event thread and reach the handler on the
// main thread. Without a USB stack the bus is empty and opens nothing. Thread: main.
class LibusbBus final : public UsbBus {
public:
    LibusbBus();
    ~LibusbBus() override;
    LibusbBus(const LibusbBus&) = delete;
    LibusbBus& operator=(const LibusbBus&) = delete;

    // False when libusb could not start.
    bool isAvailable() const { return context_ != nullptr; }

    std::vector<UsbDeviceInfo> devices() override;
    std::shared_ptr<CameraConnection> open(const UsbDeviceInfo& device, int* status) override;
    void setHotplugHandler(HotplugHandler handler) override;

    // The same shared connection as open(), for the video capture.
    std::shared_ptr<LibusbCameraConnection> openConnection(const UsbDeviceInfo& device,
                                                           int* status);
    // True when the device has a video-class interface; read from its descriptors, the device
    // is not opened.
    bool hasVideoInterface(const UsbDeviceInfo& device);

private:
    struct HotplugRelay;
    static int onHotplug(libusb_context* context, libusb_device* device, int event, void* user);
    libusb_device* findDevice(const UsbDeviceInfo& device, libusb_device*** listOut);

    std::shared_ptr<LibusbContext> context_;
    std::shared_ptr<HotplugRelay> relay_;
    int hotplugHandle_ = 0;
    bool hotplugRegistered_ = false;
    std::map<std::string, std::weak_ptr<LibusbCameraConnection>> connections_;
};

// The sysfs folder name of a device: "<bus>-<port>.<port>..." ("usb<bus>" for a root hub).
std::string sysfsDeviceName(std::uint8_t busNumber, std::span<const std::uint8_t> portPath);

// Sorts devices into registry order: bus number, then port path from the root.
void sortInRegistryOrder(std::vector<UsbDeviceInfo>& devices);

} // namespace kelvarion
