#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvarion::sim {

class SimulatedCamera;

// The simulated camera's picture: colour bars, a square that moves with every frame and the time
// code "HH:MM:SS:FF" of the frame at 30 frames a second, drawn large at the top left, and, when
// given a camera, that camera's LED state at the top right (LedIndicator). Plain C++
// and TurboJPEG (no Qt), so the USB camera emulator streams the same frames. Frame sizes must be
// even in width. Thread: any (a pattern is immutable once made).
class SyntheticPattern {
public:
    // With leds, every frame shows that camera's LED state as it is when the frame is made.
    SyntheticPattern(int width, int height, std::shared_ptr<const SimulatedCamera> leds = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }

    // Frame N as packed YUYV, width x height x 2 bytes.
    std::vector<std::uint8_t> yuyv(std::uint64_t frame) const;
    // Frame N as a baseline 4:2:2 JPEG.
    std::vector<std::uint8_t> jpeg(std::uint64_t frame, int quality = 85) const;

    static constexpr int kTimeCodeRate = 30;
    // "HH:MM:SS:FF" of frame N at kTimeCodeRate.
    static std::string timeCode(std::uint64_t frame);

    // Where the time code and the moving square of frame N lie (pixels, top-left origin).
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Box timeCodeBox() const;
    Box squareBox(std::uint64_t frame) const;

private:
    // Planar 4:2:2: luma width x height, each chroma plane width / 2 x height.
    struct Planes {
        std::vector<std::uint8_t> y, u, v;
    };
    Planes render(std::uint64_t frame) const;

    int width_;
    int height_;
    int glyphScale_;
    std::shared_ptr<const SimulatedCamera> leds_;
    Planes background_;
};

// Frame N of the pattern at width x height as YUYV bytes / as a JPEG; empty for a size the
// pattern cannot make (odd width, not positive).
std::vector<std::uint8_t> syntheticFrameYuyv(std::uint64_t frame, int width, int height);
std::vector<std::uint8_t> syntheticFrameJpeg(std::uint64_t frame, int width, int height,
                                             int quality = 85);

} // namespace kelvarion::sim
