#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvarion::colorkernels {

// The gamma table's index range over [0, 1]; the affine sums carry kAffineShift more bits. The
// gamma values feeding the hue rotation run to kGammaOne; the hue sums carry kHueShift bits.
constexpr int kGammaIndexMax = 16383;
constexpr int kAffineShift = 8;
constexpr std::int32_t kGammaOne = 32767;
constexpr int kHueShift = 20;

// The colour chain's integer stages as its vector code takes them; ColorFilterChain fills them in
// from its settings (color_filter_chain.cpp computes the fixed-point values).
struct GeneralStages {
    std::array<std::int32_t, 9> affine{}; // out channel × 3 + in channel (red, green, blue)
    std::array<std::int32_t, 3> bias{};   // rounding included
    const std::uint16_t* gamma = nullptr; // kGammaIndexMax + 2 entries (the last one padding)
    std::array<std::int32_t, 9> hue{};
    bool hueIsIdentity = true;
};

// Per-channel tables with each output byte already at its place in the pixel.
struct ChannelStages {
    const std::uint32_t* red = nullptr;
    const std::uint32_t* green = nullptr;
    const std::uint32_t* blue = nullptr;
};

// True when this processor runs the AVX2 kernels.
bool haveAvx2();

// The kernels adjust whole groups of 16 pixels (0xAARRGGBB words) and return how many they did;
// the caller adjusts the rest. Their results equal the portable code's bit for bit.
std::ptrdiff_t applyGeneralAvx2(const GeneralStages& stages, std::uint32_t* pixels,
                                std::ptrdiff_t count);
std::ptrdiff_t applyChannelsAvx2(const ChannelStages& stages, std::uint32_t* pixels,
                                 std::ptrdiff_t count);

} // namespace kelvarion::colorkernels
