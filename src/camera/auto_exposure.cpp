/*
 * Turns exposure settings into control requests to the camera, and sensor registers back into
 * shutter steps and ISO values. The product ID selects the series, and with it the registers and
 * the formulas. In automatic mode the camera gets a luma target and an ISO limit; in manual mode
 * it gets registers derived from a row of kSteps and a sensor gain. One slider position serves
 * both modes, as luma or as step number. Changing mode takes two calls: changeMode resets the
 * values, then setAutoExposureOn or setAutoExposureOff sends the requests, and the latter may
 * replace the reset values with what it reads from the sensor.
 */
#include "camera/auto_exposure.h"

#include "camera/request_shapes.h"
#include "platform/revision.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvarion {

using namespace requests;

namespace {

constexpr std::uint8_t kUnit3 = 3;
constexpr std::uint8_t kUnit4 = 4;
constexpr std::uint8_t kSensor = 0x34; // the image sensor's I2C address
constexpr std::chrono::microseconds kPause{50};
// The line time of the sensors in microseconds: Drelk by its clock (probe byte 4), Tovan fixed.
constexpr double kDrelkSlowFactor = 14.9;
constexpr double kDrelkFastFactor = 21.0;
constexpr double kTovanLineTime = 29.63;

// The row index is the step number. Up to step 10 the Tovan frame stays at 0x0465 (1125 lines) and
// the second register pair shortens the exposure; from step 11 on that pair is zero and the frame
// itself grows, up to the two-byte maximum 0xFFFF in step 22.
constexpr std::array<ShutterStep, AutoExposure::kStepCount> kSteps = {{
    {"1/1000 s", 0.00102, 1.0 / 1000, 0x04, 0x65, 0x04, 0x42},
    {"1/660 s", 0.00154, 1.0 / 660, 0x04, 0x65, 0x04, 0x31},
    {"1/500 s", 0.00202, 1.0 / 500, 0x04, 0x65, 0x04, 0x21},
    {"1/330 s", 0.00305, 1.0 / 330, 0x04, 0x65, 0x03, 0xFE},
    {"1/250 s", 0.00402, 1.0 / 250, 0x04, 0x65, 0x03, 0xDD},
    {"1/160 s", 0.00627, 1.0 / 160, 0x04, 0x65, 0x03, 0x91},
    {"1/125 s", 0.00802, 1.0 / 125, 0x04, 0x65, 0x03, 0x56},
    {"1/80 s", 0.01252, 1.0 / 80, 0x04, 0x65, 0x02, 0xBE},
    {"1/60 s", 0.0167, 1.0 / 60, 0x04, 0x65, 0x02, 0x32},
    {"1/40 s", 0.0251, 1.0 / 40, 0x04, 0x65, 0x01, 0x18},
    {"1/30 s", 0.0334, 1.0 / 30, 0x04, 0x65, 0x00, 0x00},
    {"1/20 s", 0.05, 1.0 / 20, 0x06, 0x97, 0x00, 0x00},
    {"1/15 s", 0.0667, 1.0 / 15, 0x08, 0xCA, 0x00, 0x00},
    {"1/11 s", 0.0909, 1.0 / 11, 0x0B, 0xFC, 0x00, 0x00},
    {"1/8 s", 0.125, 1.0 / 8, 0x10, 0x7A, 0x00, 0x00},
    {"1/6 s", 0.167, 1.0 / 6, 0x15, 0xF9, 0x00, 0x00},
    {"1/4 s", 0.25, 1.0 / 4, 0x20, 0xF5, 0x00, 0x00},
    {"1/3 s", 0.34, 1.0 / 3, 0x2B, 0xF2, 0x00, 0x00},
    {"1/2 s", 0.5, 1.0 / 2, 0x41, 0xEB, 0x00, 0x00},
    {"3/4 s", 0.75, 3.0 / 4, 0x62, 0xE0, 0x00, 0x00},
    {"1 s", 1.0, 1.0, 0x83, 0xD5, 0x00, 0x00},
    {"1.5 s", 1.5, 1.5, 0xC5, 0xC0, 0x00, 0x00},
    {"2 s", 2.0, 2.0, 0xFF, 0xFF, 0x00, 0x00},
}};

// Lower bounds of the steps 22 down to 0: the first bound a time exceeds names its step.
constexpr std::array<double, AutoExposure::kStepCount> kReadBackBounds = {
    1.9,    1.4,    0.99,   0.74,   0.49,  0.33,   0.24,    0.166,   0.124,   0.0908, 0.0666, 0.049,
    0.0333, 0.0249, 0.0166, 0.0124, 0.008, 0.0062, 0.00401, 0.00304, 0.00201, 0.0015, 0.001};
// Each bound lies just under the tovanNominal time of its step, so a nominal time finds its own
// row: 0.0334 exceeds 0.0333 and gives step 10. A change to either table must keep this relation.
constexpr std::array<double, AutoExposure::kStepCount> kTovanBounds = {
    1.94,    1.499,   0.9999,  0.7499,  0.4999,  0.3333,  0.249,  0.1666,
    0.1249,  0.0908,  0.0666,  0.04997, 0.0333,  0.025,   0.0166, 0.0125,
    0.00801, 0.00626, 0.00401, 0.00304, 0.00201, 0.00153, 0.001};

// The bounds must descend, because the first one exceeded wins. Index 0 stands for step 22, hence
// the reversal: 0.0334 first exceeds kReadBackBounds[12], and 22 - 12 gives step 10. The
// comparison is strict, so a time equal to the last bound yields nothing.
std::optional<int> stepAbove(const std::array<double, AutoExposure::kStepCount>& bounds,
                             double seconds) {
    for (std::size_t i = 0; i < bounds.size(); ++i)
        if (seconds > bounds[i])
            return int(bounds.size() - 1 - i);
    return std::nullopt;
}

// The three bytes of a register value, most significant first. The sensor counts whole lines:
// the fraction is dropped, and a value outside 24 bits keeps its low bytes.
std::array<std::uint8_t, 3> splitBytes(double x) {
    // Clamping comes before the conversion because casting a negative or too large double to an
    // unsigned integer is undefined. Negative values become 0.
    const double whole = std::trunc(std::clamp(x, 0.0, double(1 << 30)));
    const auto v = std::uint32_t(whole);
    return {std::uint8_t(v >> 16), std::uint8_t((v >> 8) & 0xFF), std::uint8_t(v & 0xFF)};
}

} // namespace

bool AutoExposure::supportsAutoExposure(int pid) {
    return (pid >= 0x9E0 && pid <= 0x9E7) || (pid >= 0x9F0 && pid <= 0x9F7);
}

const std::array<ShutterStep, AutoExposure::kStepCount>& AutoExposure::shutterSteps() {
    return kSteps;
}

int AutoExposure::isoForPosition(int position) {
    return int(std::trunc(std::pow(2.0, position) * 100));
}

// The bounds sit one below the multiples of 20 that gainForPosition produces, so a written gain
// reads back as its own position: 40 is not below 39 but is below 59, giving position 2. Gains of
// 139 and more give 7.
std::uint8_t AutoExposure::isoPositionForGain(int gain) {
    constexpr int kBounds[] = {19, 39, 59, 79, 99, 119, 139};
    std::uint8_t position = 0;
    for (int bound : kBounds) {
        if (gain < bound)
            return position;
        ++position;
    }
    return position;
}

std::optional<int> AutoExposure::stepForExposureTime(double seconds) {
    return stepAbove(kReadBackBounds, seconds);
}

std::optional<int> AutoExposure::tovanStepForExposureTime(double seconds) {
    return stepAbove(kTovanBounds, seconds);
}

// The high-byte difference counts 256 lines per unit. For step 10, 0x0465 less 0 is 1125 lines,
// and (1125 - 0.3) × 29.63 µs is about 0.03332 s, which stepForExposureTime maps back to step 10.
double AutoExposure::tovanExposureTime(int r0340, int r0341, int r0202, int r0203) {
    return ((r0340 - r0202) * 256.0 + (r0341 - r0203) - 0.3) * kTovanLineTime / 1000000.0;
}

// Registers 3026 and 3052 hold the top bytes, 3024 and 3050 the lowest. The factor is the line
// time in microseconds; 0x0008CC less 0x000711 is 443 lines, at 14.9 about 0.0066 s.
double AutoExposure::drelkExposureTime(int r3026, int r3025, int r3024, int r3052, int r3051,
                                       int r3050, double factor) {
    const std::int32_t e =
        (r3026 * 65536 + r3025 * 256 + r3024) - (r3052 * 65536 + r3051 * 256 + r3050);
    return (double(e) * factor + 1.79) / 1000000.0;
}

std::array<std::uint8_t, 6> AutoExposure::drelkRegistersFor(double seconds, double factor) {
    const double d = seconds * 1000000.0 / factor;
    // Long times go into the first value, with the second held at 8. For 1/20 s at 14.9, d is
    // about 3355.7, so 3353 (0x000D19) is written.
    if (seconds > 0.0333) {
        const auto [high, middle, low] = splitBytes(d - 1.79);
        return {high, middle, low, 0x00, 0x00, 0x08};
    }
    // Short times shorten a frame of 2250 lines.
    const auto [high, middle, low] = splitBytes(2250 - d - 1.79);
    // 0x0008CA is the 2250 lines used above. For 1/60 s at 14.9, d is about 1118.6 and the second
    // value becomes 1129, or 0x000469.
    return {0x00, 0x08, 0xCA, high, middle, low};
}

// The series test in the list reads pid_, so pid_ must stay declared before luma_, and luma_
// before the slider position copied from it. A product ID outside the Drelk range gets the Tovan
// luma.
AutoExposure::AutoExposure(int pid, DeviceInterface device, Pauser& pauser)
    : dev_(std::move(device))
    , pauser_(pauser)
    , pid_(pid)
    , luma_(deviceIsDrelkSeries() ? kDrelkLuma : kTovanLuma)
    , lumaShutterSliderPosition_(luma_)
    , shutterString_(QString::fromLatin1(kSteps[kStartStep].text)) {
}

// Masking the low three bits accepts a block of eight IDs: 0x9E5 becomes 0x9E0.
bool AutoExposure::deviceIsTovanSeries() const {
    return (pid_ & ~0x7) == 0x9E0;
}

bool AutoExposure::deviceIsDrelkSeries() const {
    return (pid_ & ~0x7) == 0x9F0;
}

// ---- Requests

void AutoExposure::pause() {
    pauser_.pause(kPause);
}

void AutoExposure::exposureControlWrite(std::array<std::uint8_t, 5> payload) {
    send(dev_, setCur(kUnit4, selector(0x1B)), payload);
    pause();
}

void AutoExposure::lumaWrite(std::array<std::uint8_t, 5> payload, bool pauseAfter) {
    send(dev_, setCur(kUnit4, selector(0x1E)), payload);
    if (pauseAfter)
        pause();
}

void AutoExposure::isoLimitWrite(std::uint8_t position) {
    std::array<std::uint8_t, 2> payload{position, 0x00};
    send(dev_, setCur(kUnit3, selector(4)), payload);
    pause();
}

// The address travels high byte first, so 0x0340 is sent as 0x03, 0x40.
void AutoExposure::sensorRegisterWrite(std::uint16_t address, std::uint8_t value) {
    std::array<std::uint8_t, 8> payload{
        0x00, kSensor, 0x00, 0x02, std::uint8_t(address >> 8), std::uint8_t(address & 0xFF),
        0x01, value};
    send(dev_, setCur(kUnit4, selector(0x15)), payload);
    pause();
}

// A read takes two requests on the same selector: the first names the register, the second fetches
// the answer, whose second byte is the value. Both are sent, with their pauses, even if the first
// fails; the result is empty unless both succeed, so a zero returned is a real register value.
std::optional<std::uint8_t> AutoExposure::sensorRegisterRead(std::uint16_t address) {
    std::array<std::uint8_t, 7> select{
        0x00, kSensor, 0x00, 0x02, std::uint8_t(address >> 8), std::uint8_t(address & 0xFF), 0x01};
    const int selected = send(dev_, setCur(kUnit4, selector(0x14)), select);
    pause();
    std::array<std::uint8_t, 2> answer{};
    const int read = send(dev_, getCur(kUnit4, selector(0x14)), answer);
    pause();
    if (selected != usbstatus::kSuccess || read != usbstatus::kSuccess)
        return std::nullopt;
    return answer[1];
}

// The answer of the second read decides. A byte 4 of 3 or less, including the zero the buffer
// starts with, selects the slow factor.
double AutoExposure::probeFactor() {
    // The video-streaming probe of interface 1: byte 4 tells the sensor clock.
    constexpr ControlRequest kProbeRead{kClassIn, kGetCur, 0x0100, 0x0001};
    std::array<std::uint8_t, 26> answer{};
    send(dev_, kProbeRead, answer);
    pause();
    send(dev_, kProbeRead, answer);
    pause();
    return answer[4] > 3 ? kDrelkFastFactor : kDrelkSlowFactor;
}

// Sends the six fields as they stand, so callers must fill all of them first. Each 24-bit value
// goes out from its top byte down.
void AutoExposure::writeDrelkRegisters() {
    sensorRegisterWrite(0x3026, std::uint8_t(nDrelk_3026_));
    sensorRegisterWrite(0x3025, std::uint8_t(nDrelk_3025_));
    sensorRegisterWrite(0x3024, std::uint8_t(nDrelk_3024_));
    sensorRegisterWrite(0x3052, std::uint8_t(nDrelk_3052_));
    sensorRegisterWrite(0x3051, std::uint8_t(nDrelk_3051_));
    sensorRegisterWrite(0x3050, std::uint8_t(nDrelk_3050_));
}

// Keeps the step number and its text in agreement, and keeps the table index in range.
void AutoExposure::setStep(int step) {
    step = std::clamp(step, 0, kStepCount - 1);
    shutterInt_ = step;
    shutterString_ = QString::fromLatin1(kSteps[std::size_t(step)].text);
}

// ---- Defaults

void AutoExposure::sendDefaults() {
    if (deviceIsDrelkSeries()) {
        luma_ = kDrelkLuma;
        setDefaultDrelk();
    } else if (deviceIsTovanSeries()) {
        luma_ = kTovanLuma;
        setDefaultTovan();
    }
}

// The three luma writes send the target and a margin of 3 on either side: 137, 140 and 143 for the
// default 140.
void AutoExposure::setDefaultTovan() {
    exposureControlWrite({0x00, 0x17, 0x02, 0x54, 0x80});
    lumaWrite({0x00, 0x00, 0x01, 0x01, std::uint8_t(luma_ - 3)});
    lumaWrite({0x00, 0x00, 0x00, 0x01, luma_});
    lumaWrite({0x00, 0x00, 0x00, 0x02, std::uint8_t(luma_ + 3)});
    isoLimitWrite(kStartIsoPosition);
}

void AutoExposure::setDefaultDrelk() {
    exposureControlWrite({0x0C, 0x05, 0x02, 0x00, 0x80});
    if (isEarlierRevision()) {
        exposureControlWrite({0x00, 0x17, 0x02, 0x54, 0x80});
    } else {
        // Register 0x0217 is written back as read. Only a value actually read is written:
        // the buffer's zero is not the camera's setting.
        std::array<std::uint8_t, 5> select{0x00, 0x17, 0x02, 0x00, 0x80};
        send(dev_, setCur(kUnit4, selector(0x1A)), select);
        pause();
        std::array<std::uint8_t, 2> answer{};
        bool read = false;
        for (int i = 0; i < 2; ++i) {
            // The send stands before the || so that the second read is issued even after a
            // successful first one; one success is enough to count as read.
            read =
                send(dev_, getCur(kUnit4, selector(0x1A)), answer) == usbstatus::kSuccess || read;
            pause();
        }
        if (read)
            exposureControlWrite({0x00, 0x17, 0x02, answer[0], 0x80});
    }
    lumaWrite({0x00, 0x00, 0x01, 0x01, std::uint8_t(luma_ - 3)});
    lumaWrite({0x00, 0x00, 0x00, 0x01, luma_}, false);
    lumaWrite({0x00, 0x00, 0x00, 0x02, std::uint8_t(luma_ + 3)});
    isoLimitWrite(kStartIsoPosition);
}

// Changes only the fields; nothing is sent to the camera.
void AutoExposure::resetToDefaults() {
    autoExposureMode_ = kAutomatic;
    lightingMode_ = kLightingStandard;
    lumaShutterSliderPosition_ = luma_;
    isoSensitivity_ = isoMaxSensitivity_ = kStartIso;
    isoSliderPosition_ = isoMaxSliderPosition_ = kStartIsoPosition;
    setStep(kStartStep);
}

// ---- Mode

bool AutoExposure::changeMode(std::int64_t tag) {
    if (tag == autoExposureMode_)
        return false;
    // Only fields change here. luma_ is left alone, so a return to automatic mode puts the slider
    // back on the last luma target, while manual mode starts it at step 10.
    autoExposureMode_ = tag;
    isoSensitivity_ = isoMaxSensitivity_ = kStartIso;
    isoSliderPosition_ = isoMaxSliderPosition_ = kStartIsoPosition;
    setStep(kStartStep);
    lumaShutterSliderPosition_ = automatic() ? luma_ : std::uint8_t(kStartStep);
    return true;
}

// This payload differs from the switch-off one only in its last byte, 0x80 instead of 0x00. On
// Drelk the fields are set along with the sensor, so they match what was just written.
void AutoExposure::setAutoExposureOn() {
    exposureControlWrite({0x00, 0x17, 0x02, 0x54, 0x80});
    if (!deviceIsDrelkSeries())
        return;
    nDrelk_3026_ = 0x00;
    nDrelk_3025_ = 0x08;
    nDrelk_3024_ = 0xCC;
    nDrelk_3052_ = 0x00;
    nDrelk_3051_ = 0x07;
    nDrelk_3050_ = 0x11;
    writeDrelkRegisters();
}

// The switch-off request goes out before the registers are read. The four exposure values are
// stored together or not at all, since a mix of old and new bytes would give a meaningless time;
// the gain is judged separately and may survive a failed exposure read.
void AutoExposure::tovanAEOffRoutine() {
    exposureControlWrite({0x00, 0x17, 0x02, 0x54, 0x00});
    const auto r0340 = sensorRegisterRead(0x0340);
    const auto r0341 = sensorRegisterRead(0x0341);
    const auto r0202 = sensorRegisterRead(0x0202);
    const auto r0203 = sensorRegisterRead(0x0203);
    const auto gain = sensorRegisterRead(0x301E);
    // A register that could not be read holds no value of the camera's: the read-back counts
    // only when complete.
    exposureReadBack_ = r0340 && r0341 && r0202 && r0203;
    if (exposureReadBack_) {
        nTovan_0340_ = *r0340;
        nTovan_0341_ = *r0341;
        nTovan_0202_ = *r0202;
        nTovan_0203_ = *r0203;
    }
    gainReadBack_ = gain.has_value();
    if (gain)
        nISO_ = *gain;
}

// Works like tovanAEOffRoutine, with six exposure registers and the gain in 0x3090, the same
// register setIso writes.
void AutoExposure::drelkAEOffRoutine() {
    exposureControlWrite({0x00, 0x17, 0x02, 0x54, 0x00});
    const auto r3024 = sensorRegisterRead(0x3024);
    const auto r3025 = sensorRegisterRead(0x3025);
    const auto r3026 = sensorRegisterRead(0x3026);
    const auto r3050 = sensorRegisterRead(0x3050);
    const auto r3051 = sensorRegisterRead(0x3051);
    const auto r3052 = sensorRegisterRead(0x3052);
    const auto gain = sensorRegisterRead(0x3090);
    exposureReadBack_ = r3024 && r3025 && r3026 && r3050 && r3051 && r3052;
    if (exposureReadBack_) {
        nDrelk_3024_ = *r3024;
        nDrelk_3025_ = *r3025;
        nDrelk_3026_ = *r3026;
        nDrelk_3050_ = *r3050;
        nDrelk_3051_ = *r3051;
        nDrelk_3052_ = *r3052;
    }
    gainReadBack_ = gain.has_value();
    if (gain)
        nISO_ = *gain;
}

// Callers check exposureReadBack_ first, as after a failed read the fields still hold earlier
// values. The factor has no effect on the Tovan formula.
double AutoExposure::exposureTimeReadBack(double factor) const {
    if (deviceIsDrelkSeries())
        return drelkExposureTime(nDrelk_3026_, nDrelk_3025_, nDrelk_3024_, nDrelk_3052_,
                                 nDrelk_3051_, nDrelk_3050_, factor);
    return tovanExposureTime(nTovan_0340_, nTovan_0341_, nTovan_0202_, nTovan_0203_);
}

void AutoExposure::setAutoExposureOff() {
    if (deviceIsTovanSeries())
        tovanAEOffRoutine();
    else if (deviceIsDrelkSeries())
        drelkAEOffRoutine();
    else
        return;
    const double factor = deviceIsDrelkSeries() ? probeFactor() : kDrelkSlowFactor;
    // A time too short for a step leaves the one set by changeMode, which is why the mode change
    // has to come first.
    if (exposureReadBack_)
        if (const std::optional<int> step = stepForExposureTime(exposureTimeReadBack(factor)))
            setStep(*step);
    // Without a gain read the ISO stays at the mode change's.
    if (gainReadBack_) {
        // A gain of 60, for instance, is below 79 and gives position 3, shown as ISO 800.
        isoSliderPosition_ = isoPositionForGain(nISO_);
        isoSensitivity_ = isoForPosition(isoSliderPosition_);
    }
}

// ---- Controls

bool AutoExposure::lumaShutterSliderMoved(int value) {
    // Clamping precedes the comparison, so a repeated out-of-range value counts as unchanged and
    // sends nothing.
    const auto position = std::uint8_t(std::clamp(value, 0, 255));
    if (position == lumaShutterSliderPosition_)
        return false;
    lumaShutterSliderPosition_ = position;
    setLumaShutter(autoExposureMode_, position);
    return true;
}

// The position is a luma target in automatic mode and a step number otherwise, where values above
// 22 are cut to 22.
void AutoExposure::setLumaShutter(std::int64_t mode, std::uint8_t position) {
    if (mode == kAutomatic) {
        luma_ = position;
        lumaWrite({0x00, 0x00, 0x00, 0x01, luma_});
        lumaWrite({0x00, 0x00, 0x00, 0x02, std::uint8_t(luma_ + 3)});
        lumaWrite({0x00, 0x00, 0x01, 0x01, std::uint8_t(luma_ - 3)});
        return;
    }
    const int step = std::min<int>(position, kStepCount - 1);
    shutterInt_ = step;
    double seconds = 0;
    double factor = kDrelkSlowFactor;
    // The first move writes the exposure read when automatic exposure went off, if it was read.
    const bool fromReadBack = nAeoffFirstTime_ == -1 && exposureReadBack_;
    // Cleared on the first manual move even when there was no complete reading.
    nAeoffFirstTime_ = 0;
    if (fromReadBack) {
        // The same factor converts registers to seconds here and seconds to registers in
        // drelkRegistersFor, so it cancels out; using two different ones would scale the line
        // count.
        if (deviceIsDrelkSeries())
            factor = probeFactor();
        seconds = exposureTimeReadBack(factor);
    } else if (deviceIsDrelkSeries()) {
        seconds = kSteps[std::size_t(step)].drelkExact;
        shutterString_ = QString::fromLatin1(kSteps[std::size_t(step)].text);
    } else {
        // The nominal time, not the exact fraction, is needed for the strict bounds below: 0.00102
        // finds step 0, while 1/1000 would find no row.
        seconds = kSteps[std::size_t(step)].tovanNominal;
    }

    if (deviceIsDrelkSeries()) {
        const std::array<std::uint8_t, 6> r = drelkRegistersFor(seconds, factor);
        nDrelk_3026_ = r[0];
        nDrelk_3025_ = r[1];
        nDrelk_3024_ = r[2];
        nDrelk_3052_ = r[3];
        nDrelk_3051_ = r[4];
        nDrelk_3050_ = r[5];
        writeDrelkRegisters();
    }
    if (deviceIsTovanSeries()) {
        // Tovan registers come from the table, not from a calculation, so a time read back is
        // matched to a row too, and setStep then shows the row actually written. A time of 0.001 s
        // or less writes no registers.
        const std::optional<int> row = tovanStepForExposureTime(seconds);
        if (!row)
            return;
        const ShutterStep& s = kSteps[std::size_t(*row)];
        sensorRegisterWrite(0x0340, s.tovan0340);
        sensorRegisterWrite(0x0341, s.tovan0341);
        sensorRegisterWrite(0x0202, s.tovan0202);
        sensorRegisterWrite(0x0203, s.tovan0203);
        setStep(*row);
    }
}

// Automatic mode changes the ISO limit and manual mode the ISO itself, so each keeps its own
// value. The fields are stored first because setIso reads them.
void AutoExposure::isoSliderMoved(int position) {
    const auto p = std::uint8_t(std::clamp(position, 0, 7));
    const int iso = isoForPosition(p);
    if (automatic()) {
        isoMaxSensitivity_ = iso;
        isoMaxSliderPosition_ = p;
    } else {
        isoSensitivity_ = iso;
        isoSliderPosition_ = p;
    }
    setIso(autoExposureMode_);
}

// The limit request carries the position itself, whereas the sensor takes a gain of 20 per
// position; position 7 gives 140, which fits the byte.
void AutoExposure::setIso(std::int64_t mode) {
    if (mode == kAutomatic) {
        isoLimitWrite(isoMaxSliderPosition_);
        return;
    }
    const auto gain = std::uint8_t(gainForPosition(isoSliderPosition_));
    if (deviceIsTovanSeries())
        sensorRegisterWrite(0x301E, gain);
    else if (deviceIsDrelkSeries())
        sensorRegisterWrite(0x3090, gain);
}

bool AutoExposure::changeLighting(std::int64_t tag) {
    if (tag == lightingMode_)
        return false;
    lightingMode_ = tag;
    // In manual mode the profile is only remembered, yet the result is still true because the
    // value changed.
    if (automatic()) {
        if (tag == kLightingStandard)
            setLightingStandard();
        else
            setLightingLow();
    }
    return true;
}

// Lighting shares the luma request and is told apart by 0x01 in the second byte, where the luma
// writes have 0x00. The last byte selects the profile: 0x03 for standard, 0x05 for low.
void AutoExposure::setLightingStandard() {
    lumaWrite({0x00, 0x01, 0x00, 0x01, 0x03});
}

void AutoExposure::setLightingLow() {
    lumaWrite({0x00, 0x01, 0x00, 0x01, 0x05});
}

} // namespace kelvarion
