#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvarion::colorkernels {

// The gamma table's index range over [0, 1]; the affine sums carry kAffineShift more bits. The
// gamma values feeding the hue rotation run to kGammaOne; the hue sums carry kHueShift bits.
constexpr int kGammaIndexMax = 16383;
constexpr int kAffineShift = 8;
constexpr std::int32_t kGammaOne = 32767;
constexpr int kHueShift = 20;

// The colour chain as its vector code takes it, in single precision. The colour matrix is the
// portable code's integers, down to the same gamma index i; gamma is computed rather than looked
// up: with i = 2^e × m (m in [1, 2)), (i / kGammaIndexMax)^p × 255 = octave[e] × m^p, and m^p is
// a cubic. ColorFilterChain fills these in for the gamma powers the cubic follows closely
// (kMinPower to kMaxPower, the colour sheet's range). Plain arrays: the vector code, compiled
// for its own unit, calls no library function.
struct VectorStages {
    std::int32_t affine[9]{}; // out channel × 3 + in channel (red, green, blue)
    std::int32_t bias[3]{};   // rounding included
    // Indexed by the low four bits of the single-precision exponent of i (i = 1 has 127); entry
    // 14 (exponent 126, i below 1) is 0.
    float octave[16]{};
    // m^p as c0 + c1 m + c2 m^2 + c3 m^3.
    float power[4]{};
    float hue[9]{};
    bool hueIsIdentity = true;
};

constexpr double kMinPower = 0.1;
constexpr double kMaxPower = 3.0;

// Which vector units this processor runs: AVX2 with FMA, AVX-512 (F and BW) besides, and
// AVX-512 VBMI besides those.
bool haveAvx2();
bool haveAvx512();
bool haveAvx512Vbmi();

// Adjust every pixel (0xAARRGGBB words) in place, 8 or 16 at a time; each byte is within one
// step of the portable code's, and the two give the same bytes.
void applyAvx2(const VectorStages& stages, std::uint32_t* pixels, std::ptrdiff_t count);
void applyAvx512(const VectorStages& stages, std::uint32_t* pixels, std::ptrdiff_t count);
// Looks each pixel's red, green and blue byte up in its channel's 256-entry table (red, green,
// blue), 16 pixels at a time; alpha is kept. The same bytes as the portable lookups.
void applyTablesAvx512(const std::uint8_t* const tables[3], std::uint32_t* pixels,
                       std::ptrdiff_t count);

} // namespace kelvarion::colorkernels
