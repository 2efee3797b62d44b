/*
 * Serves frames from one shared pattern per frame size, looked up under a lock and rendered
 * outside it.
 */
#include "synthetic_frame_source.h"

namespace kelvarion::emu {

std::shared_ptr<const sim::SyntheticPattern> SyntheticFrameSource::pattern(std::uint16_t width,
                                                                           std::uint16_t height) {
    std::lock_guard lock(mutex_);
    auto& p = patterns_[{width, height}];
    // operator[] leaves a null pointer for a new size, so the pattern is built once, under the
    // lock, and later calls share it.
    if (!p) {
        p = std::make_shared<const sim::SyntheticPattern>(width, height);
    }
    return p;
}

std::vector<std::uint8_t> SyntheticFrameSource::frame(PixelFormat format, std::uint16_t width,
                                                      std::uint16_t height, std::uint64_t n) {
    const auto p = pattern(width, height);
    return format == PixelFormat::Mjpeg ? p->jpeg(n) : p->yuyv(n);
}

} // namespace kelvarion::emu
