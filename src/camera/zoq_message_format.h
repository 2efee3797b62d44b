#pragma once

#include "camera/zoq_register_map.h"
#include "platform/usb/control_channel.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvarion {

// The five messages that carry one microcontroller register access through the USB bridge's
// extension units, one per camera family.
enum class ZoqFormat { A, B, C, D, E };

// One request of a message, with its payload (or the preset buffer of a read) and the pause
// that follows it.
struct ControlStep {
    ControlRequest request;
    std::array<std::uint8_t, 8> bytes{};
    std::size_t length = 0;
    std::chrono::microseconds pauseAfter{0};

    std::span<std::uint8_t> data() { return {bytes.data(), length}; }
    std::span<const std::uint8_t> data() const { return {bytes.data(), length}; }
};

// The requests of one register access, in order. For a read, the last step is the GET_CUR
// whose answer holds the value at valueByte.
struct ZoqMessage {
    std::array<ControlStep, 4> steps{};
    std::size_t count = 0;
    std::size_t valueByte = 0;

    std::span<ControlStep> requests() { return {steps.data(), count}; }
    std::span<const ControlStep> requests() const { return {steps.data(), count}; }
};

// The register write of a format. target is the I2C address in the message: the
// microcontroller, or a lens driver where it takes a message of the same layout (formats A, D).
ZoqMessage encodeRegisterWrite(ZoqFormat format, std::uint8_t reg, std::uint8_t value,
                               std::uint8_t target = zoqreg::kMicrocontroller);
// The register read of a format.
ZoqMessage encodeRegisterRead(ZoqFormat format, std::uint8_t reg);
// The value in the answer of a read's final request: byte 1 for formats A and E, else byte 0.
std::uint8_t decodeRegisterValue(ZoqFormat format, std::span<const std::uint8_t> answer);

} // namespace kelvarion
