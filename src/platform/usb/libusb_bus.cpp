/*
 * Lists, finds and opens USB devices through one libusb context, which may be null, and then no
 * device is found. A device is known by bus number, port path and address, not by a kept libusb
 * pointer, so a lookup walks a fresh device list and frees it again. Open connections are
 * remembered weakly by a text key and shared between callers. Plug events take another path:
 * libusb's callback copies the facts and posts them to the main thread, where the relay calls the
 * handler.
 */
#include "platform/usb/libusb_bus.h"

#include "platform/main_thread.h"
#include "platform/usb/libusb_camera_connection.h"
#include "platform/usb/libusb_context.h"

#include <QFile>

#include <libusb-1.0/libusb.h>

#include <algorithm>

namespace kelvarion {

namespace {

constexpr int kMaxPortDepth = 7;

// Bus 1, ports 2 and 3, address 5 gives 1:2.3.:5. The address is part of the key because a
// replugged camera usually gets a new one at the same port, and must not be taken for the old
// connection.
std::string connectionKey(const UsbDeviceInfo& device) {
    std::string key = std::to_string(device.busNumber) + ':';
    for (std::uint8_t port : device.portPath)
        key += std::to_string(port) + '.';
    key += ':' + std::to_string(device.deviceAddress);
    return key;
}

std::optional<QString> sysfsProductName(std::uint8_t busNumber,
                                        std::span<const std::uint8_t> portPath) {
    QFile file(QStringLiteral("/sys/bus/usb/devices/%1/product")
                   .arg(QString::fromStdString(sysfsDeviceName(busNumber, portPath))));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A product string is short; a bound keeps a strange file from being read whole.
    QByteArray text = file.read(1024);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return QString::fromUtf8(text);
}

// Index 0 means the device has no such string. Reading the string needs an open handle, which is
// closed again whether the read works or not.
std::optional<QString> descriptorProductName(libusb_device* device, std::uint8_t index) {
    if (index == 0)
        return std::nullopt;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != LIBUSB_SUCCESS)
        return std::nullopt;
    unsigned char text[256] = {};
    const int length = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    libusb_close(handle);
    if (length < 0)
        return std::nullopt;
    return QString::fromLatin1(reinterpret_cast<const char*>(text), length);
}

// allowOpen: the string descriptor may be read (never inside a hot-plug callback).
UsbDeviceInfo describe(libusb_device* device, bool allowOpen) {
    UsbDeviceInfo info;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        info.vendorId = descriptor.idVendor;
        info.productId = descriptor.idProduct;
    }
    info.busNumber = libusb_get_bus_number(device);
    info.deviceAddress = libusb_get_device_address(device);
    std::uint8_t ports[kMaxPortDepth] = {};
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    if (depth > 0)
        info.portPath.assign(ports, ports + depth);
    // The sysfs name comes first because it can be read without opening the device.
    info.productName = sysfsProductName(info.busNumber, info.portPath);
    if (!info.productName && allowOpen)
        info.productName = descriptorProductName(device, descriptor.iProduct);
    return info;
}

// Address 0 stands for unknown and matches any address, so a description without one is compared
// by bus and ports alone.
bool sameDevice(const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return a.busNumber == b.busNumber && a.portPath == b.portPath &&
           (a.deviceAddress == 0 || b.deviceAddress == 0 || a.deviceAddress == b.deviceAddress);
}

} // namespace

std::string sysfsDeviceName(std::uint8_t busNumber, std::span<const std::uint8_t> portPath) {
    if (portPath.empty())
        return "usb" + std::to_string(busNumber);
    std::string name = std::to_string(busNumber) + '-';
    for (std::size_t i = 0; i < portPath.size(); ++i) {
        if (i > 0)
            name += '.';
        name += std::to_string(portPath[i]);
    }
    return name;
}

void sortInRegistryOrder(std::vector<UsbDeviceInfo>& devices) {
    std::stable_sort(devices.begin(), devices.end(),
                     [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
                         if (a.busNumber != b.busNumber)
                             return a.busNumber < b.busNumber;
                         // The paths compare port by port as numbers: 2.9 comes before 2.10, and a
                         // hub at 2 before the device at 2.1 behind it.
                         return a.portPath < b.portPath;
                     });
}

// Carries hot-plug events from libusb's event thread to the handler on the main thread. The
// events are posted with a weak reference, so none reaches a bus that is gone.
struct LibusbBus::HotplugRelay {
    // The callback gets a plain pointer, so the relay carries a weak reference to itself for the
    // posted event to hold.
    std::weak_ptr<HotplugRelay> self;
    HotplugHandler handler; // main thread only
};

LibusbBus::LibusbBus()
    : context_(LibusbContext::create())
    , relay_(std::make_shared<HotplugRelay>()) {
    relay_->self = relay_;
}

LibusbBus::~LibusbBus() {
    // After deregistration libusb calls the callback no more.
    if (hotplugRegistered_)
        libusb_hotplug_deregister_callback(context_->get(), hotplugHandle_);
    relay_.reset();
}

std::vector<UsbDeviceInfo> LibusbBus::devices() {
    std::vector<UsbDeviceInfo> list;
    if (!context_)
        return list;
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context_->get(), &devices);
    for (ssize_t i = 0; i < count; ++i)
        list.push_back(describe(devices[i], true));
    // The 1 also drops the list's reference on each device; the descriptions are copies and
    // outlive the list.
    if (devices)
        libusb_free_device_list(devices, 1);
    sortInRegistryOrder(list);
    return list;
}

// The list holds the reference to the device returned, so the caller frees it only after its last
// use of the pointer, and also when nothing was found.
libusb_device* LibusbBus::findDevice(const UsbDeviceInfo& device, libusb_device*** listOut) {
    *listOut = nullptr;
    if (!context_)
        return nullptr;
    const ssize_t count = libusb_get_device_list(context_->get(), listOut);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* candidate = (*listOut)[i];
        if (sameDevice(describe(candidate, false), device))
            return candidate;
    }
    return nullptr;
}

std::shared_ptr<LibusbCameraConnection> LibusbBus::openConnection(const UsbDeviceInfo& device,
                                                                  int* status) {
    const std::string key = connectionKey(device);
    // The map does not keep a camera open: its entry serves as long as some caller holds the
    // connection and it has not been closed, and is dropped otherwise.
    if (auto it = connections_.find(key); it != connections_.end()) {
        if (auto connection = it->second.lock(); connection && connection->isOpen()) {
            if (status)
                *status = usbstatus::kSuccess;
            return connection;
        }
        connections_.erase(it);
    }
    libusb_device** list = nullptr;
    libusb_device* found = findDevice(device, &list);
    int result = usbstatus::kNoDevice;
    std::shared_ptr<LibusbCameraConnection> connection;
    // The connection gets the facts read now, which include the real address where the request had
    // 0.
    if (found)
        connection = LibusbCameraConnection::open(context_, found, describe(found, false), &result);
    if (list)
        libusb_free_device_list(list, 1);
    if (connection)
        connections_[key] = connection;
    if (status)
        *status = result;
    return connection;
}

std::shared_ptr<CameraConnection> LibusbBus::open(const UsbDeviceInfo& device, int* status) {
    return openConnection(device, status);
}

bool LibusbBus::hasVideoInterface(const UsbDeviceInfo& device) {
    libusb_device** list = nullptr;
    libusb_device* found = findDevice(device, &list);
    bool video = false;
    libusb_config_descriptor* config = nullptr;
    // A device may have no active configuration; its first one is then read instead.
    if (found && (libusb_get_active_config_descriptor(found, &config) == LIBUSB_SUCCESS ||
                  libusb_get_config_descriptor(found, 0, &config) == LIBUSB_SUCCESS)) {
        for (int i = 0; i < config->bNumInterfaces && !video; ++i) {
            const libusb_interface& interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting; ++a)
                if (interface.altsetting[a].bInterfaceClass == LIBUSB_CLASS_VIDEO)
                    video = true;
        }
        libusb_free_config_descriptor(config);
    }
    if (list)
        libusb_free_device_list(list, 1);
    return video;
}

// Runs on libusb's event thread, where opening a device is not allowed, so the name can come from
// sysfs alone.
int LibusbBus::onHotplug(libusb_context*, libusb_device* device, int event, void* user) {
    auto* relay = static_cast<HotplugRelay*>(user);
    const bool arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
    const UsbDeviceInfo info = describe(device, false);
    mainthread::runOnMain([weak = relay->self, info, arrived] {
        if (auto target = weak.lock(); target && target->handler)
            target->handler(info, arrived);
    });
    // A return of 1 would end the registration.
    return 0;
}

void LibusbBus::setHotplugHandler(HotplugHandler handler) {
    // The handler can be exchanged while the registration stays; an empty one just silences the
    // events.
    relay_->handler = std::move(handler);
    if (hotplugRegistered_ || !context_ || !relay_->handler ||
        !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return;
    // Without the enumerate flag libusb reports only changes, so devices already plugged in have
    // to be read with devices().
    const int result = libusb_hotplug_register_callback(
        context_->get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY,
        [](libusb_context* context, libusb_device* device, libusb_hotplug_event event, void* user) {
            return onHotplug(context, device, int(event), user);
        },
        relay_.get(), &hotplugHandle_);
    hotplugRegistered_ = result == LIBUSB_SUCCESS;
}

} // namespace kelvarion
