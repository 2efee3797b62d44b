/*
 * Runs LEDControl against simulated cameras on a simulated USB bus. A camera is put on the bus and
 * opened by vendor, product and location; requests then go through the device interface that
 * LEDControl hands out, and the camera's transcript or registers are compared with what is
 * expected. The transcript keeps order, failures and pauses, so a missing, extra or misplaced
 * request shows up. The request functions take the interface as an argument and return a status,
 * and the composite ones chain several requests. An interface has to be opened first, and it stops
 * working once it is closed or a request times out.
 */
#include "camera/led_control.h"
#include "camera/zoq_vex_axi_control.h"
#include "expected_requests.h"
#include "platform/system_log.h"
#include "sim/calibrated_tovan_camera.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

namespace kelvarion {
namespace {

using expect::Lines;

constexpr std::uint16_t kVendor = 0xCAFE;

// The bus and the camera come before led, which takes the bus and the camera's pauser when it is
// made. The device is added in the constructor's body, before the open call that looks for it.
// Location 0 asks for no particular place and takes the first device with this vendor and product.
struct Rig {
    sim::SimulatedUsbBus bus;
    std::shared_ptr<sim::SimulatedCamera> camera = std::make_shared<sim::SimulatedCamera>();
    LEDControl led{&bus, camera->pauser()};

    explicit Rig(std::uint16_t pid = 0x09E0) {
        bus.addDevice({kVendor, pid, 1, {2}, QStringLiteral("OrvaGlim"), false, camera});
        EXPECT_EQ(led.openDeviceInterfaceForVID(kVendor, pid, 0), 0);
    }
    Lines lines() const { return camera->transcript().lines(); }
};

TEST(LEDControlLifeCycle, PicksTheCameraByVendorProductAndLocation) {
    sim::SimulatedUsbBus bus;
    auto first = std::make_shared<sim::SimulatedCamera>();
    auto second = std::make_shared<sim::SimulatedCamera>();
    auto other = std::make_shared<sim::SimulatedCamera>();
    first->setGpio(0x1005, 0x01);
    second->setGpio(0x1005, 0x02);
    other->setGpio(0x1005, 0x03);
    // Another vendor's device with the same product ID comes first in registry order.
    bus.addDevice({0x1234, 0x09E0, 1, {1}, std::nullopt, false, other});
    const UsbDeviceInfo a = bus.addDevice({kVendor, 0x09E0, 1, {3}, std::nullopt, false, first});
    const UsbDeviceInfo b = bus.addDevice({kVendor, 0x09E0, 2, {1}, std::nullopt, false, second});

    auto gpio1005 = [](LEDControl& led) {
        // Preset to 0, which no camera here holds, so a read that failed cannot pass for one of
        // the three cameras.
        std::array<std::uint8_t, 1> byte{0};
        LEDControl::readLEDControl(led.getDeviceInterface(), 0x1005, byte);
        return byte[0];
    };
    struct Case {
        std::uint32_t location;
        int result;
        int gpio; // which camera answers; -1: no interface
    };
    const Case cases[] = {
        {0, 0, 0x01},
        {a.locationId(), 0, 0x01},
        {b.locationId(), 0, 0x02},
        {0x7F000000, LEDControl::kNoInterfaceKept, -1},
    };
    for (const Case& c : cases) {
        LEDControl led(&bus);
        EXPECT_EQ(led.openDeviceInterfaceForVID(kVendor, 0x09E0, c.location), c.result);
        // The product ID is kept even when no interface was, as in the last case.
        EXPECT_EQ(led.productID(), 0x09E0);
        if (c.gpio < 0) {
            EXPECT_EQ(led.getDeviceInterface(), nullptr);
        } else {
            ASSERT_NE(led.getDeviceInterface(), nullptr);
            EXPECT_EQ(gpio1005(led), c.gpio) << std::hex << c.location;
            // When location 0 was asked for, the control reports where the camera it found really
            // is.
            EXPECT_EQ(led.usbLocationID(), c.location ? c.location : a.locationId());
        }
    }
}

// Two identical cameras whose port paths look alike in the nibble form of the location ID
// (ports of 16 and more, a seventh level) get IDs of their own, and each ID opens its camera.
TEST(LEDControlLifeCycle, LookAlikePortPathsKeepApartTheirCameras) {
    using Path = std::vector<std::uint8_t>;
    struct Case {
        Path fitting, wide;
        std::uint32_t fittingId;
    };
    // The usual form has the bus in the top byte and then one hex digit per port, up to six: bus 1
    // with ports 1 and 2 gives 0x01120000. Cut to four bits, port 17 looks like 1, 18 like 2 and
    // 16 like no port at all, and a seventh port has no digit left. Each wide path would thus get
    // the ID of the fitting one beside it.
    const Case cases[] = {
        {{1}, {17}, 0x01100000},       {{3}, {19}, 0x01300000},
        {{2}, {2, 16}, 0x01200000},    {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 7}, 0x01123456},
        {{1, 2}, {1, 18}, 0x01120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fitting path of " << c.fitting.size() << " ports, id "
                                          << std::hex << c.fittingId);
        sim::SimulatedUsbBus bus;
        auto fitting = std::make_shared<sim::SimulatedCamera>();
        auto wide = std::make_shared<sim::SimulatedCamera>();
        fitting->setGpio(0x1005, 0x01);
        wide->setGpio(0x1005, 0x02);
        const UsbDeviceInfo a = bus.addDevice({kVendor, 0x09E0, 1, c.fitting, {}, false, fitting});
        const UsbDeviceInfo b = bus.addDevice({kVendor, 0x09E0, 1, c.wide, {}, false, wide});
        EXPECT_EQ(a.locationId(), c.fittingId); // the usual form where the path fits
        EXPECT_NE(b.locationId(), a.locationId());
        // Ports count from 1, so in the usual form the digit after the bus byte is never 0. The
        // IDs of wide paths have a 0 there, which keeps the two forms apart.
        EXPECT_EQ(b.locationId() & 0xFFF00000u, 0x01000000u);    // a form the nibbles never make
        EXPECT_EQ(b.locationId(), makeUsbLocationId(1, c.wide)); // the same ID every time
        EXPECT_NE(captureDeviceUniqueId(a.locationId(), kVendor, 0x09E0),
                  captureDeviceUniqueId(b.locationId(), kVendor, 0x09E0));
        for (const auto& [info, gpio] : {std::pair{a, 0x01}, std::pair{b, 0x02}}) {
            LEDControl led(&bus);
            ASSERT_EQ(led.openDeviceInterfaceForVID(kVendor, 0x09E0, info.locationId()), 0);
            std::array<std::uint8_t, 1> byte{0};
            LEDControl::readLEDControl(led.getDeviceInterface(), 0x1005, byte);
            EXPECT_EQ(byte[0], gpio);
        }
    }
    // Paths that do not fit never share an ID, on one bus or across buses.
    std::set<std::uint32_t> ids;
    // That is 2 buses * 240 ports * 3 endings = 1440 paths, and insert() reports false for the
    // first ID that repeats. port is an int because an 8-bit counter would wrap from 255 to 0 and
    // never end the loop. A second of 0 stands for a path with one port.
    for (std::uint8_t bus = 1; bus <= 2; ++bus)
        for (int port = 16; port <= 255; ++port)
            for (std::uint8_t second : {0, 16, 200}) {
                Path path{std::uint8_t(port)};
                if (second)
                    path.push_back(second);
                EXPECT_TRUE(ids.insert(makeUsbLocationId(bus, path)).second);
            }
}

// The time-out is per request: a camera that stops answering in the middle of the
// microcontroller's initialisation (about 170 requests with their pauses) would block the main
// thread for minutes. The request that times out is the last one the camera gets; the rest of
// the sequence is refused at once, without its pauses, and the log and the handler hear of it
// once. A new set-up talks to the camera again.
TEST(LEDControlLifeCycle, ACameraThatStopsAnsweringEndsTheSequenceAtItsFirstTimeOut) {
    sim::SimulatedUsbBus bus;
    std::shared_ptr<sim::SimulatedCamera> camera = sim::makeCalibratedTovanCamera();
    bus.addDevice({kVendor, 0x09E0, 1, {2}, QStringLiteral("OrvaGlim"), false, camera});
    LEDControl led(&bus, camera->pauser());
    ASSERT_EQ(led.openDeviceInterfaceForVID(kVendor, 0x09E0, 0), 0);
    int told = 0;
    led.setNotAnsweringHandler([&] { ++told; });
    // Three more requests are answered and the fourth times out, hence the count of 4 below.
    camera->stopAnswering(3);

    LogCapture log;
    {
        ZoqVexAxiControl control(led.getDeviceInterface(), camera->pauser());
        control.initMeasurementSupportForPID(0x09E0);
        control.initFeaturesForPID(0x09E0);
        control.setV0(0x09E0);
    }
    const std::vector<sim::Transcript::Entry>& entries = camera->transcript().entries();
    // Finds the first entry that did not succeed. It has to be the time-out and also the last
    // entry, since the transcript lists pauses too and none may follow.
    std::size_t timedOut = 0;
    while (timedOut < entries.size() && entries[timedOut].status == usbstatus::kSuccess)
        ++timedOut;
    ASSERT_LT(timedOut, entries.size());
    EXPECT_EQ(entries[timedOut].status, usbstatus::kTimeout);
    EXPECT_EQ(camera->transcript().requestCount(), 4u);
    EXPECT_EQ(timedOut + 1, entries.size()) << "requests or pauses after the time-out";
    EXPECT_EQ(told, 1);
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "The camera cafe:09e0 at location 0x01200000 stopped answering: no more requests go to "
        "it until it is set up again")))
        << log.lines().join('\n').toStdString();

    EXPECT_FALSE(led.cameraAnswering());
    // The control still hands out an interface here, unlike after closeDeviceInterface(), but a
    // closed one. Its requests return kNotAnswering rather than kNotOpen, leave the caller's byte
    // alone and never reach the camera, so the count stays at 4 and the handler is not called
    // again.
    const DeviceInterface device = led.getDeviceInterface();
    EXPECT_FALSE(device->isOpen());
    std::array<std::uint8_t, 1> byte{0x5A};
    EXPECT_EQ(LEDControl::readLEDControl(device, 0x1005, byte), usbstatus::kNotAnswering);
    EXPECT_EQ(byte[0], 0x5A);
    EXPECT_EQ(camera->transcript().requestCount(), 4u);
    EXPECT_EQ(told, 1);

    camera->clearFailures(); // the camera is back, as after plugging it in again
    // A new LEDControl is opened because the refusal belongs to the interface that timed out. The
    // new one starts as answering and has an interface of its own.
    LEDControl again(&bus, camera->pauser());
    ASSERT_EQ(again.openDeviceInterfaceForVID(kVendor, 0x09E0, 0), 0);
    EXPECT_TRUE(again.cameraAnswering());
    EXPECT_EQ(LEDControl::readLEDControl(again.getDeviceInterface(), 0x1005, byte),
              usbstatus::kSuccess);
}

TEST(LEDControlLifeCycle, ReportsWhyNoInterfaceWasKept) {
    sim::SimulatedUsbBus bus;
    // The flag set to true makes the bus refuse access to the device. The open call passes that
    // status on, which differs from kNoInterfaceKept for a device that was not found.
    bus.addDevice({kVendor, 0x09E0, 1, {1}, std::nullopt, true, nullptr});
    LEDControl denied(&bus);
    EXPECT_EQ(denied.openDeviceInterfaceForVID(kVendor, 0x09E0, 0), usbstatus::kAccess);
    EXPECT_EQ(denied.getDeviceInterface(), nullptr);

    LEDControl noBus(nullptr);
    EXPECT_EQ(noBus.openDeviceInterfaceForVID(kVendor, 0x09E0, 0), LEDControl::kNoBus);
    // Without a bus there is no interface to ask, and both calls still return normally: the bit
    // counts as cleared, and closing with nothing open is a success.
    EXPECT_TRUE(noBus.snapkeyBitCleared());
    EXPECT_EQ(noBus.closeDeviceInterface(), 0);
}

TEST(LEDControlLifeCycle, ClosingCutsOffBorrowersButNotTheConnection) {
    Rig rig;
    // A borrowed handle stays valid as an object after its owner closes. It only reports kNotOpen
    // from then on, so a borrower has to check the status and not just the pointer. The transcript
    // below has the first write alone.
    DeviceInterface borrowed = rig.led.getDeviceInterface();
    std::array<std::uint8_t, 1> byte{0x5A};
    EXPECT_EQ(LEDControl::writeLEDControl(borrowed, 0x1006, byte), 0);

    EXPECT_EQ(rig.led.closeDeviceInterface(), 0);
    EXPECT_EQ(rig.led.getDeviceInterface(), nullptr);
    EXPECT_EQ(LEDControl::writeLEDControl(borrowed, 0x1006, byte), usbstatus::kNotOpen);
    EXPECT_FALSE(borrowed->isOpen());
    EXPECT_EQ(rig.led.closeDeviceInterface(), 0);
    EXPECT_EQ(rig.lines(), (Lines{"GPIO-W 1006: 5A"}));

    // The video side still has its connection.
    int status = -1;
    auto connection = rig.bus.open(rig.bus.devices().front(), &status);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(LEDControl::readLEDControl(connection->controlChannel(), 0x1006, byte), 0);
}

TEST(LEDControlRequests, EachPrimitiveSendsOneRequest) {
    using Send = std::function<int(const DeviceInterface&, std::span<std::uint8_t>)>;
    struct Case {
        Send send;
        std::size_t length;
        std::string line;
    };
    using L = LEDControl;
    // The line shows how the arguments land in the request: the high byte of 0x0300 or 0x0400
    // becomes the unit, and the code 0x81 reads the current value while 0x85 asks for its length.
    // Writes print the bytes from the buffer, so a wrong length or order is visible; reads print
    // the zeros of a fresh camera.
    const Case cases[] = {
        {[](auto& d, auto b) { return L::writeLEDControl(d, 0x1006, b); }, 1, "GPIO-W 1006: 11"},
        {[](auto& d, auto b) { return L::readLEDControl(d, 0x1005, b); }, 1, "GPIO-R 1005 [1]: 00"},
        {[](auto& d, auto b) { return L::writeGPIO_0207_020A_Control(d, b); }, 2,
         "SET u2 0100: 11 12"},
        {[](auto& d, auto b) { return L::readGPIO_0207_020A_Control(d, b); }, 2,
         "GET u2 0100 [2]: 00 00"},
        {[](auto& d, auto b) { return L::readGPIO_0207_020A_Status(d, b); }, 2, "LEN u2 0100 [2]"},
        {[](auto& d, auto b) { return L::writeGPIO_NoteEFH_Control(d, 0x0300, b); }, 3,
         "SET u4 0300: 11 12 13"},
        {[](auto& d, auto b) { return L::readGPIO_NoteEFH_Control(d, 0x0200, b); }, 1,
         "GET u4 0200 [1]: 00"},
        {[](auto& d, auto b) { return L::readGPIO_NoteEFH_Status(d, 0x0100, b); }, 2,
         "LEN u4 0100 [2]"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteG(d, b); }, 7,
         "SET u4 0200: 11 12 13 14 15 16 17"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteG(d, 0x85, b); }, 2, "LEN u4 0200 [2]"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteJ(d, 0x0302, 0x0300, b); }, 3,
         "SET u3 0302: 11 12 13"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteJ(d, 0x81, 0x0201, 0x0300, b); }, 1,
         "GET u3 0201 [1]: 00"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteK(d, 0x0200, 0x0400, b); }, 2,
         "SET u4 0200: 11 12"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteK(d, 0x81, 0x0200, 0x0400, b); }, 1,
         "GET u4 0200 [1]: 00"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteL(d, 0x0E00, 0x0400, b); }, 1,
         "SET u4 0E00: 11"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteL(d, 0x85, 0x0E00, 0x0400, b); }, 2,
         "LEN u4 0E00 [2]"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteM(d, 0x0A00, 0x0400, b); }, 3,
         "SET u4 0A00: 11 12 13"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteM(d, 0x81, 0x0A00, 0x0400, b); }, 2,
         "GET u4 0A00 [2]: 00 00"},
        {[](auto& d, auto b) { return L::set_Cur_GPIO_NoteN(d, 0x0B00, 0x0400, b); }, 5,
         "SET u4 0B00: 11 12 13 14 15"},
        {[](auto& d, auto b) { return L::get_Cur_GPIO_NoteN(d, 0x81, 0x0A00, 0x0400, b); }, 2,
         "GET u4 0A00 [2]: 00 00"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The bytes all differ and there is one more than the longest case needs, so a request
        // that ignored the span's length would print a byte too many.
        std::array<std::uint8_t, 8> buffer{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
        EXPECT_EQ(c.send(rig.led.getDeviceInterface(), std::span(buffer.data(), c.length)), 0);
        EXPECT_EQ(rig.lines(), Lines{c.line});

        // Without an interface nothing is sent and the status says so.
        EXPECT_EQ(c.send(nullptr, std::span(buffer.data(), c.length)), usbstatus::kNotOpen);
        EXPECT_EQ(rig.camera->transcript().requestCount(), 1u) << c.line;
    }
}

TEST(LEDControlRequests, FailedReadKeepsThePresetBuffer) {
    Rig rig;
    rig.camera->setGpio(0x1005, 0x02);
    // The failure applies to one matching request, so the same read succeeds the second time. In
    // between the byte still holds the 0xFF preset, which is why a caller can choose the value it
    // wants to see after a failed read.
    rig.camera->failRequest({0xC1, 0x00, 0x1005, 0}, usbstatus::kStall);
    std::array<std::uint8_t, 1> byte{0xFF};
    EXPECT_EQ(LEDControl::readLEDControl(rig.led.getDeviceInterface(), 0x1005, byte),
              usbstatus::kStall);
    EXPECT_EQ(byte[0], 0xFF);
    EXPECT_EQ(LEDControl::readLEDControl(rig.led.getDeviceInterface(), 0x1005, byte), 0);
    EXPECT_EQ(byte[0], 0x02);
    EXPECT_EQ(rig.lines(), (Lines{"GPIO-R 1005 [1] !stall", "GPIO-R 1005 [1]: 02"}));
}

TEST(LEDControlComposites, NoteNMicrocontrollerWriteIsAlwaysSevenBytes) {
    for (int length : {0, 3, 7, 64}) {
        Rig rig;
        // The length argument has no effect: 0, 3, 7 and 64 give the same seven bytes, in which
        // only the register, 03, and the value, 1F, vary with the call.
        LEDControl::drelk_pic_write_msg_NoteN(rig.led.getDeviceInterface(), length, 0x03, 0x1F);
        EXPECT_EQ(rig.lines(), (Lines{"SET u4 1500: 00 62 00 01 03 01 1F"}));
        EXPECT_EQ(rig.camera->picRegister(0x03), 0x1F);
    }
}

TEST(LEDControlComposites, DspPageSequencesSendEveryStatusReadEvenWhenWritesFail) {
    // The writes go in pairs, an address with its low byte first and then a value: 60 D1 selects
    // 0xD160 and 02 00 puts 0x02 into it, then 0xD164 gets 0x01. A status read follows each write.
    const Lines set = {"SET u2 0100: 60 D1", "LEN u2 0100 [2]",    "SET u2 0100: 02 00",
                       "LEN u2 0100 [2]",    "SET u2 0100: 64 D1", "LEN u2 0100 [2]",
                       "SET u2 0100: 01 00", "LEN u2 0100 [2]"};
    Rig rig;
    rig.led.setDSP_ToUSB_Page();
    EXPECT_EQ(rig.lines(), set);
    EXPECT_EQ(rig.camera->indirectRegister(0xD160), 0x02);
    EXPECT_EQ(rig.camera->indirectRegister(0xD164), 0x01);

    Rig failing;
    // 0x21 marks the writes, so the status reads still succeed. All five writes fail, and the
    // sequence goes on to its last read regardless.
    failing.camera->failWhere([](const ControlRequest& r) { return r.requestType == 0x21; },
                              usbstatus::kStall, -1);
    failing.led.clearDSP_ToUSB_Page();
    EXPECT_EQ(failing.lines(),
              (Lines{"SET u2 0100: 60 D1 !stall", "LEN u2 0100 [2]", "SET u2 0100: 03 00 !stall",
                     "LEN u2 0100 [2]", "SET u2 0100: 64 D1 !stall", "LEN u2 0100 [2]",
                     "SET u2 0100: 00 00 !stall", "LEN u2 0100 [2]", "SET u2 0100: 01 3A !stall",
                     "LEN u2 0100 [2]", "GET u2 0100 [2]: 00 00"}));
}

TEST(LEDControlComposites, IndirectRegisterReadAndWrite) {
    Rig rig;
    rig.camera->setIndirectRegister(0x0207, 0x44);
    std::uint8_t value = 0;
    rig.led.setDSP_ToUSB_Page();
    // The page has to be set first, then the address selected, and then the value read or written.
    // The same three steps are repeated in full for the second register.
    rig.led.selectIndirectRegister(0x0207);
    EXPECT_EQ(rig.led.readIndirectRegisterValue(&value), 0);
    EXPECT_EQ(value, 0x44);
    rig.led.setDSP_ToUSB_Page();
    rig.led.selectIndirectRegister(0x020A);
    rig.led.writeIndirectRegisterValue(0x06);
    EXPECT_EQ(rig.camera->indirectRegister(0x020A), 0x06);
    const Lines lines = rig.lines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[8], "SET u2 0100: 07 02");
    EXPECT_EQ(lines[9], "GET u2 0100 [2]: 44 00");
    EXPECT_EQ(lines[18], "SET u2 0100: 0A 02");
    EXPECT_EQ(lines[19], "SET u2 0100: 06 00");
}

TEST(LEDControlComposites, NoteJButtonIsPressedOnlyForALatchOfExactlyOne) {
    // A latch of 1 reads as pressed and is cleared.
    Rig pressed;
    pressed.camera->setButtonPressed(true);
    EXPECT_TRUE(pressed.led.snapKeyPressedNoteJ());
    EXPECT_EQ(pressed.lines(),
              (Lines{"SET u3 0201: 13", "GET u3 0201 [1]: 01", "SET u3 0200: 13 00"}));
    // The simulated button is still down here. The first read cleared the latch, so one press is
    // reported once however long it is held.
    EXPECT_FALSE(pressed.led.snapKeyPressedNoteJ()); // cleared by the first read

    // Any value but 1 counts as released, and the latch is then left as it is: the clearing write
    // 13 00 is missing from the lines.
    for (std::uint8_t latch : {0, 2, 0xFF}) {
        Rig released;
        released.camera->setButtonLatch(latch);
        EXPECT_FALSE(released.led.snapKeyPressedNoteJ());
        EXPECT_EQ(released.lines(),
                  (Lines{"SET u3 0201: 13", "GET u3 0201 [1]: " + expect::hex2(latch)}));
    }

    Rig failed;
    failed.camera->setButtonPressed(true);
    // The time-out hits the read of the latch. The press is not reported, and the clearing write
    // is not sent after it.
    failed.camera->failRequest({0xA1, 0x81, 0x0201, 0x0300}, usbstatus::kTimeout);
    EXPECT_FALSE(failed.led.snapKeyPressedNoteJ());
    EXPECT_EQ(failed.lines(), (Lines{"SET u3 0201: 13", "GET u3 0201 [1] !timeout"}));

    // With no interface the button reads as released. The two page sequences return nothing to
    // compare, so the check is that they come back at all.
    LEDControl none(nullptr);
    EXPECT_FALSE(none.snapKeyPressedNoteJ());
    none.setDSP_ToUSB_Page();
    none.clearDSP_ToUSB_Page();
}

} // namespace
} // namespace kelvarion
