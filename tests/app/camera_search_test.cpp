/*
 * Checks the search for supported cameras, the recognition of Sonix product IDs and the simulated
 * USB bus the other two kinds of test can rely on. Small helpers build devices and search records,
 * and a responder with a fixed status stands for the camera's side of a control request. Each test
 * builds its own bus, so no device carries over. The bus tests pin the rules for connections and
 * the channels borrowed from them: who keeps them open, what ends them, and which status a request
 * then gets.
 */
#include "camera/find_connected_cameras.h"
#include "camera/kelvarion_sonix_driver.h"
#include "platform/notification_names.h"
#include "sim/simulated_usb_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kelvarion;
using sim::SimulatedDevice;
using sim::SimulatedUsbBus;

namespace {

// A supported camera unless the test changes the vendor afterwards. The port path lists the ports
// from the root down, so {3, 2} is port 2 of a hub on port 3; a name of nullopt is a device that
// reports none.
SimulatedDevice camera(std::uint16_t productId, std::uint8_t bus = 1,
                       std::vector<std::uint8_t> ports = {1},
                       std::optional<QString> name = QStringLiteral("Orva-Kest Talveen")) {
    SimulatedDevice device;
    device.vendorId = kSupportedUsbVendorId;
    device.productId = productId;
    device.busNumber = bus;
    device.portPath = std::move(ports);
    device.productName = std::move(name);
    return device;
}

// Holds the product ID alone, which is enough for the Sonix check.
QVariantMap record(int productId) {
    return {{QString::fromLatin1(names::kQeltProductID), productId}};
}

// Answers every request from the device with the same bytes; counts the requests.
class FixedAnswer final : public sim::ControlResponder {
public:
    explicit FixedAnswer(int status)
        : status_(status) {}
    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override {
        ++requests;
        last = request;
        // The buffer is filled even when the status is a failure. That lets a test prove that the
        // bus keeps the bytes of a failed read from the caller.
        if (request.isIn())
            std::fill(data.begin(), data.end(), std::uint8_t(0xA5));
        return status_;
    }
    int requests = 0;
    ControlRequest last;

private:
    int status_;
};

} // namespace

TEST(FindConnectedCameras, OnlyBits8To11OfTheProductIdDecideTheSkip) {
    struct Case {
        std::uint16_t productId;
        bool listed;
    };
    // A camera is skipped when bits 8 to 11 are exactly 1. 0x2134 and 0x1100 both have 1 there and
    // are skipped whatever their top digit is; 0x0012 has 0, 0x0912 has 9 and 0xFEFF has 14, so
    // they are listed.
    const Case cases[] = {{0x0112, false}, {0x1100, false}, {0x2134, false}, {0x01FF, false},
                          {0x0912, true},  {0x0A1F, true},  {0x09E0, true},  {0x0012, true},
                          {0x0200, true},  {0xFEFF, true}};
    for (const Case& c : cases) {
        SimulatedUsbBus bus;
        bus.addDevice(camera(c.productId));
        QVariantList cameras;
        EXPECT_EQ(findConnectedCameras(bus, cameras), c.listed) << std::hex << c.productId;
        EXPECT_EQ(cameras.size(), c.listed ? 1 : 0);
    }
}

TEST(FindConnectedCameras, RecordsComeInRegistryOrderFromSupportedCamerasOnly) {
    SimulatedUsbBus bus;
    // Added first but on bus 2, so it has to come out last: the order follows the location and not
    // the order of adding.
    bus.addDevice(camera(0x09E0, 2, {1}, QStringLiteral("Second bus")));
    SimulatedDevice foreign = camera(0x09E0, 1, {1});
    // The XOR flips two bits, so the result differs from the supported vendor ID whatever that is.
    foreign.vendorId = kSupportedUsbVendorId ^ 0x0101; // same product ID, other maker
    bus.addDevice(foreign);
    bus.addDevice(camera(0x0A1F, 1, {3, 2}, std::nullopt));
    // The control character and the line break are dropped from the name, while the markup
    // characters stay as they are. The hex escape ends before the G, which is not a hex digit.
    bus.addDevice(camera(0x0912, 1, {3}, QStringLiteral("Orva\x01Glim\n<b>&</b>")));

    QVariantList cameras{QStringLiteral("kept")};
    ASSERT_TRUE(findConnectedCameras(bus, cameras));
    ASSERT_EQ(cameras.size(), 4); // appended after what was there
    EXPECT_EQ(cameras[0].toString(), "kept");

    const auto at = [&](int i, const char* key) {
        return cameras[i].toMap().value(key);
    };
    EXPECT_EQ(at(1, names::kQeltProductID).toInt(), 0x0912);
    // The bus number fills the top byte and each port takes the next four bits: bus 1 with port 3
    // gives 0x01300000, and ports 3 and 2 give 0x01320000.
    EXPECT_EQ(at(1, names::kQeltUSBLocationID).toUInt(), 0x01300000u);
    EXPECT_EQ(at(1, names::kQeltUSBProductName).toString(), "OrvaGlim<b>&</b>");
    EXPECT_EQ(at(2, names::kQeltProductID).toInt(), 0x0A1F);
    EXPECT_EQ(at(2, names::kQeltUSBLocationID).toUInt(), 0x01320000u);
    // A missing name has to be stored as an empty string. The type is checked because an absent
    // value would also read as empty through toString.
    EXPECT_EQ(at(2, names::kQeltUSBProductName).typeId(), QMetaType::QString);
    EXPECT_EQ(at(2, names::kQeltUSBProductName).toString(), "");
    EXPECT_EQ(at(3, names::kQeltUSBLocationID).toUInt(), 0x02100000u);
    EXPECT_EQ(at(3, names::kQeltVendorID).toInt(), kSupportedUsbVendorId);
    EXPECT_EQ(at(3, names::kQeltVendorID).typeId(), QMetaType::Int);
    EXPECT_EQ(at(3, names::kQeltUSBLocationID).typeId(), QMetaType::UInt);

    SimulatedUsbBus empty;
    QVariantList none;
    EXPECT_FALSE(findConnectedCameras(empty, none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(FindUsbDevice, TheLocationPicksOneOfTwoEqualCamerasAndZeroTheFirst) {
    SimulatedUsbBus bus;
    // The camera on port 4 is added before the one on port 2, so taking the first one added would
    // give the wrong answer for location 0.
    const UsbDeviceInfo later = bus.addDevice(camera(0x09E0, 1, {4}));
    const UsbDeviceInfo first = bus.addDevice(camera(0x09E0, 1, {2}));
    const auto found = [&](std::uint32_t location) {
        return findUsbDevice(bus, kSupportedUsbVendorId, 0x09E0, location);
    };
    ASSERT_TRUE(found(later.locationId()));
    EXPECT_EQ(found(later.locationId())->portPath, later.portPath);
    EXPECT_EQ(found(first.locationId())->portPath, first.portPath);
    EXPECT_EQ(found(0)->portPath, first.portPath); // first in registry order
    // This would be port 9 of bus 1, where nothing is plugged in. A location other than 0 has to
    // match and does not fall back to the first camera.
    EXPECT_FALSE(found(0x01900000));
    EXPECT_FALSE(findUsbDevice(bus, kSupportedUsbVendorId, 0x0A1F, 0));
}

TEST(KelvarionSonixDriver, RecognisesExactlyTheSonixProductIds) {
    // The sweep covers the gaps at 0x0612 and 0x0616 and both sides of the group, so a plain range
    // check would fail.
    for (int pid = 0x0600; pid <= 0x0620; ++pid) {
        const bool sonix = pid == 0x0610 || pid == 0x0611 || pid == 0x0613 || pid == 0x0614 ||
                           pid == 0x0615 || pid == 0x0617;
        EXPECT_EQ(KelvarionSonixDriver::devicesUseSonixDriver({record(pid)}), sonix)
            << std::hex << pid;
    }
    EXPECT_FALSE(KelvarionSonixDriver::devicesUseSonixDriver({}));
    // One Sonix camera is enough, even when it is not the first in the list.
    EXPECT_TRUE(KelvarionSonixDriver::devicesUseSonixDriver({record(0x09E0), record(0x0610)}));
    EXPECT_FALSE(KelvarionSonixDriver::devicesUseSonixDriver({record(0x0612), record(0x0616)}));
}

TEST(SimulatedUsbBus, ConnectionsAreSharedAndRequestsFollowTheChannelContract) {
    SimulatedUsbBus bus;
    auto answer = std::make_shared<FixedAnswer>(usbstatus::kSuccess);
    SimulatedDevice device = camera(0x09E0);
    device.responder = answer;
    const UsbDeviceInfo info = bus.addDevice(device);

    int status = 1;
    auto connection = bus.open(info, &status);
    ASSERT_TRUE(connection);
    EXPECT_EQ(status, usbstatus::kSuccess);
    EXPECT_EQ(bus.open(info, &status), connection); // one connection while it is open
    DeviceInterface channel = connection->controlChannel();

    std::array<std::uint8_t, 2> data{1, 2};
    // The top bit of 0xC0 marks a read from the device, so the responder overwrites both bytes.
    // 0x40, used further down, is a write.
    const ControlRequest read{0xC0, 0x01, 0x1234, 0x0005};
    EXPECT_EQ(channel->send(read, data), usbstatus::kSuccess);
    EXPECT_EQ(data, (std::array<std::uint8_t, 2>{0xA5, 0xA5}));
    EXPECT_EQ(answer->last, read);

    // An explicit close reaches the channel at once, although the test still holds both objects.
    connection->close();
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(channel->send(read, data), usbstatus::kNotOpen);
    EXPECT_EQ(answer->requests, 1); // nothing was sent
    auto reopened = bus.open(info, &status);
    // The closed connection is still held here, so the new one cannot sit at the same address and
    // the comparison means something.
    EXPECT_NE(reopened, connection);
    DeviceInterface fresh = reopened->controlChannel();
    EXPECT_TRUE(fresh->isOpen());
    reopened.reset(); // the last owner lets go: borrowers of the channel are cut off
    EXPECT_FALSE(fresh->isOpen());
}

TEST(SimulatedUsbBus, FailedReadsLeaveTheCallersBytesAndStallsWithoutResponder) {
    SimulatedUsbBus bus;
    SimulatedDevice refusing = camera(0x09E0, 1, {1});
    refusing.responder = std::make_shared<FixedAnswer>(usbstatus::kTimeout);
    SimulatedDevice silent = camera(0x09E0, 1, {2}); // no responder
    SimulatedDevice locked = camera(0x09E0, 1, {3});
    locked.accessDenied = true;
    const UsbDeviceInfo a = bus.addDevice(refusing);
    const UsbDeviceInfo b = bus.addDevice(silent);
    const UsbDeviceInfo c = bus.addDevice(locked);

    std::array<std::uint8_t, 1> data{7};
    int status = 0;
    // The temporary connection lives until the end of the whole expression, which keeps the
    // channel open during the send.
    EXPECT_EQ(bus.open(a, &status)->controlChannel()->send({0xC0, 1, 0, 0}, data),
              usbstatus::kTimeout);
    // The responder wrote 0xA5 before it reported the timeout, yet the caller's 7 has to survive.
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(bus.open(b, &status)->controlChannel()->send({0x40, 1, 0, 0}, data),
              usbstatus::kStall);
    // Refused access fails at the open, with no connection, so no request can be tried.
    EXPECT_EQ(bus.open(c, &status), nullptr);
    EXPECT_EQ(status, usbstatus::kAccess);
}

TEST(SimulatedUsbBus, PlugAndUnplugReachTheHotplugHandler) {
    SimulatedUsbBus bus;
    std::vector<std::pair<std::uint32_t, bool>> events;
    bus.setHotplugHandler([&](const UsbDeviceInfo& d, bool arrived) {
        events.emplace_back(d.locationId(), arrived);
    });
    SimulatedDevice device = camera(0x09E0, 1, {2});
    device.responder = std::make_shared<FixedAnswer>(usbstatus::kSuccess);
    const UsbDeviceInfo info = bus.plug(device);
    int status = 0;
    const auto connection = bus.open(info, &status);
    DeviceInterface channel = connection->controlChannel();
    ASSERT_TRUE(bus.unplug(info.locationId()));
    // The second unplug finds nothing and must not raise an event: the list at the end holds one
    // arrival and one removal.
    EXPECT_FALSE(bus.unplug(info.locationId()));
    std::array<std::uint8_t, 1> data{};
    // The connection was never closed, so the status tells of the lost device and not of a closed
    // channel.
    EXPECT_EQ(channel->send({0x40, 1, 0, 0}, data), usbstatus::kNoDevice);
    EXPECT_TRUE(bus.devices().empty());
    EXPECT_EQ(bus.open(info, &status), nullptr);
    EXPECT_EQ(status, usbstatus::kNoDevice);
    EXPECT_EQ(events, (std::vector<std::pair<std::uint32_t, bool>>{{0x01200000u, true},
                                                                   {0x01200000u, false}}));
}
