/*
 * Turns LED states into the control requests of each GPIO scheme and reads the camera button
 * through the same schemes. A setter without a kept interface sends nothing, and the setters
 * return no status, so a failed request stays unknown to the caller. Where outputs share a
 * register with other bits, the register is read first and written back only if that read
 * succeeded. Button readings of every scheme end in one shared flag, snapkeyBitCleared_, which
 * turns a held button into a single press.
 */
#include "camera/led_control.h"
#include "camera/request_shapes.h"
#include "platform/revision.h"

#include <array>
#include <chrono>
#include <optional>

namespace kelvarion {

using namespace requests;

namespace {

// The unit number is in the high byte of wIndex and the interface number, here 0, in the low byte,
// as USB video class requests have it.
constexpr std::uint16_t kUnit4Index = 0x0400;
constexpr std::uint16_t kUnit3Index = 0x0300;
constexpr std::uint16_t kButtonRegister = 0x1005;
constexpr std::uint16_t kLedOutputs = 0x1006;
// The setters below set a bit here before they change the bit of the same position in kLedOutputs.
constexpr std::uint16_t kLedCompanions = 0x1007;
constexpr std::chrono::microseconds kPause50{50};

// One byte of a GPIO register read, changed and written back. When the read fails the write is
// skipped: writing back a guessed byte would switch outputs nobody asked for.
template <class Change>
void readModifyWrite(const DeviceInterface& device, std::uint16_t address, Change change) {
    std::array<std::uint8_t, 1> byte{0};
    if (LEDControl::readLEDControl(device, address, byte) != usbstatus::kSuccess)
        return;
    // The callback gets the byte just read, so bits it does not touch go back as the camera
    // reported them.
    byte[0] = change(byte[0]);
    LEDControl::writeLEDControl(device, address, byte);
}

// bit is a mask, not a position, and may hold several bits: withBit(0x15, 0x04, false) gives 0x11,
// and a mask of 0x11 switches bits 0 and 4 together.
std::uint8_t withBit(std::uint8_t byte, std::uint8_t bit, bool on) {
    return on ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

// The 16-bit bridge register at address (low byte first) read, its second byte changed by
// keep/set, and written back; skipped when the read fails.
void bridgeReadModifyWrite(const DeviceInterface& device, std::uint8_t addressLow,
                           std::uint8_t addressHigh, std::uint8_t keep, std::uint8_t set) {
    // The register must be selected through selector 0x0A before the read on that same selector;
    // the write goes to selector 0x0B and carries the address itself.
    std::array<std::uint8_t, 3> select{addressLow, addressHigh, 0x02};
    LEDControl::set_Cur_GPIO_NoteM(device, selector(0x0A), kUnit4Index, select);
    std::array<std::uint8_t, 2> value{0, 0};
    if (LEDControl::get_Cur_GPIO_NoteM(device, kGetCur, selector(0x0A), kUnit4Index, value) !=
        usbstatus::kSuccess)
        return;
    // The first byte goes back unchanged. With keep 0xCF and set 0x20, a second byte of 0x35
    // becomes 0x05 and then 0x25.
    std::array<std::uint8_t, 5> write{addressLow, addressHigh, 0x02, value[0],
                                      std::uint8_t((value[1] & keep) | set)};
    LEDControl::set_Cur_GPIO_NoteM(device, selector(0x0B), kUnit4Index, write);
}

// The setters that call this send nothing for another state. The NoteG and NoteJ setters do not
// use it: their own switches decide, and NoteG also takes 0x22.
bool isLedState(std::uint8_t state) {
    return state == 0x00 || state == 0x01 || state == 0x10 || state == 0x11;
}

} // namespace

void LEDControl::setUVC_LEDState(bool state, std::int8_t gpio2) {
    // The local copy keeps the channel object alive until the method ends. A time-out runs the
    // not-answering handler from inside a request, and if that handler closes the interface, the
    // remaining requests just return kNotOpen.
    const DeviceInterface device = deviceInterface_;
    if (!device)
        return;
    readModifyWrite(device, kLedCompanions, [](std::uint8_t b) { return withBit(b, 0x01, true); });
    readModifyWrite(device, kLedOutputs, [&](std::uint8_t b) { return withBit(b, 0x01, state); });
    // -1 leaves the second output as it is; 1 switches its bit on and any other value switches it
    // off.
    if (gpio2 == -1)
        return;
    readModifyWrite(device, kLedCompanions, [](std::uint8_t b) { return withBit(b, 0x04, true); });
    readModifyWrite(device, kLedOutputs,
                    [&](std::uint8_t b) { return withBit(b, 0x04, gpio2 == 1); });
}

void LEDControl::setUVC_GPIO1006Bit1_4_LEDState(bool first, bool bit4) {
    const DeviceInterface device = deviceInterface_;
    if (!device)
        return;
    // Both bits are changed in one pass, so the two outputs switch with a single write of each
    // register.
    readModifyWrite(device, kLedCompanions, [](std::uint8_t b) { return withBit(b, 0x11, true); });
    readModifyWrite(device, kLedOutputs,
                    [&](std::uint8_t b) { return withBit(withBit(b, 0x01, first), 0x10, bit4); });
}

// In "dual" mode whichLED picks one of two: 1 clears bit 0x02 of 0x0207 and sets bit 0x04 of
// 0x020A, 2 does the reverse. In any other mode 1 sets bit 0x02 in both registers. Every other
// number clears the bits concerned.
void LEDControl::setUVC_GPIO0207_LEDState(const QString& whichLEDs, int whichLED) {
    if (!deviceInterface_)
        return;
    const bool dual = whichLEDs == QLatin1String("dual");
    std::array<std::uint8_t, 2> length{};

    setDSP_ToUSB_Page();
    selectIndirectRegister(0x0207);
    std::uint8_t a = 0;
    const bool readA = readIndirectRegisterValue(&a) == usbstatus::kSuccess;

    // The read was an access of its own, so the page sequence and the register selection are sent
    // again before the write.
    setDSP_ToUSB_Page();
    selectIndirectRegister(0x0207);
    readGPIO_0207_020A_Status(deviceInterface_, length);
    // A failed read skips only this write; the length requests and the second register still
    // follow.
    if (readA)
        writeIndirectRegisterValue(withBit(a, 0x02, whichLED == (dual ? 2 : 1)));
    readGPIO_0207_020A_Status(deviceInterface_, length);

    setDSP_ToUSB_Page();
    selectIndirectRegister(0x020A);
    std::uint8_t b = 0;
    const bool readB = readIndirectRegisterValue(&b) == usbstatus::kSuccess;

    setDSP_ToUSB_Page();
    selectIndirectRegister(0x020A);
    readGPIO_0207_020A_Status(deviceInterface_, length);
    if (readB)
        writeIndirectRegisterValue(withBit(b, dual ? 0x04 : 0x02, whichLED == 1));
    readGPIO_0207_020A_Status(deviceInterface_, length);
}

void LEDControl::setUVC_GPIO_NoteEFH_LEDState(std::uint8_t state, int gpioMode) {
    const DeviceInterface device = deviceInterface_;
    if (!device || !isLedState(state))
        return;
    // Modes 4 and 5 swap the values of states 0x01 and 0x10. State 0x11 has no value of its own:
    // it sends that of 0x10 in mode 4 and that of 0x01 in all the others, 0xF4 in mode 5 and 0xF1
    // elsewhere.
    std::uint8_t x = 0xF0;
    switch (state) {
    case 0x01:
        x = (gpioMode == 4 || gpioMode == 5) ? 0xF4 : 0xF1;
        break;
    case 0x10:
        x = (gpioMode == 4 || gpioMode == 5) ? 0xF1 : 0xF4;
        break;
    case 0x11:
        x = gpioMode == 5 ? 0xF4 : 0xF1;
        break;
    default:
        break;
    }
    std::array<std::uint8_t, 2> length{};
    readGPIO_NoteEFH_Status(device, selector(1), length);
    // The LED message on selector 3 is enclosed by two writes to selector 1, 0x03 before and 0x01
    // after, so the order must stay. The button reading of modes 4, 5 and 7 has the same frame
    // with 0x02 as its opening value.
    std::array<std::uint8_t, 1> open{0x03};
    writeGPIO_NoteEFH_Control(device, selector(1), open);
    readGPIO_NoteEFH_Status(device, selector(3), length);
    std::array<std::uint8_t, 3> leds{0x80, 0x01, x};
    writeGPIO_NoteEFH_Control(device, selector(3), leds);
    readGPIO_NoteEFH_Status(device, selector(1), length);
    std::array<std::uint8_t, 1> done{0x01};
    writeGPIO_NoteEFH_Control(device, selector(1), done);
}

void LEDControl::setUVC_GPIO_NoteG_LEDState(std::uint8_t state) {
    const DeviceInterface device = deviceInterface_;
    if (!device)
        return;
    // Each state becomes two messages, one for 0xF2 and one for 0xF3, whose second byte is 0 or 1.
    // State 0x01 sends F3 01 and then F2 00; the others send F2 first. An unlisted state returns
    // before any request.
    std::uint8_t first[2];
    std::uint8_t second[2];
    switch (state) {
    case 0x00:
        first[0] = 0xF2, first[1] = 0x00, second[0] = 0xF3, second[1] = 0x00;
        break;
    case 0x01:
        first[0] = 0xF3, first[1] = 0x01, second[0] = 0xF2, second[1] = 0x00;
        break;
    case 0x10:
    case 0x11:
        first[0] = 0xF2, first[1] = 0x01, second[0] = 0xF3, second[1] = 0x00;
        break;
    case 0x22:
        first[0] = 0xF2, first[1] = 0x01, second[0] = 0xF3, second[1] = 0x01;
        break;
    default:
        return;
    }
    std::array<std::uint8_t, 2> length{};
    get_Cur_GPIO_NoteG(device, kGetLen, length);
    std::array<std::uint8_t, 7> message{first[0], first[1], 0, 0, 0, 0, 0};
    set_Cur_GPIO_NoteG(device, message);
    message = {second[0], second[1], 0, 0, 0, 0, 0};
    set_Cur_GPIO_NoteG(device, message);
}

void LEDControl::setUVC_GPIO_NoteJ_LEDState(std::uint8_t state, int subType) {
    const DeviceInterface device = deviceInterface_;
    if (!device)
        return;
    // Sub-type 13 has values of its own only in the current revision.
    const bool sub13 = subType == 13 && !isEarlierRevision();
    // Each call is one message to microcontroller register 3 or 4, and its status is dropped, so a
    // failed write does not stop the following ones.
    auto write = [&](std::uint8_t reg, std::uint8_t value) {
        std::array<std::uint8_t, 3> message{0x62, reg, value};
        set_Cur_GPIO_NoteJ(device, 0x0302, kUnit3Index, message);
    };
    switch (state) {
    case 0x10:
    case 0x11:
        // Sub-type 9 writes 13 and 16, sub-type 10 writes 6 and 15, and sub-type 13 in the current
        // revision writes 38, 16 and then 28. The rest, including 13 in the earlier revision,
        // write 6 and 5.
        write(3, subType == 9 ? 13 : (sub13 ? 38 : 6));
        write(4, subType == 9 ? 16 : (subType == 10 ? 15 : (sub13 ? 16 : 5)));
        if (sub13)
            write(4, 28);
        break;
    case 0x01:
        write(3, sub13 ? 31 : 6);
        write(4, subType == 11 ? 10 : 15);
        if (sub13)
            write(4, 32);
        break;
    case 0x00:
        write(3, subType == 9 ? 7 : (sub13 ? 32 : 6));
        // Register 4 gets 32 twice and then the 16 that every sub-type ends with, so sub-type 13
        // sends four messages here and the others two.
        if (sub13) {
            write(4, 32);
            write(4, 32);
        }
        write(4, 16);
        break;
    default:
        break;
    }
}

void LEDControl::setUVC_GPIO_NoteK_LEDState(std::uint8_t state) {
    const DeviceInterface device = deviceInterface_;
    if (!device || !isLedState(state))
        return;
    // 0x10 and 0x11 give the same byte, 0xF1. The values are those of the NoteEFH setter in mode
    // 4, but the message goes out alone, without the writes to selector 1.
    const std::uint8_t x = state == 0x00 ? 0xF0 : (state == 0x01 ? 0xF4 : 0xF1);
    std::array<std::uint8_t, 3> message{0x80, 0x01, x};
    set_Cur_GPIO_NoteK(device, selector(3), kUnit4Index, message);
}

void LEDControl::setUVC_GPIO_NoteL_LEDState(std::uint8_t state) {
    const DeviceInterface device = deviceInterface_;
    if (!device || !isLedState(state))
        return;
    // Same bytes as for NoteK, sent through the pair of this scheme.
    const std::uint8_t x = state == 0x00 ? 0xF0 : (state == 0x01 ? 0xF4 : 0xF1);
    std::array<std::uint8_t, 3> message{0x80, 0x01, x};
    set_Cur_GPIO_NoteL(device, selector(3), kUnit4Index, message);
}

void LEDControl::setUVC_GPIO_NoteM_LEDState(std::uint8_t state) {
    const DeviceInterface device = deviceInterface_;
    if (!device || !isLedState(state))
        return;
    // 0xCF clears bits 0x10 and 0x20 of the second byte of register 0x070C before one of them at
    // most is set, so the two are never on together after a successful write.
    const std::uint8_t set = state == 0x01 ? 0x20 : (state == 0x00 ? 0x00 : 0x10);
    bridgeReadModifyWrite(device, 0x0C, 0x07, 0xCF, set);
}

void LEDControl::setUVC_GPIO_NoteN_LEDState(std::uint8_t state, int n89x_83) {
    const DeviceInterface device = deviceInterface_;
    if (!device || !isLedState(state))
        return;
    // Here the two bits are 0x08 and 0x80 of register 0x050C, both cleared by 0x77 first. The
    // bridge helper uses the NoteM pair, which sends the same requests as the NoteN pair.
    const std::uint8_t set = state == 0x01 ? 0x08 : (state == 0x00 ? 0x00 : 0x80);
    bridgeReadModifyWrite(device, 0x0C, 0x05, 0x77, set);
    if (isEarlierRevision() || (state != 0x10 && state != 0x11))
        return;
    // The pauses keep the microcontroller messages apart from the bridge write and from each
    // other. These messages are sent even if the bridge read failed.
    pauser_.pause(kPause50);
    drelk_pic_write_msg_NoteN(device, 7, 0x03, 6);
    pauser_.pause(kPause50);
    // With bit 0x04 set, register 3 gets 31 after the 6 it was just given; the 6 is sent in both
    // cases.
    if (n89x_83 & 0x04) {
        drelk_pic_write_msg_NoteN(device, 7, 0x03, 31);
        pauser_.pause(kPause50);
    }
}

// Reports a press once, on the change from released to pressed. Readings of released, pressed,
// pressed, released, pressed return false, true, false, false, true.
bool LEDControl::snapkeySwitchPressed(int gpioMode) {
    const DeviceInterface device = deviceInterface_;
    if (!device || gpioMode < 0 || gpioMode > 17)
        return false;

    // Reads the button. No value: the reading failed or the scheme has no button, and nothing
    // changes; a failed read is never a press.
    auto read = [&]() -> std::optional<bool> {
        switch (gpioMode) {
        case 0:
        case 1:
        case 2: {
            std::array<std::uint8_t, 1> byte{0};
            if (readLEDControl(device, kButtonRegister, byte) != usbstatus::kSuccess)
                return std::nullopt;
            const std::uint8_t bit = gpioMode == 0 ? 0x02 : (gpioMode == 1 ? 0x08 : 0x10);
            return (byte[0] & bit) != 0;
        }
        case 3: {
            setDSP_ToUSB_Page();
            selectIndirectRegister(0x0207);
            std::array<std::uint8_t, 2> length{};
            readGPIO_0207_020A_Status(device, length);
            std::array<std::uint8_t, 2> value{0, 0};
            if (readGPIO_0207_020A_Control(device, value) != usbstatus::kSuccess)
                return std::nullopt;
            // This button reads 0 when pressed, unlike the bit tests of the other modes. The
            // buffer starts as zeros, so without the status check above a failed read would look
            // like a press.
            const bool pressed = (value[0] & 0x04) == 0;
            if (pressed)
                clearDSP_ToUSB_Page();
            return pressed;
        }
        case 4:
        case 5:
        case 7: {
            std::array<std::uint8_t, 2> length{};
            readGPIO_NoteEFH_Status(device, selector(1), length);
            std::array<std::uint8_t, 1> open{0x02};
            writeGPIO_NoteEFH_Control(device, selector(1), open);
            readGPIO_NoteEFH_Status(device, selector(2), length);
            std::array<std::uint8_t, 2> ask{0x85, 0x01};
            writeGPIO_NoteEFH_Control(device, selector(2), ask);
            readGPIO_NoteEFH_Status(device, selector(2), length);
            std::array<std::uint8_t, 1> b{0};
            // The status is kept and judged only after the closing write, so that the exchange
            // opened with 0x02 is ended also when the read failed.
            const int status = readGPIO_NoteEFH_Control(device, selector(2), b);
            readGPIO_NoteEFH_Status(device, selector(1), length);
            std::array<std::uint8_t, 1> done{0x01};
            writeGPIO_NoteEFH_Control(device, selector(1), done);
            if (status != usbstatus::kSuccess)
                return std::nullopt;
            return (b[0] & 0x80) != 0;
        }
        case 6: {
            std::array<std::uint8_t, 2> length{};
            get_Cur_GPIO_NoteG(device, kGetLen, length);
            std::array<std::uint8_t, 7> ask{0xF0, 0xF5, 0, 0, 0, 0, 0};
            set_Cur_GPIO_NoteG(device, ask);
            std::array<std::uint8_t, 7> answer{};
            if (get_Cur_GPIO_NoteG(device, kGetCur, answer) != usbstatus::kSuccess)
                return std::nullopt;
            const bool pressed = answer[1] == 1;
            // Only a press is acknowledged; a released button needs no further request.
            if (pressed) {
                get_Cur_GPIO_NoteG(device, kGetLen, length);
                std::array<std::uint8_t, 7> acknowledge{0xF5, 0, 0, 0, 0, 0, 0};
                set_Cur_GPIO_NoteG(device, acknowledge);
            }
            return pressed;
        }
        case 8:
            // The latch is cleared by the reading itself after a press, so this must run only once
            // for each poll.
            return readSnapKeyLatchNoteJ();
        case 14: {
            std::array<std::uint8_t, 2> ask{0x85, 0x01};
            set_Cur_GPIO_NoteK(device, selector(2), kUnit4Index, ask);
            std::array<std::uint8_t, 1> b{0};
            if (get_Cur_GPIO_NoteK(device, kGetCur, selector(2), kUnit4Index, b) !=
                usbstatus::kSuccess)
                return std::nullopt;
            return (b[0] & 0x80) != 0;
        }
        case 15: {
            std::array<std::uint8_t, 1> ask{0x01};
            set_Cur_GPIO_NoteL(device, selector(0x0E), kUnit4Index, ask);
            std::array<std::uint8_t, 2> length{};
            get_Cur_GPIO_NoteL(device, kGetLen, selector(0x0E), kUnit4Index, length);
            std::array<std::uint8_t, 1> b{0};
            if (get_Cur_GPIO_NoteL(device, kGetCur, selector(0x0E), kUnit4Index, b) !=
                usbstatus::kSuccess)
                return std::nullopt;
            return (b[0] & 0x08) != 0;
        }
        case 16:
        case 17: {
            // Selects register 0x0608, low address byte first, as in bridgeReadModifyWrite. Modes
            // 16 and 17 differ only in the pair they send through; the button is bit 0x10 of the
            // first byte.
            std::array<std::uint8_t, 3> select{0x08, 0x06, 0x02};
            std::array<std::uint8_t, 2> value{0, 0};
            int status = usbstatus::kSuccess;
            if (gpioMode == 16) {
                set_Cur_GPIO_NoteM(device, selector(0x0A), kUnit4Index, select);
                status = get_Cur_GPIO_NoteM(device, kGetCur, selector(0x0A), kUnit4Index, value);
            } else {
                set_Cur_GPIO_NoteN(device, selector(0x0A), kUnit4Index, select);
                status = get_Cur_GPIO_NoteN(device, kGetCur, selector(0x0A), kUnit4Index, value);
            }
            if (status != usbstatus::kSuccess)
                return std::nullopt;
            return (value[0] & 0x10) != 0;
        }
        default: // 9-13: no button reading
            return std::nullopt;
        }
    };

    const std::optional<bool> pressed = read();
    // A failed reading leaves snapkeyBitCleared_ alone. Taking it for a release would report a
    // button held throughout as a second press.
    if (!pressed)
        return false;
    if (!*pressed) {
        snapkeyBitCleared_ = true;
        return false;
    }
    // The old flag has to be taken before it is cleared, since it tells whether this is the first
    // pressed reading after a release.
    const bool edge = snapkeyBitCleared_;
    snapkeyBitCleared_ = false;
    return edge;
}

} // namespace kelvarion
