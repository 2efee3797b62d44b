#pragma once

#include "frame_source.h"
#include "sim/synthetic_video.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace kelvarion::emu {

// The simulated camera's picture (colour bars, a moving square, the frame's time code) as the
// emulated camera's video: the same frames the in-process tests see. One pattern per frame
// size, made on first use. Thread: any.
class SyntheticFrameSource final : public FrameSource {
public:
    std::vector<std::uint8_t> frame(PixelFormat format, std::uint16_t width, std::uint16_t height,
                                    std::uint64_t n) override;

private:
    std::shared_ptr<const sim::SyntheticPattern> pattern(std::uint16_t width, std::uint16_t height);

    std::mutex mutex_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::shared_ptr<const sim::SyntheticPattern>>
        patterns_;
};

} // namespace kelvarion::emu
