#pragma once

#include "camera/magnification_fit.h"
#include "camera/zoq_message_format.h"
#include "camera/zoq_series.h"
#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvarion {

// The camera series the initialisation found, one flag per series predicate.
struct ZoqSeriesFlags {
    bool jorvelSeries = false;
    bool biskelSeries = false;
    bool vintraSeries = false;
    bool sornetSeries = false;
    bool tovanSeries = false;
    bool wembraSeries = false;
    bool zostarSeries = false;
    bool greltanSeries = false;
    bool meskelSeries = false;
    bool drelkSeries = false;
    bool axiSeries = false;
    bool uqtSeries = false;
    bool pellow_2_Series = false;
    bool pellow_3_Series = false;
    bool tulloSeries = false;
    bool quenbySeries = false;
    bool raldoSeries = false;
    bool haffinSeries = false;
    bool nelkin_2_Series = false;
    bool nelkin_3_Series = false;
    bool jorvel_2_Series = false;
    bool jorvel_3_Series = false;
};

// The comparisons of the product-ID string with the family bounds that choose the read format
// (-1, 0 or 1: the bound orders before, equal to or after the string). A family matches when
// its lower bound orders before and its upper bound after the string.
struct ZoqFamilyRanges {
    long picCompareResultMorrit_5M_A = 0;
    long picCompareResultMorrit_5M_B = 0;
    long picCompareResultMorrit_U3_A = 0;
    long picCompareResultMorrit_U3_B = 0;
    long picCompareResultMorrit_1M_A = 0;
    long picCompareResultMorrit_1M_B = 0;
    long picCompareResultAF_1M_A = 0;
    long picCompareResultAF_1M_B = 0;
    long picCompareResultAF_VGA_A = 0;
    long picCompareResultAF_VGA_B = 0;
    long picCompareResultMorritTovan_A = 0;
    long picCompareResultMorritTovan_B = 0;
    long picCompareResultMorritDrelk_A = 0;
    long picCompareResultMorritDrelk_B = 0;

    static ZoqFamilyRanges compare(const QString& pidString);
    // The read format of the first family that matches; none when no family does.
    std::optional<ZoqFormat> readFormat() const;
};

// Cameras whose series reaches beyond the family ranges yet carry the series' microcontroller:
// they are read in their series' format.
struct ZoqReadFormatBeyondRanges {
    const char* pidString;
    ZoqFormat format;
};
inline constexpr ZoqReadFormatBeyondRanges kReadFormatBeyondRanges[] = {
    {"09e6", ZoqFormat::D}, // Tovan
    {"09f6", ZoqFormat::E}, // Drelk
};

// The values the microcontroller layer keeps once per process: one camera is controlled at a
// time.
struct ZoqProcessValues {
    QString pidString;
    int lastLEDBrightness = 0;
    int lastLEDValue = 0;
    int lensBaseValue = 0;
    int lensOffsetMinus = 0;
    int lensOffsetPlus = 0;
    int lensDriverType = 0;
};

// The camera's microcontroller: reads and writes its registers in the message format of the
// camera's family, mirrors its configuration and calibration, knows the camera's series,
// initialises its lighting, lens and image processor, writes the lens base value and reads the
// magnification. Works on the device interface that LEDControl lends it (never owned; a closed
// one sends nothing). Pauses between requests go through the pauser. Thread: main.
class ZoqVexAxiControl {
public:
    // initWithDeviceInterface:
    explicit ZoqVexAxiControl(DeviceInterface deviceInterface, Pauser& pauser = defaultPauser());
    ZoqVexAxiControl(const ZoqVexAxiControl&) = delete;
    ZoqVexAxiControl& operator=(const ZoqVexAxiControl&) = delete;

    // Class predicates, asked by camera set-up.
    static bool supportsVexLEDControl(int pid) { return ZoqSeries::supportsVexLEDControl(pid); }
    static bool supportsMeasurementFunctionality(int pid) {
        return ZoqSeries::supportsMeasurementFunctionality(pid);
    }
    // The series predicates that depend on the mirrored feature registers.
    bool deviceIsEDOFSeries2(const QString& pidString) const {
        return ZoqSeries::deviceIsEDOFSeries2(pidString, featureRegisters());
    }
    bool deviceIsZOQSeries(const QString& pidString) const {
        return ZoqSeries::deviceIsZOQSeries(pidString, featureRegisters());
    }
    bool deviceIsAxiSeries(const QString& pidString) const {
        return ZoqSeries::deviceIsAxiSeries(pidString, featureRegisters());
    }
    bool deviceIsUQTSeries(const QString& pidString) const {
        return ZoqSeries::deviceIsUQTSeries(pidString, featureRegisters());
    }

    // --- Initialisation (zoq_vex_axi_init.cpp) ---
    // Makes the product-ID string and the family range results.
    void initMeasurementSupportForPID(int pid);
    // The full initialisation: series, register mirrors, lens base value, magnification fit,
    // lighting-window layout, LED sub-type and the series' start messages. Repeatable.
    void initFeaturesForPID(int pid);
    void vexInit(const DeviceInterface& device);
    // The features byte (see featuresFrom); call after initFeaturesForPID.
    std::uint8_t featuresAvailable(int pid);
    // Writes the lens base value again.
    void setV0(int pid);
    // Switches the Jorvel quadrant LEDs off and forgets the product-ID string.
    void closeDevice();

    // --- Transport (zoq_vex_axi_control.cpp) ---
    // One register in the format of the camera's family; 0xFF when the final read fails or
    // there is no device interface, 0 (nothing sent) for a camera of no family.
    std::uint8_t pic_read_msg(const DeviceInterface& device, std::uint16_t reg);
    // The format C read.
    std::uint8_t picReadSelector5(const DeviceInterface& device, std::uint16_t reg);
    // Format B write followed by a 50 us pause.
    void picWriteUnit3(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    // Format C write.
    void picWriteSelector5(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    // The format A, B, D and E writes, without pauses.
    void formatAWrite(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    void formatBWrite(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    void formatDWrite(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    void formatEWrite(const DeviceInterface& device, std::uint8_t reg, std::uint8_t value);
    int reg_n89x_83() const { return n89x_[0x83]; }
    int noteJSubType() const { return noteJSubType_; }

    // --- Magnification (zoq_vex_axi_magnification.cpp) ---
    // The current magnification from the lens position; none when the position could not be
    // read or the fit gives no number (the previous reading stays valid).
    std::optional<float> count890Rate();
    float getZoq4PointsRawData(char kind, std::uint8_t reg) const {
        return MagnificationFit::getZoq4PointsRawData(n89x_, kind, reg);
    }
    void countZoq_ab() { MagnificationFit::countZoq_ab(n89x_, fabc_); }
    void countZoq_abc() { MagnificationFit::countZoq_abc(n89x_, fabc_); }
    void countZoq_abcd() { MagnificationFit::countZoq_abcd(n89x_, fabc_, fArrIn_, fArrOut_); }
    void get890abc();
    void count890L2Uabc();
    void count890abc();

    // --- Lighting (zoq_vex_axi_lighting.cpp) ---
    void setLEDQuadrants(int mask);
    void setLEDQuadrant(int quadrant, int brightnessA, int brightnessB, std::uint8_t ledValue);
    void setLEDBrightness(int brightness);
    void seteVexLEDBrightness(int brightness, std::uint8_t ledMode);
    void setLEDBrightness(int brightness, std::uint8_t ledMode);
    void setLEDABrightness(int brightness, std::uint8_t ledValue);
    void setLEDBBrightness(int brightness, std::uint8_t ledValue);
    void setAxialBrightness(int brightness);
    void setLedMode(std::uint8_t mode);

    // --- State ---
    const DeviceInterface& deviceInterface() const { return deviceInterface_; }
    // Mirror of a microcontroller register (0 until read).
    int n89x(std::uint8_t reg) const { return n89x_[reg]; }
    const MagnificationFit::Registers& mirrors() const { return n89x_; }
    ZoqFeatureRegisters featureRegisters() const { return {n89x_[0x80], n89x_[0x83], n89x_[0x84]}; }
    const ZoqSeriesFlags& seriesFlags() const { return series_; }
    const ZoqFamilyRanges& familyRanges() const { return ranges_; }
    int eVexUIMode() const { return eVexUIMode_; }
    bool ledOn() const { return ledOn_; }
    void setLedOn(bool on) { ledOn_ = on; }
    const MagnificationFit::Coefficients& fabc() const { return fabc_; }
    MagnificationFit::Quadratic f890abc() const { return {f890a_, f890b_, f890c_}; }
    float f890Rate() const { return f890Rate_; }
    std::uint64_t ulC3() const { return ulC3_; }
    std::uint64_t ulC4() const { return ulC4_; }
    std::uint64_t ulC5() const { return ulC5_; }

    static ZoqProcessValues& processValues();
    static const QString& pidString() { return processValues().pidString; }

    // Tests and the lighting operations set mirrors directly.
    void setMirror(std::uint8_t reg, int value) { n89x_[reg] = value; }

private:
    struct RegisterRead {
        std::uint8_t value = 0xFF;
        bool ok = false;
    };
    RegisterRead readRegister(const DeviceInterface& device, std::uint16_t reg);
    int sendMessage(const DeviceInterface& device, ZoqMessage& message);
    // A camera that stopped answering gets no more requests, so no pauses between them either.
    void pause(std::chrono::microseconds duration) {
        if (!deviceInterface_ || deviceInterface_->isOpen())
            pauser_.pause(duration);
    }
    void makePidString(int pid);
    void setSeriesFlags();
    void readRegisterList(bool withLensOffsets);
    void writeLensBaseValueIfNeeded();
    void fitMagnification();
    void applyDefaultConfiguration();
    void applyLayoutAndAxialDefaults();
    bool hasStartMessages() const;
    void sendSeriesStartMessages();
    void setBiskelSubType(int r80, bool earlier);
    void imageProcessorCheck();
    void writeLensBaseValue(const DeviceInterface& device, const QString& pidString);
    void writeLensDriverByte(const DeviceInterface& device, std::uint8_t v);

    DeviceInterface deviceInterface_;
    Pauser& pauser_;
    MagnificationFit::Registers n89x_{};
    MagnificationFit::Coefficients fabc_{};
    MagnificationFit::Matrix fArrIn_{};
    MagnificationFit::Matrix fArrOut_{};
    std::uint64_t ulC3_ = 0;
    std::uint64_t ulC4_ = 0;
    std::uint64_t ulC5_ = 0;
    float f890Rate_ = 0;
    float f890a_ = 0;
    float f890b_ = 0;
    float f890c_ = 0;
    ZoqSeriesFlags series_;
    int eVexUIMode_ = 0;
    bool ledOn_ = false;
    int noteJSubType_ = 0;
    ZoqFamilyRanges ranges_;
};

} // namespace kelvarion
