/*
 * Draws a numbered test picture and returns it as packed YUYV or as a JPEG. The constructor paints
 * the colour bars once; each frame copies them and adds a moving square, the time code and, where
 * a camera is given, its LEDs, all on planar 4:2:2 data that the two encoders share. Drawing
 * changes no member, so two threads may draw from one pattern. An odd width or a size below one
 * leaves a pattern of size zero, and both encoders return an empty result for it.
 */
#include "sim/synthetic_video.h"

#include "sim/led_indicator.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace kelvarion::sim {

namespace {

struct Yuv {
    std::uint8_t y, u, v;
};

// 75 % colour bars in BT.601 studio range: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Yuv, 8> kBars{{{180, 128, 128},
                                    {162, 44, 142},
                                    {131, 156, 44},
                                    {112, 72, 58},
                                    {84, 184, 198},
                                    {65, 100, 212},
                                    {35, 212, 114},
                                    {16, 128, 128}}};
constexpr Yuv kWhite{235, 128, 128};
constexpr Yuv kBlack{16, 128, 128};

// 5 x 7 glyphs of the digits and the colon, one row a byte, bit 4 the leftmost column.
constexpr std::array<std::array<std::uint8_t, 7>, 11> kGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
}};
constexpr int kGlyphColumns = 6; // five and a space
constexpr int kGlyphRows = 7;
constexpr int kTimeCodeLength = 11;

// Two neighbouring pixels share one U and one V, so the width must be even.
bool validSize(int width, int height) {
    return width > 0 && height > 0 && width % 2 == 0;
}

} // namespace

SyntheticPattern::SyntheticPattern(int width, int height,
                                   std::shared_ptr<const SimulatedCamera> leds)
    : width_(validSize(width, height) ? width : 0)
    , height_(validSize(width, height) ? height : 0)
    , leds_(std::move(leds)) {
    // At 640 x 480 the margin is 10 and the scale the smaller of 480 / 80 = 6 and 620 / 68 = 9, so
    // 6. The margin must match timeCodeBox().
    const int margin = std::max(2, width_ / 64);
    glyphScale_ = std::max(
        1, std::min(height_ / 80, (width_ - 2 * margin) / (kTimeCodeLength * kGlyphColumns + 2)));
    const std::size_t lumaSize = std::size_t(width_) * std::size_t(height_);
    background_.y.resize(lumaSize);
    background_.u.resize(lumaSize / 2);
    background_.v.resize(lumaSize / 2);
    for (int row = 0; row < height_; ++row)
        for (int column = 0; column < width_; ++column) {
            // At width 640 the bars are 80 columns wide: column 79 gives 632 / 640 = 0, column 80
            // gives 1 and column 639 gives 7.
            const Yuv bar = kBars[std::size_t(column) * kBars.size() / std::size_t(width_)];
            const std::size_t luma = std::size_t(row) * std::size_t(width_) + std::size_t(column);
            background_.y[luma] = bar.y;
            // The even pixel of a pair sets the chroma for both; since the width is even, luma / 2
            // also holds across rows.
            if (column % 2 == 0) {
                background_.u[luma / 2] = bar.u;
                background_.v[luma / 2] = bar.v;
            }
        }
}

// Frame kTimeCodeRate * 3661 gives 01:01:01:00. Hours wrap at 100, so that field keeps its two
// digits.
std::string SyntheticPattern::timeCode(std::uint64_t frame) {
    const std::uint64_t frames = frame % kTimeCodeRate;
    const std::uint64_t seconds = frame / kTimeCodeRate;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu:%02llu",
                  static_cast<unsigned long long>((seconds / 3600) % 100),
                  static_cast<unsigned long long>((seconds / 60) % 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(frames));
    return text;
}

SyntheticPattern::Box SyntheticPattern::timeCodeBox() const {
    const int margin = std::max(2, width_ / 64);
    Box box;
    box.x = margin;
    box.y = margin;
    // Two units beyond the text leave a border: at 640 x 480 the box is 68 * 6 = 408 wide and 9 *
    // 6 = 54 high.
    box.width = std::min(width_ - margin, (kTimeCodeLength * kGlyphColumns + 2) * glyphScale_);
    box.height = std::min(height_ - margin, (kGlyphRows + 2) * glyphScale_);
    return box;
}

// Size, step and position are rounded down to even numbers, so the square covers whole chroma
// pairs. At 640 x 480 it is 80 wide, moves 4 a frame over a travel of 560, and starts again at the
// left at frame 140.
SyntheticPattern::Box SyntheticPattern::squareBox(std::uint64_t frame) const {
    Box box;
    box.width = box.height = std::max(2, height_ / 6) & ~1;
    const int travel = std::max(1, width_ - box.width);
    const int step = std::max(2, width_ / 160) & ~1;
    box.x = int((frame * std::uint64_t(step)) % std::uint64_t(travel)) & ~1;
    box.y = std::max(0, height_ - box.height - height_ / 12);
    return box;
}

SyntheticPattern::Planes SyntheticPattern::render(std::uint64_t frame) const {
    Planes planes = background_;
    auto fill = [&](const Box& box, Yuv colour) {
        for (int row = std::max(0, box.y); row < std::min(height_, box.y + box.height); ++row)
            for (int column = std::max(0, box.x); column < std::min(width_, box.x + box.width);
                 ++column) {
                const std::size_t luma =
                    std::size_t(row) * std::size_t(width_) + std::size_t(column);
                planes.y[luma] = colour.y;
                planes.u[luma / 2] = colour.u;
                planes.v[luma / 2] = colour.v;
            }
    };
    fill(squareBox(frame), kWhite);

    const Box text = timeCodeBox();
    fill(text, kBlack);
    const std::string code = timeCode(frame);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const std::size_t glyph = code[i] == ':' ? 10 : std::size_t(code[i] - '0');
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < 5; ++column) {
                // Row 1 of the digit 1 is 0x0C, or 01100, so columns 1 and 2 are drawn.
                if (!(kGlyphs[glyph][std::size_t(row)] & (0x10 >> column)))
                    continue;
                Box pixel;
                pixel.x = text.x + (1 + int(i) * kGlyphColumns + column) * glyphScale_;
                pixel.y = text.y + (1 + row) * glyphScale_;
                pixel.width = pixel.height = glyphScale_;
                // The scale is at least 1, so in a small picture the text can be wider than its
                // box and is cut here; a negative size draws nothing.
                pixel.width = std::min(pixel.width, text.x + text.width - pixel.x);
                pixel.height = std::min(pixel.height, text.y + text.height - pixel.y);
                // Black and white share the chroma 128, so a glyph pixel at an odd column leaves
                // no coloured edge.
                fill(pixel, kWhite);
            }
    }
    // Reads the LED state at drawing time, so one frame number can give different pictures.
    if (leds_ && width_ > 0)
        LedIndicator::draw(leds_->ledIlluminationFromAnyThread(), width_, height_, planes.y.data(),
                           planes.u.data(), planes.v.data());
    return planes;
}

std::vector<std::uint8_t> SyntheticPattern::yuyv(std::uint64_t frame) const {
    if (width_ == 0)
        return {};
    const Planes planes = render(frame);
    std::vector<std::uint8_t> out(planes.y.size() * 2);
    // Each pair becomes four bytes, Y U Y V, so 640 x 480 takes 614400 bytes.
    for (std::size_t pair = 0; pair < planes.u.size(); ++pair) {
        out[4 * pair] = planes.y[2 * pair];
        out[4 * pair + 1] = planes.u[pair];
        out[4 * pair + 2] = planes.y[2 * pair + 1];
        out[4 * pair + 3] = planes.v[pair];
    }
    return out;
}

std::vector<std::uint8_t> SyntheticPattern::jpeg(std::uint64_t frame, int quality) const {
    if (width_ == 0)
        return {};
    Planes planes = render(frame);
    // The pattern is studio-range YUV, as cameras send it; a JPEG holds full-range YCbCr.
    static const auto ranges = [] {
        std::array<std::array<std::uint8_t, 256>, 2> tables{};
        for (int i = 0; i < 256; ++i) {
            // Luma 16 becomes 0 and 235 becomes 255; the clamp holds values outside that range,
            // and the added 0.5 rounds.
            tables[0][std::size_t(i)] =
                std::uint8_t(std::clamp((i - 16) * 255.0 / 219.0 + 0.5, 0.0, 255.0));
            // Chroma stays centred on 128: 16 becomes 1 and 240 becomes 255.
            tables[1][std::size_t(i)] =
                std::uint8_t(std::clamp((i - 128) * 255.0 / 224.0 + 128.5, 0.0, 255.0));
        }
        return tables;
    }();
    for (std::uint8_t& value : planes.y)
        value = ranges[0][value];
    for (auto* plane : {&planes.u, &planes.v})
        for (std::uint8_t& value : *plane)
            value = ranges[1][value];
    tjhandle compressor = tjInitCompress();
    if (!compressor)
        return {};
    const unsigned char* sources[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
    const int strides[3] = {width_, width_ / 2, width_ / 2};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // buffer starts as null, so TurboJPEG allocates it; it is freed with tjFree() on failure too,
    // after the bytes are copied out.
    const int result = tjCompressFromYUVPlanes(compressor, sources, width_, strides, height_,
                                               TJSAMP_422, &buffer, &size, quality, 0);
    std::vector<std::uint8_t> out;
    if (result == 0 && buffer)
        out.assign(buffer, buffer + size);
    if (buffer)
        tjFree(buffer);
    tjDestroy(compressor);
    return out;
}

// Builds the whole background for one frame; for a sequence, keep one SyntheticPattern instead.
std::vector<std::uint8_t> syntheticFrameYuyv(std::uint64_t frame, int width, int height) {
    return SyntheticPattern(width, height).yuyv(frame);
}

std::vector<std::uint8_t> syntheticFrameJpeg(std::uint64_t frame, int width, int height,
                                             int quality) {
    return SyntheticPattern(width, height).jpeg(frame, quality);
}

} // namespace kelvarion::sim
