/*
 * Tests the libusb side of the USB bus without needing a camera: the mapping of error codes, a
 * control channel without a handle, the order and names of devices, and a bus asked for a device
 * that is absent. The first three use plain values; the last runs a real LibusbBus and puts the
 * video provider and a camera on top of it, so its expectations depend on whether the bus is
 * available.
 */
#include "capture/uvc/uvc_capture_device_provider.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/libusb_camera_connection.h"

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

namespace kelvarion {
namespace {

TEST(LibusbBusTest, StatusCodesOfLibusbErrors) {
    struct Case {
        int libusb;
        int status;
    };
    // libusb returns the number of bytes moved by a control transfer, so a positive value such as
    // 8 counts as success just like 0. Busy, I/O and overflow errors share one status.
    for (const Case& c : std::vector<Case>{{0, usbstatus::kSuccess},
                                           {8, usbstatus::kSuccess},
                                           {LIBUSB_ERROR_TIMEOUT, usbstatus::kTimeout},
                                           {LIBUSB_ERROR_PIPE, usbstatus::kStall},
                                           {LIBUSB_ERROR_NO_DEVICE, usbstatus::kNoDevice},
                                           {LIBUSB_ERROR_ACCESS, usbstatus::kAccess},
                                           {LIBUSB_ERROR_BUSY, usbstatus::kIoError},
                                           {LIBUSB_ERROR_IO, usbstatus::kIoError},
                                           {LIBUSB_ERROR_OVERFLOW, usbstatus::kIoError}})
        EXPECT_EQ(usbStatusFromLibusb(c.libusb), c.status) << c.libusb;
}

TEST(LibusbBusTest, ClosedChannelSendsNothingAndKeepsTheCallersBytes) {
    LibusbControlChannel channel(nullptr);
    EXPECT_FALSE(channel.isOpen());
    std::uint8_t data[4] = {1, 2, 3, 4};
    // 0xC0 has the device-to-host bit set and would fill the buffer, while 0x40 sends it. Both are
    // refused before the bytes are touched.
    EXPECT_EQ(channel.send({0xC0, 0x01, 0x0000, 0x0000}, data), usbstatus::kNotOpen);
    EXPECT_EQ(channel.send({0x40, 0x01, 0x0000, 0x0000}, data), usbstatus::kNotOpen);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[3], 4);
}

TEST(LibusbBusTest, RegistryOrderAndSysfsNames) {
    std::vector<UsbDeviceInfo> devices(4);
    devices[0].busNumber = 2;
    devices[0].portPath = {1};
    devices[1].busNumber = 1;
    devices[1].portPath = {3};
    devices[2].busNumber = 1;
    devices[2].portPath = {1, 4};
    devices[3].busNumber = 1;
    devices[3].portPath = {1};
    // Sorts by bus and then by port path, compared element by element with a shorter prefix first:
    // on bus 1 that gives 1, then 1.4, then 3, followed by bus 2.
    sortInRegistryOrder(devices);
    EXPECT_EQ(devices[0].portPath, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(devices[1].portPath, (std::vector<std::uint8_t>{1, 4}));
    EXPECT_EQ(devices[2].portPath, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(devices[3].busNumber, 2);

    const std::uint8_t ports[] = {1, 4, 2};
    EXPECT_EQ(sysfsDeviceName(3, ports), "3-1.4.2");
    // An empty port path names the root hub of the bus.
    EXPECT_EQ(sysfsDeviceName(1, {}), "usb1");
}

// Wherever the tests run, with or without a USB stack, the bus and its video side start and stop
// cleanly, and a device that is not there opens to nothing.
TEST(LibusbBusTest, BusWithoutTheCameraOpensNothing) {
    // The second round shows that a bus can be started again after the first was destroyed.
    for (int round = 0; round < 2; ++round) {
        LibusbBus bus;
        bus.setHotplugHandler([](const UsbDeviceInfo&, bool) {});
        const auto devices = bus.devices();
        if (!bus.isAvailable()) {
            EXPECT_TRUE(devices.empty());
        }
        for (std::size_t i = 1; i < devices.size(); ++i) {
            EXPECT_LE(devices[i - 1].busNumber, devices[i].busNumber);
        }

        UsbDeviceInfo absent;
        absent.busNumber = 250;
        absent.portPath = {7, 7, 7};
        absent.deviceAddress = 99;
        int status = 0;
        EXPECT_EQ(bus.open(absent, &status), nullptr);
        EXPECT_EQ(status, usbstatus::kNoDevice);
        EXPECT_FALSE(bus.hasVideoInterface(absent));

        // Declared after the bus, so the provider and the camera are destroyed before it.
        UvcCaptureDeviceProvider provider(bus);
        UvcCaptureDevice camera(bus, absent);
        EXPECT_EQ(camera.uniqueID(), captureDeviceUniqueId(absent.locationId(), 0, 0));
        EXPECT_TRUE(camera.formats().empty());
        EXPECT_EQ(camera.activeFormatIndex(), -1);
        EXPECT_FALSE(camera.openForCapture());
        EXPECT_FALSE(camera.lockForConfiguration());
        EXPECT_FALSE(camera.startStreaming([](RawFramePtr) {}));
        // Stopping after a start that failed has to be harmless.
        camera.stopStreaming();
        if (!bus.isAvailable()) {
            EXPECT_TRUE(provider.videoDevices().empty());
        }
    }
}

} // namespace
} // namespace kelvarion
