#pragma once

#include "camera_profile.h"

#include <cstdint>
#include <vector>

namespace kelvarion::emu {

// Produces the picture data of frame n of a stream: a complete JPEG file for MJPEG, packed
// YUYV for YUV. Thread: any; the streamer makes frames ahead on worker threads, so frame()
// may run on several threads at once.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual std::vector<std::uint8_t> frame(PixelFormat format, std::uint16_t width,
                                            std::uint16_t height, std::uint64_t n) = 0;
};

} // namespace kelvarion::emu
