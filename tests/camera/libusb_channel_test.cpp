/*
 * Checks, without any hardware, how the libusb channel reports a missing handle and how libusb
 * results become status codes.
 */
#include "camera/led_control.h"
#include "platform/usb/libusb_camera_connection.h"

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <array>

namespace kelvarion {
namespace {

TEST(LibusbControlChannel, AbsentOrClosedHandleSendsNothing) {
    auto channel = std::make_shared<LibusbControlChannel>(nullptr);
    EXPECT_FALSE(channel->isOpen());
    // Recognisable bytes, so that a buffer touched by the refused transfer would show.
    std::array<std::uint8_t, 2> buffer{0xAB, 0xCD};
    EXPECT_EQ(channel->send({0xA1, 0x81, 0x0100, 0x0200}, buffer), usbstatus::kNotOpen);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
    // Closing a channel that was never open must be harmless. The helpers then pass the same
    // status on, and the read helper also accepts a null channel.
    channel->close();
    EXPECT_EQ(LEDControl::writeLEDControl(channel, 0x1006, buffer), usbstatus::kNotOpen);
    EXPECT_EQ(LEDControl::readLEDControl(nullptr, 0x1005, buffer), usbstatus::kNotOpen);
}

TEST(LibusbControlChannel, TransferErrorsBecomeStatusCodes) {
    // Results of zero or more are byte counts and mean success, hence 0 and 7.
    const std::pair<int, int> cases[] = {
        {0, usbstatus::kSuccess},
        {7, usbstatus::kSuccess},
        {LIBUSB_ERROR_TIMEOUT, usbstatus::kTimeout},
        {LIBUSB_ERROR_PIPE, usbstatus::kStall},
        {LIBUSB_ERROR_NO_DEVICE, usbstatus::kNoDevice},
        {LIBUSB_ERROR_ACCESS, usbstatus::kAccess},
        {LIBUSB_ERROR_IO, usbstatus::kIoError},
        {LIBUSB_ERROR_OVERFLOW, usbstatus::kIoError},
    };
    for (auto [libusb, status] : cases)
        EXPECT_EQ(usbStatusFromLibusb(libusb), status) << libusb;
}

} // namespace
} // namespace kelvarion
