#pragma once

#include "frame_source.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kelvarion::emu {

// Test pictures: a colour gradient with the frame number stamped in the top band as 16 black
// or white cells (most significant bit first), so that a receiver can tell which frame it got
// and whether frames went missing. MJPEG frames are real baseline JPEG files from TurboJPEG.
// Encoding a whole picture per frame is too slow for 30 frames per second on an emulated CPU,
// so the picture is encoded once with a restart marker after every row of blocks, and each
// frame only encodes its stamp band and splices it in front of the cached rows.
// Thread: one at a time (the emulator's streaming thread).
class TestPatternSource final : public FrameSource {
public:
    static constexpr int kStampBits = 16;

    TestPatternSource();
    ~TestPatternSource() override;
    TestPatternSource(const TestPatternSource&) = delete;
    TestPatternSource& operator=(const TestPatternSource&) = delete;

    std::vector<std::uint8_t> frame(PixelFormat format, std::uint16_t width, std::uint16_t height,
                                    std::uint64_t n) override;

    // The frame number (modulo 2^16) stamped in a picture, given its luma (0-255) at a
    // point; -1 when a cell is neither clearly dark nor clearly bright.
    static int readStamp(int width, int height, const std::function<int(int x, int y)>& luma);

private:
    struct Cached {
        std::vector<std::uint8_t> header; // SOI up to the end of the SOS segment
        std::vector<std::uint8_t> rows;   // the rows below the band, from their restart marker
        bool spliceable = false;
        std::vector<std::uint8_t> yuyv; // the whole picture, for YUYV frames
    };

    const Cached& cached(std::uint16_t width, std::uint16_t height);
    std::vector<std::uint8_t> rgb(std::uint16_t width, int rows, std::uint16_t height,
                                  std::uint16_t stamp) const;
    std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& rgb, std::uint16_t width,
                                     int rows);
    std::vector<std::uint8_t> yuyv(const std::vector<std::uint8_t>& rgb) const;

    void* jpeg_ = nullptr; // tjhandle
    std::map<std::pair<std::uint16_t, std::uint16_t>, Cached> cache_;
};

} // namespace kelvarion::emu
