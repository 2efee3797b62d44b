#pragma once

#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kelvarion {

// One of the 23 shutter steps of manual exposure.
struct ShutterStep {
    const char* text;       // shown unchanged
    double tovanNominal;    // seconds
    double drelkExact;      // seconds
    std::uint8_t tovan0340; // the Tovan sensor registers written for the step
    std::uint8_t tovan0341;
    std::uint8_t tovan0202;
    std::uint8_t tovan0203;
};

// The exposure of the Tovan and Drelk series, as the exposure window sets it: automatic
// exposure on or off, the luma target, the ISO limit and the lighting profile in automatic
// mode, the shutter step and the ISO in manual mode, written to the camera's image processor
// and image sensor through extension-unit requests on the camera's device interface, plus one
// video-streaming probe read. It keeps the window's values between openings. Requests are sent
// synchronously, each followed by a 50 µs pause unless said otherwise. Thread: main.
class AutoExposure {
public:
    static constexpr std::int64_t kAutomatic = 1;
    static constexpr std::int64_t kManual = 2; // any value but 1 is manual
    static constexpr std::int64_t kLightingStandard = 1;
    static constexpr std::int64_t kLightingLow = 2; // any value but 1 is low
    static constexpr int kStepCount = 23;
    static constexpr int kStartStep = 10; // "1/30 s"
    static constexpr std::uint8_t kStartIsoPosition = 2;
    static constexpr int kStartIso = 400;
    static constexpr std::uint8_t kTovanLuma = 140;
    static constexpr std::uint8_t kDrelkLuma = 136;

    // The products with an exposure window: 0x9E0-0x9E7 and 0x9F0-0x9F7.
    static bool supportsAutoExposure(int pid);
    static const std::array<ShutterStep, kStepCount>& shutterSteps();
    // ISO 100 × 2^position, and the sensor gain 20 × position.
    static int isoForPosition(int position);
    static int gainForPosition(int position) { return 20 * position; }
    // The ISO position of a sensor gain read back.
    static std::uint8_t isoPositionForGain(int gain);
    // The step of an exposure time read back; nothing at 0.001 s or below.
    static std::optional<int> stepForExposureTime(double seconds);
    // The Tovan step whose registers a manual exposure time writes; nothing at 0.001 s or below.
    static std::optional<int> tovanStepForExposureTime(double seconds);
    // Exposure times from sensor registers: Tovan frame length minus shortening, Drelk the
    // difference of its two 24-bit values with the line-time factor.
    static double tovanExposureTime(int r0340, int r0341, int r0202, int r0203);
    static double drelkExposureTime(int r3026, int r3025, int r3024, int r3052, int r3051,
                                    int r3050, double factor);
    // The Drelk registers 0x3026, 0x3025, 0x3024, 0x3052, 0x3051, 0x3050 for an exposure time.
    static std::array<std::uint8_t, 6> drelkRegistersFor(double seconds, double factor);

    AutoExposure(int pid, DeviceInterface device, Pauser& pauser = defaultPauser());

    bool deviceIsTovanSeries() const;
    bool deviceIsDrelkSeries() const;

    // --- Defaults ---
    // The camera part of restoreDefaults: the series' luma and its default requests.
    void sendDefaults();
    void setDefaultTovan();
    void setDefaultDrelk();
    // The values the controls' defaults show: automatic, standard lighting, the luma target,
    // ISO and ISO limit 400, step 10.
    void resetToDefaults();

    // --- Mode ---
    // The mode radio's values: false (nothing done) when the tag is the current mode; otherwise
    // the mode changes and the ISO values, the step and the slider position start again. The
    // caller then switches automatic exposure on or off.
    bool changeMode(std::int64_t tag);
    void setAutoExposureOn();
    void setAutoExposureOff();
    void tovanAEOffRoutine();
    void drelkAEOffRoutine();

    // --- Controls ---
    // The main slider: false when its value is the position last acted on.
    bool lumaShutterSliderMoved(int value);
    void setLumaShutter(std::int64_t mode, std::uint8_t position);
    // The ISO slider at a position 0 to 7.
    void isoSliderMoved(int position);
    void setIso(std::int64_t mode);
    // The lighting radio: false when the tag is the current profile.
    bool changeLighting(std::int64_t tag);
    void setLightingStandard();
    void setLightingLow();

    // --- Fields ---
    int pid() const { return pid_; }
    const DeviceInterface& device() const { return dev_; }
    std::int64_t autoExposureMode() const { return autoExposureMode_; }
    bool automatic() const { return autoExposureMode_ == kAutomatic; }
    std::int64_t lightingMode() const { return lightingMode_; }
    std::uint8_t luma() const { return luma_; }
    std::uint8_t lumaShutterSliderPosition() const { return lumaShutterSliderPosition_; }
    int isoSensitivity() const { return isoSensitivity_; }
    std::uint8_t isoSliderPosition() const { return isoSliderPosition_; }
    int isoMaxSensitivity() const { return isoMaxSensitivity_; }
    std::uint8_t isoMaxSliderPosition() const { return isoMaxSliderPosition_; }
    int shutterInt() const { return shutterInt_; }
    const QString& shutterString() const { return shutterString_; }
    int nISO() const { return nISO_; }
    int nAeoffFirstTime() const { return nAeoffFirstTime_; }
    // The exposure read back at the last switch-off was read in full (a failed register read
    // makes it no reading: the first shutter move then behaves like a later one).
    bool exposureReadBack() const { return exposureReadBack_; }
    std::array<int, 4> tovanRegisters() const {
        return {nTovan_0340_, nTovan_0341_, nTovan_0202_, nTovan_0203_};
    }
    // 0x3024, 0x3025, 0x3026, 0x3050, 0x3051, 0x3052.
    std::array<int, 6> drelkRegisters() const {
        return {nDrelk_3024_, nDrelk_3025_, nDrelk_3026_, nDrelk_3050_, nDrelk_3051_, nDrelk_3052_};
    }

private:
    void pause();
    // The request shapes of the exposure.
    void exposureControlWrite(std::array<std::uint8_t, 5> payload);
    void lumaWrite(std::array<std::uint8_t, 5> payload, bool pauseAfter = true);
    void isoLimitWrite(std::uint8_t position);
    void sensorRegisterWrite(std::uint16_t address, std::uint8_t value);
    std::optional<std::uint8_t> sensorRegisterRead(std::uint16_t address);
    // Two probe reads 50 µs apart; the line-time factor from byte 4 of the answer.
    double probeFactor();
    void writeDrelkRegisters();
    double exposureTimeReadBack(double factor) const;
    void setStep(int step);

    DeviceInterface dev_;
    Pauser& pauser_;
    int pid_;
    std::int64_t autoExposureMode_ = kAutomatic;
    std::int64_t lightingMode_ = kLightingStandard;
    std::uint8_t luma_;
    std::uint8_t lumaShutterSliderPosition_;
    int isoSensitivity_ = kStartIso;
    std::uint8_t isoSliderPosition_ = kStartIsoPosition;
    int isoMaxSensitivity_ = kStartIso;
    std::uint8_t isoMaxSliderPosition_ = kStartIsoPosition;
    int shutterInt_ = kStartStep;
    QString shutterString_;
    int nISO_ = 0;
    int nAeoffFirstTime_ = -1;
    bool exposureReadBack_ = false;
    bool gainReadBack_ = false;
    int nTovan_0340_ = 0, nTovan_0341_ = 0, nTovan_0202_ = 0, nTovan_0203_ = 0;
    int nDrelk_3024_ = 0, nDrelk_3025_ = 0, nDrelk_3026_ = 0;
    int nDrelk_3050_ = 0, nDrelk_3051_ = 0, nDrelk_3052_ = 0;
};

} // namespace kelvarion
