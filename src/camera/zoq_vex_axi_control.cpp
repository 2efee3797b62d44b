/*
 * Carries register reads and writes to the camera's microcontroller. The product-ID string is
 * compared with family bounds, the matching family gives the message format, and the encoded
 * message is sent step by step. The general read depends on those comparisons having been stored
 * in ranges_ beforehand, while the other reads and writes have their format fixed by the method
 * called. Write methods return nothing, so a failed write is not reported to the caller.
 */
#include "camera/zoq_vex_axi_control.h"

#include "camera/pid_ranges.h"
#include "camera/request_shapes.h"

namespace kelvarion {

namespace {

constexpr std::chrono::microseconds kPause50{50};

// Reduces the result to exactly -1, 0 or 1. QString::compare promises only the sign, and matches()
// tests for the exact values.
long compareBound(const char* bound, const QString& pidString) {
    const int order = QString::compare(QLatin1String(bound), pidString, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Both ends are exclusive: a string equal to a bound gives 0 and does not match. Results still at
// their initial 0 match nothing either.
bool matches(long lower, long upper) {
    return lower == -1 && upper == 1;
}

} // namespace

// The bounds are compared as text, not as numbers. "096" sorts before "0960" because it is a
// prefix of it, and "099g" sorts after "099f" because g follows f, so that pair covers 0960 to
// 099f. An upper bound without the g excludes itself: "09e6" ends the range at 09e5. The strings
// need lower-case hex digits for this to work.
ZoqFamilyRanges ZoqFamilyRanges::compare(const QString& s) {
    ZoqFamilyRanges r;
    r.picCompareResultMorrit_5M_A = compareBound("096", s);
    r.picCompareResultMorrit_5M_B = compareBound("099g", s);
    r.picCompareResultMorrit_U3_A = compareBound("09b", s);
    r.picCompareResultMorrit_U3_B = compareBound("09bg", s);
    r.picCompareResultMorrit_1M_A = compareBound("087", s);
    r.picCompareResultMorrit_1M_B = compareBound("091g", s);
    r.picCompareResultAF_1M_A = compareBound("09c", s);
    r.picCompareResultAF_1M_B = compareBound("09df", s);
    r.picCompareResultAF_VGA_A = compareBound("09a", s);
    r.picCompareResultAF_VGA_B = compareBound("09af", s);
    r.picCompareResultMorritTovan_A = compareBound("09e", s);
    r.picCompareResultMorritTovan_B = compareBound("09e6", s);
    r.picCompareResultMorritDrelk_A = compareBound("09f", s);
    r.picCompareResultMorritDrelk_B = compareBound("09f6", s);
    return r;
}

// The ranges do not overlap, so at most one family matches and the order of the tests does not
// affect the result.
std::optional<ZoqFormat> ZoqFamilyRanges::readFormat() const {
    if (matches(picCompareResultMorrit_5M_A, picCompareResultMorrit_5M_B))
        return ZoqFormat::A;
    if (matches(picCompareResultAF_VGA_A, picCompareResultAF_VGA_B) ||
        matches(picCompareResultMorrit_1M_A, picCompareResultMorrit_1M_B) ||
        matches(picCompareResultAF_1M_A, picCompareResultAF_1M_B))
        return ZoqFormat::C;
    if (matches(picCompareResultMorrit_U3_A, picCompareResultMorrit_U3_B))
        return ZoqFormat::B;
    if (matches(picCompareResultMorritTovan_A, picCompareResultMorritTovan_B))
        return ZoqFormat::D;
    if (matches(picCompareResultMorritDrelk_A, picCompareResultMorritDrelk_B))
        return ZoqFormat::E;
    return std::nullopt;
}

// The pauser is kept by reference and has to outlive this object.
ZoqVexAxiControl::ZoqVexAxiControl(DeviceInterface deviceInterface, Pauser& pauser)
    : deviceInterface_(std::move(deviceInterface))
    , pauser_(pauser) {
}

ZoqProcessValues& ZoqVexAxiControl::processValues() {
    // One instance for the whole process, created on first use and shared by all controls, so a
    // product-ID string set through one is seen by the others.
    static ZoqProcessValues values;
    return values;
}

int ZoqVexAxiControl::sendMessage(const DeviceInterface& device, ZoqMessage& message) {
    // The status returned is that of the last request; an earlier failure neither stops the
    // message nor shows in the result. For a read, the last request is the one that fetches the
    // answer. A message without steps returns this initial value.
    int status = usbstatus::kNotOpen;
    for (ControlStep& step : message.requests()) {
        // The span points into the message itself, so the answer to a read lands in the step's
        // bytes, where the caller finds it afterwards.
        status = requests::send(device, step.request, step.data());
        if (step.pauseAfter.count() > 0)
            pause(step.pauseAfter);
    }
    return status;
}

ZoqVexAxiControl::RegisterRead ZoqVexAxiControl::readRegister(const DeviceInterface& device,
                                                              std::uint16_t reg) {
    if (!device)
        return {};
    // Family ranges come first, and the list of single product IDs is searched only when none
    // matches. "09e6" fails the Tovan range and gets format D from that list.
    std::optional<ZoqFormat> format = ranges_.readFormat();
    if (!format) {
        for (const ZoqReadFormatBeyondRanges& extra : kReadFormatBeyondRanges)
            if (pidString() == QLatin1String(extra.pidString))
                format = extra.format;
    }
    if (!format)
        return {0, true}; // no family: nothing is sent and the register reads 0
    // Only the low byte of the register number is used.
    ZoqMessage message = encodeRegisterRead(*format, std::uint8_t(reg));
    const int status = sendMessage(device, message);
    if (status != usbstatus::kSuccess)
        return {};
    const ControlStep& answer = message.steps[message.count - 1];
    return {decodeRegisterValue(*format, answer.data()), true};
}

// Drops the ok flag, so a failed read and a register that really holds 0xFF look the same to the
// caller.
std::uint8_t ZoqVexAxiControl::pic_read_msg(const DeviceInterface& device, std::uint16_t reg) {
    return readRegister(device, reg).value;
}

// Uses format C whatever the camera's family, without consulting ranges_, so it also works before
// the comparisons are made.
std::uint8_t ZoqVexAxiControl::picReadSelector5(const DeviceInterface& device, std::uint16_t reg) {
    if (!device)
        return zoqreg::kBlank;
    ZoqMessage message = encodeRegisterRead(ZoqFormat::C, std::uint8_t(reg));
    if (sendMessage(device, message) != usbstatus::kSuccess)
        return zoqreg::kBlank;
    return decodeRegisterValue(ZoqFormat::C, message.steps[message.count - 1].data());
}

void ZoqVexAxiControl::picWriteUnit3(const DeviceInterface& device, std::uint8_t reg,
                                     std::uint8_t value) {
    if (!device)
        return;
    formatBWrite(device, reg, value);
    // Format B steps carry no pause of their own, so the wait is added here; formatBWrite alone
    // returns without it.
    pause(kPause50);
}

void ZoqVexAxiControl::picWriteSelector5(const DeviceInterface& device, std::uint8_t reg,
                                         std::uint8_t value) {
    if (!device)
        return;
    ZoqMessage message = encodeRegisterWrite(ZoqFormat::C, reg, value);
    sendMessage(device, message);
}

// This and the three writes below leave the target at its default, the microcontroller. A message
// for a lens driver has to be encoded with an explicit target instead.
void ZoqVexAxiControl::formatAWrite(const DeviceInterface& device, std::uint8_t reg,
                                    std::uint8_t value) {
    ZoqMessage message = encodeRegisterWrite(ZoqFormat::A, reg, value);
    sendMessage(device, message);
}

void ZoqVexAxiControl::formatBWrite(const DeviceInterface& device, std::uint8_t reg,
                                    std::uint8_t value) {
    ZoqMessage message = encodeRegisterWrite(ZoqFormat::B, reg, value);
    sendMessage(device, message);
}

// Sends the single request that picWriteSelector5 sends second, without the one before it.
void ZoqVexAxiControl::formatDWrite(const DeviceInterface& device, std::uint8_t reg,
                                    std::uint8_t value) {
    ZoqMessage message = encodeRegisterWrite(ZoqFormat::D, reg, value);
    sendMessage(device, message);
}

// Unlike the format E read, which pauses after both of its requests, this single request has no
// pause after it.
void ZoqVexAxiControl::formatEWrite(const DeviceInterface& device, std::uint8_t reg,
                                    std::uint8_t value) {
    ZoqMessage message = encodeRegisterWrite(ZoqFormat::E, reg, value);
    sendMessage(device, message);
}

} // namespace kelvarion
