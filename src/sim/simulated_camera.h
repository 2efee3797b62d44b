#pragma once

#include "sim/control_responder.h"
#include "sim/transcript.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace kelvarion::sim {

// The register-level model of a microscope camera's control interface: what its USB bridge,
// its microcontroller (I2C target 0x62), its lens drivers (0x46, 0x18) and its image sensor do
// with the control requests the application sends. Every request and every pause taken through
// pauser() is written to transcript(). Requests the model does not know succeed (reads answer
// zeros), so the model can also stand behind an emulated device. Thread: the caller's.
class SimulatedCamera final : public ControlResponder {
public:
    SimulatedCamera();
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override;

    Transcript& transcript() { return transcript_; }
    const Transcript& transcript() const { return transcript_; }
    // Pauses taken through it go into the transcript.
    Pauser& pauser() { return pauser_; }

    // --- State ---
    // GPIO register bytes 0x1005-0x100B (vendor requests).
    std::uint8_t gpio(std::uint16_t address) const;
    void setGpio(std::uint16_t address, std::uint8_t value);
    // Unit-2 indirect registers, by two-byte address.
    std::uint8_t indirectRegister(std::uint16_t address) const;
    void setIndirectRegister(std::uint16_t address, std::uint8_t value);
    // The microcontroller's register file; 0xFF is a blank register, as after erasing.
    std::uint8_t picRegister(std::uint8_t reg) const { return pic_[reg]; }
    void setPicRegister(std::uint8_t reg, std::uint8_t value) { pic_[reg] = value; }
    void setPicRegisters(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> values);
    // Registers the microcontroller wrote, in order (register, value).
    const std::vector<std::pair<std::uint8_t, std::uint8_t>>& picWrites() const {
        return picWrites_;
    }
    // Messages to the lens drivers: the I2C target and the whole payload.
    struct LensMessage {
        std::uint8_t target = 0;
        std::vector<std::uint8_t> payload;
        friend bool operator==(const LensMessage&, const LensMessage&) = default;
    };
    const std::vector<LensMessage>& lensMessages() const { return lensMessages_; }
    // 16-bit image-sensor registers (I2C target 0x34 behind selectors 0x14/0x15).
    std::uint8_t sensorRegister(std::uint16_t address) const;
    void setSensorRegister(std::uint16_t address, std::uint8_t value);
    // Bridge registers behind selectors 0x0A/0x0B and image-processor registers behind
    // selectors 0x1A/0x1B, by two-byte address; each holds two bytes.
    std::array<std::uint8_t, 2> bridgeRegister(std::uint16_t address) const;
    void setBridgeRegister(std::uint16_t address, std::array<std::uint8_t, 2> value);
    std::array<std::uint8_t, 2> imageProcessorRegister(std::uint16_t address) const;
    void setImageProcessorRegister(std::uint16_t address, std::array<std::uint8_t, 2> value);
    // Luma and lighting-profile writes (selector 0x1E): the value last written per four-byte key.
    std::optional<std::uint8_t> lumaValue(std::array<std::uint8_t, 4> key) const;
    // The ISO limit position last written to unit 3, selector 4.
    std::optional<std::uint8_t> isoLimit() const { return isoLimit_; }
    // The 26-byte answer of the streaming probe read (GET_CUR to interface 1, wValue 0x0100).
    void setProbeAnswer(std::array<std::uint8_t, 26> answer) { probe_ = answer; }
    // The payload last written with SET_CUR to a unit and wValue (LED scheme registers).
    std::optional<std::vector<std::uint8_t>> lastSet(std::uint8_t unit, std::uint16_t value) const;
    // The camera button, as every GPIO scheme reads it: the unit-3 latch (set by a press), the
    // unit-4 button reads and the button bits of the GPIO, indirect and bridge registers.
    void setButtonPressed(bool pressed);
    bool buttonPressed() const { return buttonPressed_; }
    // The byte the unit-3 button latch answers (1 after a press, 0 once cleared).
    void setButtonLatch(std::uint8_t value) { buttonLatch_ = value; }

    // What the camera's LEDs show, as the lighting register written last tells: the level of
    // each ring quadrant (bits 1, 2, 4, 8 in that order) and of the axial light (or the second
    // LED group of the GPIO schemes), 0 dark to 31 full.
    struct LedIllumination {
        std::array<std::uint8_t, 4> quadrants{};
        std::uint8_t axial = 0;
        friend bool operator==(const LedIllumination&, const LedIllumination&) = default;
    };
    LedIllumination ledIllumination() const;
    // The same, as of the last request; safe to read from any thread (the synthetic video's).
    LedIllumination ledIlluminationFromAnyThread() const;

    // --- Failure injection ---
    // The next `count` requests that match fail with `status` (count < 0: every one); a failed
    // request changes nothing and answers nothing.
    using RequestMatcher = std::function<bool(const ControlRequest&)>;
    void failWhere(RequestMatcher matcher, int status, int count = 1);
    void failRequest(const ControlRequest& request, int status, int count = 1);
    // The camera stops answering after `afterRequests` more requests: every request from then
    // on times out (usbstatus::kTimeout), as a hung camera's do.
    void stopAnswering(int afterRequests = 0);
    void clearFailures() { failures_.clear(); }

private:
    void handleOut(const ControlRequest& request, std::span<const std::uint8_t> data);
    void handleIn(const ControlRequest& request, std::span<std::uint8_t> data);
    void writePic(std::uint8_t reg, std::uint8_t value);
    // Which register switched the LEDs last.
    enum class LightingSource {
        None,
        Gpio,
        Indirect,
        StateByte,
        EnableBytes,
        Bridge070C,
        Bridge050C,
        Microcontroller
    };
    void noteLightingWrite(const ControlRequest& request, std::span<const std::uint8_t> data,
                           std::optional<std::uint16_t> indirectBefore,
                           std::size_t picWritesBefore);
    std::optional<int> injectedFailure(const ControlRequest& request);

    struct Failure {
        RequestMatcher matcher;
        int status;
        int remaining;
    };

    Transcript transcript_;
    TranscriptPauser pauser_{transcript_};
    std::map<std::uint16_t, std::uint8_t> gpio_;
    std::map<std::uint16_t, std::uint8_t> indirect_;
    std::optional<std::uint16_t> indirectSelected_;
    std::array<std::uint8_t, 256> pic_{};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> picWrites_;
    std::vector<LensMessage> lensMessages_;
    std::map<std::uint16_t, std::uint8_t> sensor_;
    std::map<std::uint16_t, std::array<std::uint8_t, 2>> bridge_;
    std::map<std::uint16_t, std::array<std::uint8_t, 2>> imageProcessor_;
    std::map<std::array<std::uint8_t, 4>, std::uint8_t> luma_;
    std::optional<std::uint8_t> isoLimit_;
    std::array<std::uint8_t, 26> probe_{};
    std::map<std::pair<std::uint8_t, std::uint16_t>, std::vector<std::uint8_t>> lastSet_;
    bool buttonPressed_ = false;
    LightingSource lightingSource_ = LightingSource::None;
    std::atomic<std::uint64_t> publishedIllumination_{0};
    std::uint8_t buttonLatch_ = 0;

    // Registers selected by the first half of a read, per message format.
    std::optional<std::uint8_t> selectedA_, selectedB_, selectedCD_, selectedE_;
    bool readArmedCD_ = false;
    std::optional<std::uint16_t> selectedSensor_, selectedBridge_, selectedImageProcessor_;

    std::vector<Failure> failures_;
};

} // namespace kelvarion::sim
