/*
 * Turns LED and GPIO operations into control requests: each wrapper picks a request shape, adds
 * the caller's buffer and passes both to send, whose status it returns unchanged. The unit 2
 * methods fix unit and selector, while the NoteJ pair takes value and index from the caller and
 * also carries the requests of NoteK to NoteN. Longer sequences are built on these wrappers: the
 * page set and clear, the snap key latch and the indirect registers. Those sequences depend on
 * their order, because an address and the value that follows it travel through the same control.
 */
#include "camera/led_control.h"
#include "camera/request_shapes.h"

#include <array>

namespace kelvarion {

using namespace requests;

namespace {

constexpr std::uint8_t kUnit2 = 2;
constexpr std::uint8_t kUnit4 = 4;

// Two-byte write to unit 2, selector 1, followed by its GET_LEN; the GET_LEN goes out whatever
// the write's status.
void writeUnit2WithStatus(const DeviceInterface& device, std::uint8_t b0, std::uint8_t b1) {
    // The request methods take a span of mutable bytes, so the payload has to be a named,
    // non-const array.
    std::array<std::uint8_t, 2> payload{b0, b1};
    LEDControl::writeGPIO_0207_020A_Control(device, payload);
    // The answer is thrown away; the request is made for its place in the sequence, not for the
    // length it returns.
    std::array<std::uint8_t, 2> length{};
    LEDControl::readGPIO_0207_020A_Status(device, length);
}

} // namespace

int LEDControl::writeLEDControl(const DeviceInterface& device, std::uint16_t address,
                                std::span<std::uint8_t> dataBuffer) {
    return send(device, gpioWrite(address), dataBuffer);
}

int LEDControl::readLEDControl(const DeviceInterface& device, std::uint16_t address,
                               std::span<std::uint8_t> dataBuffer) {
    return send(device, gpioRead(address), dataBuffer);
}

// The indirect register methods and the page sequences also write through here. A write slipped in
// between a register select and its value transfer would therefore land on the same control and
// break the pair.
int LEDControl::writeGPIO_0207_020A_Control(const DeviceInterface& device,
                                            std::span<std::uint8_t> dataBuffer) {
    return send(device, setCur(kUnit2, selector(1)), dataBuffer);
}

int LEDControl::readGPIO_0207_020A_Control(const DeviceInterface& device,
                                           std::span<std::uint8_t> dataBuffer) {
    return send(device, getCur(kUnit2, selector(1)), dataBuffer);
}

int LEDControl::readGPIO_0207_020A_Status(const DeviceInterface& device,
                                          std::span<std::uint8_t> dataBuffer) {
    return send(device, getLen(kUnit2, selector(1)), dataBuffer);
}

// The value goes to setCur exactly where the unit 2 methods pass selector(1), so the caller must
// supply it already in that form, not as a bare selector number.
int LEDControl::writeGPIO_NoteEFH_Control(const DeviceInterface& device, std::uint16_t value,
                                          std::span<std::uint8_t> dataBuffer) {
    return send(device, setCur(kUnit4, value), dataBuffer);
}

int LEDControl::readGPIO_NoteEFH_Control(const DeviceInterface& device, std::uint16_t value,
                                         std::span<std::uint8_t> dataBuffer) {
    return send(device, getCur(kUnit4, value), dataBuffer);
}

int LEDControl::readGPIO_NoteEFH_Status(const DeviceInterface& device, std::uint16_t value,
                                        std::span<std::uint8_t> dataBuffer) {
    return send(device, getLen(kUnit4, value), dataBuffer);
}

int LEDControl::set_Cur_GPIO_NoteG(const DeviceInterface& device,
                                   std::span<std::uint8_t> dataBuffer) {
    return send(device, setCur(kUnit4, selector(2)), dataBuffer);
}

// The caller picks the request code, so one method serves different class GET requests. Selector 2
// of unit 4 is fixed to match set_Cur_GPIO_NoteG.
int LEDControl::get_Cur_GPIO_NoteG(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::span<std::uint8_t> dataBuffer) {
    return send(device, classGet(bRequest, selector(2), unitIndex(kUnit4)), dataBuffer);
}

// No unit or selector is filled in here; value and index must arrive complete. The setters for
// NoteK to NoteN forward to this one, so a change to the request affects them too.
int LEDControl::set_Cur_GPIO_NoteJ(const DeviceInterface& device, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> dataBuffer) {
    return send(device, classSet(value, index), dataBuffer);
}

// Counterpart of the setter above, and likewise the single path for the NoteK to NoteN getters.
int LEDControl::get_Cur_GPIO_NoteJ(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::uint16_t value, std::uint16_t index,
                                   std::span<std::uint8_t> dataBuffer) {
    return send(device, classGet(bRequest, value, index), dataBuffer);
}

int LEDControl::set_Cur_GPIO_NoteK(const DeviceInterface& device, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> dataBuffer) {
    return set_Cur_GPIO_NoteJ(device, value, index, dataBuffer);
}

int LEDControl::get_Cur_GPIO_NoteK(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::uint16_t value, std::uint16_t index,
                                   std::span<std::uint8_t> dataBuffer) {
    return get_Cur_GPIO_NoteJ(device, bRequest, value, index, dataBuffer);
}

int LEDControl::set_Cur_GPIO_NoteL(const DeviceInterface& device, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> dataBuffer) {
    return set_Cur_GPIO_NoteJ(device, value, index, dataBuffer);
}

int LEDControl::get_Cur_GPIO_NoteL(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::uint16_t value, std::uint16_t index,
                                   std::span<std::uint8_t> dataBuffer) {
    return get_Cur_GPIO_NoteJ(device, bRequest, value, index, dataBuffer);
}

int LEDControl::set_Cur_GPIO_NoteM(const DeviceInterface& device, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> dataBuffer) {
    return set_Cur_GPIO_NoteJ(device, value, index, dataBuffer);
}

int LEDControl::get_Cur_GPIO_NoteM(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::uint16_t value, std::uint16_t index,
                                   std::span<std::uint8_t> dataBuffer) {
    return get_Cur_GPIO_NoteJ(device, bRequest, value, index, dataBuffer);
}

int LEDControl::set_Cur_GPIO_NoteN(const DeviceInterface& device, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> dataBuffer) {
    return set_Cur_GPIO_NoteJ(device, value, index, dataBuffer);
}

int LEDControl::get_Cur_GPIO_NoteN(const DeviceInterface& device, std::uint8_t bRequest,
                                   std::uint16_t value, std::uint16_t index,
                                   std::span<std::uint8_t> dataBuffer) {
    return get_Cur_GPIO_NoteJ(device, bRequest, value, index, dataBuffer);
}

void LEDControl::drelk_pic_write_msg_NoteN(const DeviceInterface& device, int /*length*/,
                                           std::uint8_t addr, std::uint8_t data) {
    // Only bytes 4 and 6 vary. Address 0x20 with data 0x05 gives 00 62 00 01 20 01 05. The length
    // argument has no effect, and the status of the send is not reported to the caller.
    std::array<std::uint8_t, 7> message{0x00, 0x62, 0x00, 0x01, addr, 0x01, data};
    set_Cur_GPIO_NoteN(device, selector(0x15), unitIndex(kUnit4), message);
}

void LEDControl::setDSP_ToUSB_Page() {
    if (!deviceInterface_)
        return;
    // The writes form address and value pairs in the layout of selectIndirectRegister and
    // writeIndirectRegisterValue: 60 D1 is register 0xD160, low byte first, and 02 00 is the value
    // 0x02. The second pair puts 0x01 into 0xD164. Swapping lines would pair a value with the
    // wrong register.
    writeUnit2WithStatus(deviceInterface_, 0x60, 0xD1);
    writeUnit2WithStatus(deviceInterface_, 0x02, 0x00);
    writeUnit2WithStatus(deviceInterface_, 0x64, 0xD1);
    writeUnit2WithStatus(deviceInterface_, 0x01, 0x00);
}

void LEDControl::clearDSP_ToUSB_Page() {
    if (!deviceInterface_)
        return;
    // Same pairing as in setDSP_ToUSB_Page: 0xD160 gets 0x03 and 0xD164 gets 0x00. The last write,
    // 01 3A, has no value after it; it is followed by a read instead.
    writeUnit2WithStatus(deviceInterface_, 0x60, 0xD1);
    writeUnit2WithStatus(deviceInterface_, 0x03, 0x00);
    writeUnit2WithStatus(deviceInterface_, 0x64, 0xD1);
    writeUnit2WithStatus(deviceInterface_, 0x00, 0x00);
    writeUnit2WithStatus(deviceInterface_, 0x01, 0x3A);
    std::array<std::uint8_t, 2> unused{};
    readGPIO_0207_020A_Control(deviceInterface_, unused);
}

// A missing interface and a failed read both come out as "not pressed"; call readSnapKeyLatchNoteJ
// to tell them apart. A true result has also sent the clear, so asking twice is not the same as
// asking once.
bool LEDControl::snapKeyPressedNoteJ() {
    return readSnapKeyLatchNoteJ().value_or(false);
}

std::optional<bool> LEDControl::readSnapKeyLatchNoteJ() {
    if (!deviceInterface_)
        return std::nullopt;
    constexpr std::uint16_t kIndex = 0x0300;
    std::array<std::uint8_t, 1> select{0x13};
    set_Cur_GPIO_NoteJ(deviceInterface_, 0x0201, kIndex, select);
    // Starts at a value other than 1, so a transfer that succeeds without filling the byte is not
    // taken for a key press.
    std::array<std::uint8_t, 1> latch{0xFF};
    if (get_Cur_GPIO_NoteJ(deviceInterface_, kGetCur, 0x0201, kIndex, latch) != usbstatus::kSuccess)
        return std::nullopt;
    if (latch[0] != 1)
        return false;
    // The clear goes to value 0x0200, not the 0x0201 used for select and read, and repeats the
    // 0x13 before the zero. Its status is not checked: the press has been read and is reported
    // either way.
    std::array<std::uint8_t, 2> clear{0x13, 0x00};
    set_Cur_GPIO_NoteJ(deviceInterface_, 0x0200, kIndex, clear);
    return true;
}

int LEDControl::selectIndirectRegister(std::uint16_t reg) {
    // Low byte first: register 0xD164 is sent as 64 D1.
    std::array<std::uint8_t, 2> address{std::uint8_t(reg & 0xFF), std::uint8_t(reg >> 8)};
    return writeGPIO_0207_020A_Control(deviceInterface_, address);
}

int LEDControl::readIndirectRegisterValue(std::uint8_t* value) {
    std::array<std::uint8_t, 2> answer{};
    // The caller's value seeds the buffer, so the pointer is input as well as output. On failure
    // *value stays as it was; with a null pointer the read still goes out and only its status is
    // returned.
    answer[0] = value ? *value : 0;
    const int status = readGPIO_0207_020A_Control(deviceInterface_, answer);
    if (status == usbstatus::kSuccess && value)
        *value = answer[0];
    return status;
}

int LEDControl::writeIndirectRegisterValue(std::uint8_t value) {
    // Padded to two bytes, the same size as an address write. Nothing in the request marks it as a
    // value, so it must come straight after selectIndirectRegister.
    std::array<std::uint8_t, 2> payload{value, 0x00};
    return writeGPIO_0207_020A_Control(deviceInterface_, payload);
}

} // namespace kelvarion
