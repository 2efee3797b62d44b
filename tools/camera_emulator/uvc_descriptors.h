#pragma once

#include "camera_profile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarion::emu {

// The USB descriptors of the emulated camera: one configuration with a video control
// interface (camera terminal 1, extension units 2, 3 and 4, processing unit 5, output
// terminal 6) and a video streaming interface with the profile's MJPEG and YUV formats on
// a bulk endpoint or, behind alternate setting 1, an isochronous one.
// Thread: any (immutable after construction).
class UvcDescriptors {
public:
    static constexpr std::uint8_t kControlInterface = 0;
    static constexpr std::uint8_t kStreamingInterface = 1;
    static constexpr std::uint8_t kVideoEndpoint = 0x81;
    static constexpr std::uint8_t kOutputTerminal = 6;

    explicit UvcDescriptors(const CameraProfile& profile);

    const std::vector<std::uint8_t>& device() const { return device_; }
    const std::vector<std::uint8_t>& configuration() const { return configuration_; }
    const std::vector<std::uint8_t>& deviceQualifier() const { return qualifier_; }
    // String descriptor index (0: the language list); nullopt for an unknown index.
    std::optional<std::vector<std::uint8_t>> string(std::uint8_t index) const;

private:
    std::vector<std::uint8_t> device_;
    std::vector<std::uint8_t> configuration_;
    std::vector<std::uint8_t> qualifier_;
    std::vector<std::string> strings_; // index 1 upwards
};

} // namespace kelvarion::emu
