/*
 * Turns one microcontroller register access into the control requests that carry it over USB, and
 * picks the value out of the answer. The encoders append steps to a ZoqMessage in sending order,
 * and nothing is sent here. The caller sends the steps, lets the last one of a read fill its own
 * buffer, and passes that buffer to decodeRegisterValue with the same format.
 */
#include "camera/zoq_message_format.h"

#include "camera/request_shapes.h"

#include <initializer_list>

namespace kelvarion {

using namespace requests;

namespace {

constexpr std::uint8_t kUnit3 = 3;
constexpr std::uint8_t kUnit4 = 4;
constexpr std::chrono::microseconds kPause50{50};

void add(ZoqMessage& message, const ControlRequest& request,
         std::initializer_list<std::uint8_t> payload, std::chrono::microseconds pause = {}) {
    // Takes the next free step without a bounds check: a message holds at most four steps, and a
    // payload at most eight bytes.
    ControlStep& step = message.steps[message.count++];
    step.request = request;
    step.length = payload.size();
    std::size_t i = 0;
    for (std::uint8_t b : payload)
        step.bytes[i++] = b;
    step.pauseAfter = pause;
}

// A read buffer of `length` bytes, preset to zero.
void addRead(ZoqMessage& message, const ControlRequest& request, std::size_t length,
             std::chrono::microseconds pause = {}) {
    ControlStep& step = message.steps[message.count++];
    step.request = request;
    step.length = length;
    step.pauseAfter = pause;
}

} // namespace

ZoqMessage encodeRegisterWrite(ZoqFormat format, std::uint8_t reg, std::uint8_t value,
                               std::uint8_t target) {
    ZoqMessage m;
    switch (format) {
    case ZoqFormat::A:
        // Format A carries the value ahead of the register, while the other formats put the
        // register first.
        add(m, setCur(kUnit4, selector(0x02)), {0x05, value, 0x00, reg, 0x00, target, 0x00});
        break;
    case ZoqFormat::B:
        add(m, setCur(kUnit3, 0x0302), {target, reg, value});
        break;
    case ZoqFormat::C:
        add(m, setCur(kUnit4, selector(0x03)), {0x80, 0x01, 0xF5});
        // The same payload as format D, after one extra request. Writing 0x20 to register 0x50
        // gives 62 02 01 50 20.
        add(m, setCur(kUnit4, selector(0x05)), {target, 0x02, 0x01, reg, value});
        break;
    case ZoqFormat::D:
        add(m, setCur(kUnit4, selector(0x05)), {target, 0x02, 0x01, reg, value});
        break;
    case ZoqFormat::E:
        add(m, setCur(kUnit4, selector(0x15)), {0x00, target, 0x00, 0x01, reg, 0x01, value});
        break;
    }
    return m;
}

ZoqMessage encodeRegisterRead(ZoqFormat format, std::uint8_t reg) {
    // Reads have no target parameter, so they address the microcontroller in all formats.
    constexpr std::uint8_t pic = zoqreg::kMicrocontroller;
    ZoqMessage m;
    switch (format) {
    case ZoqFormat::A: {
        add(m, setCur(kUnit4, selector(0x02)), {0xE0, 0x00, 0x00, reg, 0x00, pic, 0x00});
        // The answer is read into the message's own buffer.
        add(m, getCur(kUnit4, selector(0x02)), {0xE0, 0x00, 0x00, reg, 0x00});
        m.valueByte = 1;
        break;
    }
    case ZoqFormat::B:
        add(m, setCur(kUnit3, 0x0303), {pic, reg});
        addRead(m, getCur(kUnit3, 0x0303), 1);
        m.valueByte = 0;
        break;
    case ZoqFormat::C:
        add(m, setCur(kUnit4, selector(0x03)), {0x06, 0x01, 0x04});
        // Format C is the format D read with one request in front, four steps in all, which fills
        // the message completely.
        [[fallthrough]];
    case ZoqFormat::D:
        add(m, setCur(kUnit4, selector(0x05)), {pic, 0x01, 0x00, reg});
        add(m, setCur(kUnit4, selector(0x04)), {pic, 0x01, 0x01});
        addRead(m, getCur(kUnit4, selector(0x04)), 1);
        m.valueByte = 0;
        break;
    case ZoqFormat::E:
        add(m, setCur(kUnit4, selector(0x14)), {0x00, pic, 0x00, 0x01, reg, 0x01}, kPause50);
        addRead(m, getCur(kUnit4, selector(0x14)), 2, kPause50);
        m.valueByte = 1;
        break;
    }
    return m;
}

std::uint8_t decodeRegisterValue(ZoqFormat format, std::span<const std::uint8_t> answer) {
    // This choice must agree with the valueByte that encodeRegisterRead sets for the format.
    const std::size_t index = (format == ZoqFormat::A || format == ZoqFormat::E) ? 1 : 0;
    // An answer too short to hold the value decodes as a blank register instead of being read past
    // its end.
    return index < answer.size() ? answer[index] : zoqreg::kBlank;
}

} // namespace kelvarion
