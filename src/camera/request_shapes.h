#pragma once

#include "platform/usb/control_channel.h"

#include <cstdint>
#include <span>

namespace kelvarion::requests {

// The request shapes the cameras understand. Every request addresses interface 0 unless a
// request names another interface in its wIndex; extension units are addressed as unit × 256.
inline constexpr std::uint8_t kVendorOut = 0x41; // vendor, interface, host to camera
inline constexpr std::uint8_t kVendorIn = 0xC1;
inline constexpr std::uint8_t kClassOut = 0x21; // class, interface, host to camera
inline constexpr std::uint8_t kClassIn = 0xA1;

inline constexpr std::uint8_t kGpioWrite = 0x08;
inline constexpr std::uint8_t kGpioRead = 0x00;
inline constexpr std::uint8_t kSetCur = 0x01;
inline constexpr std::uint8_t kGetCur = 0x81;
inline constexpr std::uint8_t kGetLen = 0x85;

constexpr ControlRequest gpioWrite(std::uint16_t address) {
    return {kVendorOut, kGpioWrite, address, 0x0000};
}
constexpr ControlRequest gpioRead(std::uint16_t address) {
    return {kVendorIn, kGpioRead, address, 0x0000};
}

// Class requests with an explicit wValue and wIndex.
constexpr ControlRequest classSet(std::uint16_t value, std::uint16_t index) {
    return {kClassOut, kSetCur, value, index};
}
constexpr ControlRequest classGet(std::uint8_t bRequest, std::uint16_t value, std::uint16_t index) {
    return {kClassIn, bRequest, value, index};
}

constexpr std::uint16_t unitIndex(std::uint8_t unit) {
    return std::uint16_t(unit << 8);
}

// Extension-unit requests; value is selector × 256 plus the low byte where one is used.
constexpr ControlRequest setCur(std::uint8_t unit, std::uint16_t value) {
    return classSet(value, unitIndex(unit));
}
constexpr ControlRequest getCur(std::uint8_t unit, std::uint16_t value) {
    return classGet(kGetCur, value, unitIndex(unit));
}
constexpr ControlRequest getLen(std::uint8_t unit, std::uint16_t value) {
    return classGet(kGetLen, value, unitIndex(unit));
}
constexpr std::uint16_t selector(std::uint8_t sel) {
    return std::uint16_t(sel << 8);
}

// Sends one request on a device interface that may be absent: an absent one sends nothing.
inline int send(const DeviceInterface& device, const ControlRequest& request,
                std::span<std::uint8_t> data) {
    if (!device)
        return usbstatus::kNotOpen;
    return device->send(request, data);
}

} // namespace kelvarion::requests
