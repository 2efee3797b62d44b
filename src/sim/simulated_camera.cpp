/*
 * Decodes USB control requests into reads and writes of in-memory register tables and works out
 * from them which LEDs are lit. handle asks the failure rules first, then passes the request to
 * handleOut or handleIn and writes the outcome to the transcript. A register read often takes
 * several requests: an OUT request leaves a selection in a member and a later IN request answers
 * from it, so their order matters. After an OUT request the LED state is recomputed and published
 * in an atomic for other threads; the other members have no lock.
 */
#include "sim/simulated_camera.h"

#include <algorithm>
#include <memory>

namespace kelvarion::sim {

namespace {

constexpr std::uint8_t kPic = 0x62;    // microcontroller
constexpr std::uint8_t kSensor = 0x34; // image sensor
constexpr std::uint8_t kLens46 = 0x46;
constexpr std::uint8_t kLens18 = 0x18;

bool is(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> prefix) {
    if (data.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::uint16_t le16(std::uint8_t lo, std::uint8_t hi) {
    return std::uint16_t(lo | (hi << 8));
}

} // namespace

SimulatedCamera::SimulatedCamera() {
    // ledIllumination relies on this blank value: 0xFF in register 0x03 stands for level 6, and in
    // 0x12-0x15 for the common level.
    pic_.fill(0xFF);
}

int SimulatedCamera::handle(const ControlRequest& request, std::span<std::uint8_t> data) {
    // This comes before any decoding, so a failed request leaves registers and pending selections
    // as they were. It is still recorded, for a read without bytes because none were answered.
    if (std::optional<int> failure = injectedFailure(request)) {
        const std::span<const std::uint8_t> shown =
            request.isIn() ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(data);
        transcript_.addRequest(request, shown, data.size(), *failure);
        return *failure;
    }
    if (request.isIn()) {
        // handleIn fills in just the bytes it knows, so clearing first is what makes unknown reads
        // answer zeros.
        std::fill(data.begin(), data.end(), std::uint8_t(0));
        handleIn(request, data);
    } else {
        // handleOut changes both values. noteLightingWrite compares them with the new state to
        // tell whether this request completed an indirect write and which microcontroller writes
        // it added.
        const std::optional<std::uint16_t> indirectBefore = indirectSelected_;
        const std::size_t picWritesBefore = picWrites_.size();
        handleOut(request, data);
        noteLightingWrite(request, data, indirectBefore, picWritesBefore);
        const LedIllumination lit = ledIllumination();
        // The axial level ends up in bits 32-39 and quadrant 3 in the lowest byte: axial 31 with
        // quadrants 1, 2, 3, 4 becomes 0x1F01020304. One atomic word keeps the five levels
        // consistent for a reader. The register setters do not publish, so their changes show
        // there after the next successful OUT request.
        std::uint64_t packed = lit.axial;
        for (std::uint8_t level : lit.quadrants)
            packed = (packed << 8) | level;
        publishedIllumination_.store(packed, std::memory_order_relaxed);
    }
    transcript_.addRequest(request, data, data.size(), usbstatus::kSuccess);
    return usbstatus::kSuccess;
}

// Writes that arrive by request go through here, so that they are logged; noteLightingWrite
// depends on that log. setPicRegister and setPicRegisters bypass it and so do not change the
// lighting source.
void SimulatedCamera::writePic(std::uint8_t reg, std::uint8_t value) {
    pic_[reg] = value;
    picWrites_.emplace_back(reg, value);
}

void SimulatedCamera::handleOut(const ControlRequest& r, std::span<const std::uint8_t> d) {
    // One request can write a run of registers: two bytes at 0x1005 set 0x1005 and 0x1006.
    if (r.requestType == 0x41 && r.request == 0x08) {
        for (std::size_t i = 0; i < d.size(); ++i)
            gpio_[std::uint16_t(r.value + i)] = d[i];
        return;
    }
    if (r.requestType != 0x21 || r.request != 0x01)
        return;
    const std::uint8_t unit = r.index >> 8;
    if ((r.index & 0xFF) != 0)
        return;
    // Kept before decoding, so payloads that no branch below recognises can be looked up as well.
    // ledIllumination reads the LED state byte from here.
    lastSet_[{unit, r.value}] = std::vector<std::uint8_t>(d.begin(), d.end());
    const std::uint8_t sel = r.value >> 8;

    if (unit == 2 && r.value == 0x0100 && d.size() >= 2) {
        // Indirect registers: a write selects a register; the next write stores its value.
        if (indirectSelected_) {
            // The payload 07 02 selects 0x0207, and the next write stores its first byte there.
            // That write needs two bytes as well, or it is ignored and the selection stays.
            indirect_[*indirectSelected_] = d[0];
            indirectSelected_.reset();
        } else {
            indirectSelected_ = le16(d[0], d[1]);
        }
        return;
    }

    if (unit == 3) {
        if (r.value == 0x0302 && d.size() == 3 && d[0] == kPic) {
            writePic(d[1], d[2]); // format B write
        } else if (r.value == 0x0303 && d.size() == 2 && d[0] == kPic) {
            selectedB_ = d[1];
        } else if (r.value == 0x0304 && d.size() == 2) {
            lensMessages_.push_back({d[0], {d.begin(), d.end()}});
        } else if (r.value == 0x0200 && is(d, {0x13})) {
            buttonLatch_ = 0;
        } else if (r.value == 0x0400 && d.size() == 2) {
            isoLimit_ = d[0];
        }
        return;
    }
    if (unit != 4)
        return;

    switch (sel) {
    case 0x02: // format A, lens-driver messages in the same layout, quadrant-LED enables
        // In this layout the value is in byte 1, the register in byte 3 and the I2C target in byte
        // 5. The target decides between a register write and a logged lens message.
        if (d.size() == 7 && d[0] == 0x05) {
            if (d[5] == kPic)
                writePic(d[3], d[1]);
            else if (d[5] == kLens46 || d[5] == kLens18)
                lensMessages_.push_back({d[5], {d.begin(), d.end()}});
        } else if (d.size() == 7 && d[0] == 0xE0 && d[5] == kPic) {
            selectedA_ = d[3];
        } else if (d.size() >= 2 && (d[0] == 0xF2 || d[0] == 0xF3)) {
            writePic(d[0], d[1]);
        }
        break;
    case 0x05: // formats C and D
        if (d.size() == 5 && is(d, {kPic, 0x02, 0x01})) {
            writePic(d[3], d[4]);
        } else if (d.size() == 4 && is(d, {kPic, 0x01, 0x00})) {
            selectedCD_ = d[3];
            // A new selection cancels an earlier arming, so a read needs select, arm and read in
            // that order.
            readArmedCD_ = false;
        } else if (!d.empty() && d[0] == kLens46) {
            lensMessages_.push_back({d[0], {d.begin(), d.end()}});
        }
        break;
    case 0x04:
        if (d.size() == 3 && is(d, {kPic, 0x01, 0x01}))
            readArmedCD_ = true;
        break;
    case 0x15: // format E and sensor writes
        if (d.size() == 7 && is(d, {0x00, kPic, 0x00, 0x01}) && d[5] == 0x01)
            writePic(d[4], d[6]);
        else if (d.size() == 8 && is(d, {0x00, kSensor, 0x00, 0x02}) && d[6] == 0x01)
            sensor_[le16(d[5], d[4])] = d[7];
        break;
    case 0x14:
        if (d.size() == 6 && is(d, {0x00, kPic, 0x00, 0x01}) && d[5] == 0x01) {
            selectedE_ = d[4];
            // Both kinds of read are answered through selector 0x14, so selecting one drops the
            // other and the answer belongs to the latest selection.
            selectedSensor_.reset();
        } else if (d.size() == 7 && is(d, {0x00, kSensor, 0x00, 0x02}) && d[6] == 0x01) {
            selectedSensor_ = le16(d[5], d[4]);
            selectedE_.reset();
        }
        break;
    case 0x0A:
        if (d.size() >= 2)
            selectedBridge_ = le16(d[0], d[1]);
        break;
    case 0x0B:
        if (d.size() >= 4) {
            // The address comes low byte first and byte 2 is not used. 0C 07 00 00 10 stores
            // {0x00, 0x10} at 0x070C; a four-byte payload changes just the first value byte and
            // keeps the second.
            auto& value = bridge_[le16(d[0], d[1])];
            value[0] = d[3];
            if (d.size() >= 5)
                value[1] = d[4];
        }
        break;
    case 0x1A:
        if (d.size() >= 2)
            selectedImageProcessor_ = le16(d[0], d[1]);
        break;
    case 0x1B:
        if (d.size() >= 5)
            imageProcessor_[le16(d[0], d[1])] = {d[3], d[4]};
        break;
    case 0x1E:
        if (d.size() == 5)
            luma_[{d[0], d[1], d[2], d[3]}] = d[4];
        break;
    default:
        break;
    }
}

void SimulatedCamera::handleIn(const ControlRequest& r, std::span<std::uint8_t> d) {
    if (r.requestType == 0xC1 && r.request == 0x00) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = gpio(std::uint16_t(r.value + i));
        return;
    }
    if (r.requestType != 0xA1)
        return;
    // This read is addressed to interface 1, so it has to be handled before the check below, which
    // turns away a nonzero low index byte.
    if (r.index == 0x0001 && r.value == 0x0100 && r.request == 0x81) {
        std::copy_n(probe_.begin(), std::min(d.size(), probe_.size()), d.begin());
        return;
    }
    if ((r.index & 0xFF) != 0)
        return;
    const std::uint8_t unit = r.index >> 8;
    const std::uint8_t sel = r.value >> 8;
    if (r.request == 0x85) {
        // GET_LEN: the control's length, never used by the host.
        if (!d.empty())
            d[0] = 8;
        return;
    }
    if (r.request != 0x81)
        return;

    if (unit == 2 && r.value == 0x0100) {
        if (indirectSelected_ && !d.empty())
            d[0] = indirectRegister(*indirectSelected_);
        // The read ends the pair even if there was no room for an answer. The next write therefore
        // selects a register again instead of storing a value.
        indirectSelected_.reset();
        return;
    }
    if (unit == 3) {
        if (r.value == 0x0303 && selectedB_ && !d.empty()) {
            d[0] = pic_[*selectedB_];
            selectedB_.reset();
        } else if (r.value == 0x0201 && !d.empty()) {
            d[0] = buttonLatch_;
        }
        return;
    }
    if (unit != 4)
        return;

    switch (sel) {
    case 0x02:
        // The answer's length tells the reads of this selector apart: five bytes with a pending
        // selection for a register, seven or one for the button.
        if (d.size() == 5 && selectedA_) {
            const std::uint8_t reg = *selectedA_;
            selectedA_.reset();
            d[0] = 0xE0;
            d[1] = pic_[reg];
            d[3] = reg;
        } else if (d.size() == 7) {
            d[1] = buttonPressed_ ? 1 : 0; // NoteG button
        } else if (d.size() == 1) {
            d[0] = buttonPressed_ ? 0x80 : 0x00;
        }
        break;
    case 0x04:
        // Answers once: the selection and the arming are both used up, and another read without
        // them gives zero.
        if (readArmedCD_ && selectedCD_ && !d.empty()) {
            d[0] = pic_[*selectedCD_];
            selectedCD_.reset();
            readArmedCD_ = false;
        }
        break;
    case 0x14:
        if (d.size() >= 2 && selectedE_) {
            // The value belongs in the second byte; the first stays zero.
            d[1] = pic_[*selectedE_];
            selectedE_.reset();
        } else if (d.size() >= 2 && selectedSensor_) {
            d[1] = sensorRegister(*selectedSensor_);
            selectedSensor_.reset();
        }
        break;
    case 0x0A:
        // Unlike the microcontroller and sensor selections, this one is kept, so repeated reads
        // answer the same register until another is selected. The image-processor selection below
        // behaves alike.
        if (selectedBridge_) {
            const auto value = bridgeRegister(*selectedBridge_);
            std::copy_n(value.begin(), std::min<std::size_t>(d.size(), 2), d.begin());
        }
        break;
    case 0x1A:
        if (selectedImageProcessor_) {
            const auto value = imageProcessorRegister(*selectedImageProcessor_);
            std::copy_n(value.begin(), std::min<std::size_t>(d.size(), 2), d.begin());
        }
        break;
    case 0x0E:
        if (!d.empty())
            d[0] = buttonPressed_ ? 0x08 : 0x00;
        break;
    default:
        break;
    }
}

void SimulatedCamera::noteLightingWrite(const ControlRequest& r, std::span<const std::uint8_t> d,
                                        std::optional<std::uint16_t> indirectBefore,
                                        std::size_t picWritesBefore) {
    if (r.requestType == 0x41 && r.request == 0x08) {
        // Counts when the written run covers 0x1006, wherever it starts: two bytes from 0x1005 do,
        // one byte does not.
        if (r.value <= 0x1006 && r.value + d.size() > 0x1006)
            lightingSource_ = LightingSource::Gpio;
        return;
    }
    if (r.requestType != 0x21 || r.request != 0x01 || (r.index & 0xFF) != 0)
        return;
    const std::uint8_t unit = r.index >> 8;
    // A selection that was there before and is gone now means this write stored a value. Merely
    // selecting an LED register does not change the source.
    if (unit == 2 && indirectBefore && !indirectSelected_ &&
        (*indirectBefore == 0x0207 || *indirectBefore == 0x020A))
        lightingSource_ = LightingSource::Indirect;
    // 80 01 F5 is the prefix of a microcontroller message, not an LED state.
    if (unit == 4 && r.value == 0x0300 && d.size() == 3 && d[0] == 0x80 && d[1] == 0x01 &&
        d[2] != 0xF5)
        lightingSource_ = LightingSource::StateByte;
    if (unit == 4 && r.value == 0x0B00 && d.size() >= 5 && d[1] == 0x07 && d[0] == 0x0C)
        lightingSource_ = LightingSource::Bridge070C;
    if (unit == 4 && r.value == 0x0B00 && d.size() >= 5 && d[1] == 0x05 && d[0] == 0x0C)
        lightingSource_ = LightingSource::Bridge050C;
    // Goes through the writes this request added, in order, so the last LED register decides. The
    // value does not matter: switching LEDs off also makes its scheme the current one.
    for (std::size_t i = picWritesBefore; i < picWrites_.size(); ++i) {
        const std::uint8_t reg = picWrites_[i].first;
        if (reg == 0xF2 || reg == 0xF3)
            lightingSource_ = LightingSource::EnableBytes;
        else if (reg == 0x03 || reg == 0x04 || (reg >= 0x12 && reg <= 0x15))
            lightingSource_ = LightingSource::Microcontroller;
    }
}

SimulatedCamera::LedIllumination SimulatedCamera::ledIllumination() const {
    constexpr std::uint8_t kFull = 31;
    LedIllumination lit;
    // The GPIO schemes switch two LED groups: the ring and the second group.
    auto groups = [&](bool ring, bool second) {
        if (ring)
            lit.quadrants.fill(kFull);
        if (second)
            lit.axial = kFull;
    };
    // Just one scheme is evaluated, so LED bits left over in the registers of the others do not
    // light anything.
    switch (lightingSource_) {
    case LightingSource::None:
        break;
    case LightingSource::Gpio:
        groups(gpio(0x1006) & 0x01, gpio(0x1006) & 0x14);
        break;
    case LightingSource::Indirect:
        groups((indirectRegister(0x0207) & 0x02) || (indirectRegister(0x020A) & 0x02),
               indirectRegister(0x020A) & 0x04);
        break;
    case LightingSource::StateByte: {
        const std::uint8_t x = lastSet(4, 0x0300).value_or(std::vector<std::uint8_t>(3))[2];
        groups(x == 0xF1, x == 0xF4);
        break;
    }
    case LightingSource::EnableBytes:
        groups(pic_[0xF2] == 1, pic_[0xF3] == 1);
        break;
    case LightingSource::Bridge070C:
        groups(bridgeRegister(0x070C)[1] & 0x10, bridgeRegister(0x070C)[1] & 0x20);
        break;
    case LightingSource::Bridge050C:
        groups(bridgeRegister(0x050C)[1] & 0x80, bridgeRegister(0x050C)[1] & 0x08);
        break;
    case LightingSource::Microcontroller: {
        // Register 0x04 selects (quadrant bits, 0x1C the axial light, 0x10 and above off),
        // register 0x03 is the common level, 0x12-0x15 the levels of single quadrants.
        const std::uint8_t selection = pic_[0x04];
        // A blank register gives level 6, and other values are capped at 31. The axial light below
        // takes the low five bits instead, so 0x20 gives 0 there but 31 here.
        const std::uint8_t level = pic_[0x03] == 0xFF ? 6 : std::min(pic_[0x03], kFull);
        if (selection == 0x1C || selection == 0x18) {
            lit.axial = pic_[0x03] == 0xFF ? 6 : pic_[0x03] & 0x1F;
        } else if (selection < 0x10) {
            for (int i = 0; i < 4; ++i) {
                if (!(selection & (1 << i)))
                    continue;
                const std::uint8_t own = pic_[0x12 + i];
                // A quadrant's own level wins, 0x20 makes it dark and other values fall back to
                // the common level. With selection 0x05, register 0x12 at 10, 0x14 blank and 0x03
                // at 20, quadrants 0 and 2 get 10 and 20.
                lit.quadrants[i] = own <= kFull ? own : (own == 0x20 ? 0 : level);
            }
        }
        break;
    }
    }
    return lit;
}

SimulatedCamera::LedIllumination SimulatedCamera::ledIlluminationFromAnyThread() const {
    std::uint64_t packed = publishedIllumination_.load(std::memory_order_relaxed);
    LedIllumination lit;
    // Undoes the packing in handle from the low end: quadrant 3 comes out first, and after four
    // shifts the axial level is left.
    for (int i = 3; i >= 0; --i, packed >>= 8)
        lit.quadrants[i] = std::uint8_t(packed & 0xFF);
    lit.axial = std::uint8_t(packed & 0xFF);
    return lit;
}

std::uint8_t SimulatedCamera::gpio(std::uint16_t address) const {
    auto it = gpio_.find(address);
    return it == gpio_.end() ? 0 : it->second;
}

void SimulatedCamera::setGpio(std::uint16_t address, std::uint8_t value) {
    gpio_[address] = value;
}

std::uint8_t SimulatedCamera::indirectRegister(std::uint16_t address) const {
    auto it = indirect_.find(address);
    return it == indirect_.end() ? 0 : it->second;
}

void SimulatedCamera::setIndirectRegister(std::uint16_t address, std::uint8_t value) {
    indirect_[address] = value;
}

void SimulatedCamera::setPicRegisters(
    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> values) {
    for (const auto& [reg, value] : values)
        pic_[reg] = value;
}

std::uint8_t SimulatedCamera::sensorRegister(std::uint16_t address) const {
    auto it = sensor_.find(address);
    return it == sensor_.end() ? 0 : it->second;
}

void SimulatedCamera::setSensorRegister(std::uint16_t address, std::uint8_t value) {
    sensor_[address] = value;
}

std::array<std::uint8_t, 2> SimulatedCamera::bridgeRegister(std::uint16_t address) const {
    auto it = bridge_.find(address);
    return it == bridge_.end() ? std::array<std::uint8_t, 2>{} : it->second;
}

void SimulatedCamera::setBridgeRegister(std::uint16_t address, std::array<std::uint8_t, 2> value) {
    bridge_[address] = value;
}

std::array<std::uint8_t, 2> SimulatedCamera::imageProcessorRegister(std::uint16_t address) const {
    auto it = imageProcessor_.find(address);
    return it == imageProcessor_.end() ? std::array<std::uint8_t, 2>{} : it->second;
}

void SimulatedCamera::setImageProcessorRegister(std::uint16_t address,
                                                std::array<std::uint8_t, 2> value) {
    imageProcessor_[address] = value;
}

std::optional<std::uint8_t> SimulatedCamera::lumaValue(std::array<std::uint8_t, 4> key) const {
    auto it = luma_.find(key);
    if (it == luma_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::vector<std::uint8_t>> SimulatedCamera::lastSet(std::uint8_t unit,
                                                                  std::uint16_t value) const {
    auto it = lastSet_.find({unit, value});
    if (it == lastSet_.end())
        return std::nullopt;
    return it->second;
}

void SimulatedCamera::setButtonPressed(bool pressed) {
    buttonPressed_ = pressed;
    // A release does not clear the latch. It stays 1 until a unit-3 write or setButtonLatch
    // changes it, so a short press can still be seen later.
    if (pressed)
        buttonLatch_ = 1;
    // The button's bit in the registers of the other schemes: 0x1005 bits 1, 3 and 4; the
    // indirect register 0x0207 bit 2, clear while pressed; bridge register 0x0608 bit 4.
    constexpr std::uint8_t kGpioBits = 0x02 | 0x08 | 0x10;
    const std::uint8_t gpioByte = gpio(0x1005);
    // Just the button bits change, because these registers can hold others: 0x01 becomes 0x1B
    // while pressed and 0x01 again on release. In 0x0207, bit 1 belongs to the LEDs and has to
    // survive.
    gpio_[0x1005] =
        pressed ? std::uint8_t(gpioByte | kGpioBits) : std::uint8_t(gpioByte & ~kGpioBits);
    const std::uint8_t indirect = indirectRegister(0x0207);
    indirect_[0x0207] = pressed ? std::uint8_t(indirect & ~0x04) : std::uint8_t(indirect | 0x04);
    std::array<std::uint8_t, 2> bridge = bridgeRegister(0x0608);
    bridge[0] = pressed ? std::uint8_t(bridge[0] | 0x10) : std::uint8_t(bridge[0] & ~0x10);
    bridge_[0x0608] = bridge;
}

void SimulatedCamera::failWhere(RequestMatcher matcher, int status, int count) {
    // Rules are tried in the order they were added, so an older one that still matches takes
    // precedence.
    failures_.push_back({std::move(matcher), status, count});
}

void SimulatedCamera::failRequest(const ControlRequest& request, int status, int count) {
    failWhere([request](const ControlRequest& r) { return r == request; }, status, count);
}

void SimulatedCamera::stopAnswering(int afterRequests) {
    // The counter is shared because std::function may copy the matcher, and the copies must count
    // together. With afterRequests 2 the matcher sees 0 and 1 and lets them pass, then matches
    // from the third request on.
    auto answered = std::make_shared<int>(0);
    failWhere(
        [answered, afterRequests](const ControlRequest&) { return (*answered)++ >= afterRequests; },
        usbstatus::kTimeout, -1);
}

std::optional<int> SimulatedCamera::injectedFailure(const ControlRequest& request) {
    for (Failure& failure : failures_) {
        // A used-up rule stays in the list but is skipped before its matcher runs. A negative
        // count is never decremented and so does not run out.
        if (failure.remaining == 0 || !failure.matcher(request))
            continue;
        if (failure.remaining > 0)
            --failure.remaining;
        return failure.status;
    }
    return std::nullopt;
}

} // namespace kelvarion::sim
