// The colour chain's AVX2 kernels. The release build targets no particular processor, so these
// functions carry their own target and are only called where the processor has AVX2. Nothing
// here may call an inline function of another header: a copy compiled for AVX2 could be the one
// the linker keeps for every caller.
#include "capture/color_filter_chain_kernels.h"

#include <algorithm>
#include <immintrin.h>

namespace kelvarion::colorkernels {

bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

namespace {

#define KELVARION_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Two 16-bit coefficients in each 32-bit lane: low half first.
KELVARION_AVX2 __m256i pairOf(std::int32_t low, std::int32_t high) {
    return _mm256_set1_epi32(static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xffffu) |
                                                       (static_cast<std::uint32_t>(high) << 16)));
}

// The colour-matrix coefficients of one output channel.
struct AffineRow {
    __m256i blueRed;    // (blue, red) pairs for the multiply-add
    __m256i greenAlpha; // (green, 0)
    __m256i red, green, blue;
    __m256i bias;
};

KELVARION_AVX2 AffineRow affineRow(const GeneralStages& s, int out) {
    const std::int32_t* a = s.affine.data() + out * 3;
    return {pairOf(a[2], a[0]),      pairOf(a[1], 0),
            _mm256_set1_epi32(a[0]), _mm256_set1_epi32(a[1]),
            _mm256_set1_epi32(a[2]), _mm256_set1_epi32(s.bias[static_cast<std::size_t>(out)])};
}

// Eight pixels split for the colour matrix: (blue, red) and (green, alpha) 16-bit pairs for the
// multiply-adds, or the three channels as 32-bit lanes.
struct Split {
    __m256i blueRed, greenAlpha, r, g, b;
};

template <bool Narrow>
KELVARION_AVX2 Split split(__m256i p) {
    const __m256i pairMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    Split out{};
    if constexpr (Narrow) {
        out.blueRed = _mm256_and_si256(p, pairMask);
        out.greenAlpha = _mm256_and_si256(_mm256_srli_epi32(p, 8), pairMask);
    } else {
        out.r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask);
        out.g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask);
        out.b = _mm256_and_si256(p, byteMask);
    }
    return out;
}

// The colour-matrix sum shifted down to the gamma index, before the clamp: the same integers as
// the portable code. Narrow: every coefficient fits 16 bits, so each multiply-add takes two
// channels at once.
template <bool Narrow>
KELVARION_AVX2 __m256i affineSum(const AffineRow& row, const Split& x) {
    __m256i sum;
    if constexpr (Narrow)
        sum = _mm256_add_epi32(_mm256_madd_epi16(x.blueRed, row.blueRed),
                               _mm256_madd_epi16(x.greenAlpha, row.greenAlpha));
    else
        sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(x.r, row.red), _mm256_mullo_epi32(x.g, row.green)),
            _mm256_mullo_epi32(x.b, row.blue));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, row.bias), kAffineShift);
}

// The gamma lookups one by one: gathers are slower than plain loads on many processors.
__attribute__((noinline)) void lookUp(const std::uint16_t* __restrict table,
                                      std::uint16_t* __restrict values, int count) {
    for (int i = 0; i < count; ++i)
        values[i] = table[values[i]];
}

// Sixteen pixels go as two groups of eight, a and b. Their 16-bit values are packed in the order
// the packs give, a0-3 b0-3 a4-7 b4-7, which the unpacks turn back into a and b.
constexpr int kRun = 64;

template <bool Narrow>
__attribute__((target("avx2"))) std::ptrdiff_t
general(const GeneralStages& s, std::uint32_t* pixels, std::ptrdiff_t count) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<std::int32_t>(0xff000000u));
    const __m256i indexMax = _mm256_set1_epi16(kGammaIndexMax);
    const __m256i byteMax = _mm256_set1_epi16(255);
    const __m256i hueRound = _mm256_set1_epi32(1 << (kHueShift - 1));
    const __m256i zero = _mm256_setzero_si256();
    const AffineRow rows[3] = {affineRow(s, 0), affineRow(s, 1), affineRow(s, 2)};
    __m256i hue01[3], hue2[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t* h = s.hue.data() + c * 3;
        hue01[c] = pairOf(h[0], h[1]);
        hue2[c] = pairOf(h[2], 0);
    }
    // Gamma indices of a run, then its gamma values, channel after channel.
    alignas(32) std::uint16_t values[3][kRun];

    std::ptrdiff_t done = 0;
    while (count - done >= 16) {
        std::uint32_t* px = pixels + done;
        const int n = static_cast<int>(std::min<std::ptrdiff_t>(kRun, (count - done) & ~15));
        for (int i = 0; i < n; i += 16) {
            const Split a =
                split<Narrow>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i)));
            const Split b =
                split<Narrow>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i + 8)));
            for (int c = 0; c < 3; ++c) {
                // The pack clamps below 0 (and above 65535), the minimum above the table.
                const __m256i index =
                    _mm256_min_epu16(_mm256_packus_epi32(affineSum<Narrow>(rows[c], a),
                                                         affineSum<Narrow>(rows[c], b)),
                                     indexMax);
                _mm256_store_si256(reinterpret_cast<__m256i*>(&values[c][i]), index);
            }
        }
        for (int c = 0; c < 3; ++c)
            lookUp(s.gamma, values[c], n);
        for (int i = 0; i < n; i += 16) {
            auto* at = reinterpret_cast<__m256i*>(px + i);
            const __m256i pa = _mm256_loadu_si256(at);
            const __m256i pb = _mm256_loadu_si256(at + 1);
            __m256i o[3];
            for (int c = 0; c < 3; ++c)
                o[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&values[c][i]));
            if (!s.hueIsIdentity) {
                // Gamma values are at most kGammaOne and the hue coefficients below 2^14, so
                // the rotation is two multiply-adds per channel.
                const __m256i a01 = _mm256_unpacklo_epi16(o[0], o[1]);
                const __m256i b01 = _mm256_unpackhi_epi16(o[0], o[1]);
                const __m256i a2 = _mm256_unpacklo_epi16(o[2], zero);
                const __m256i b2 = _mm256_unpackhi_epi16(o[2], zero);
                for (int c = 0; c < 3; ++c) {
                    const __m256i sa = _mm256_srai_epi32(
                        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(a01, hue01[c]),
                                                          _mm256_madd_epi16(a2, hue2[c])),
                                         hueRound),
                        kHueShift);
                    const __m256i sb = _mm256_srai_epi32(
                        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(b01, hue01[c]),
                                                          _mm256_madd_epi16(b2, hue2[c])),
                                         hueRound),
                        kHueShift);
                    o[c] = _mm256_min_epu16(_mm256_packus_epi32(sa, sb), byteMax);
                }
            }
            // Blue and green in one 16-bit half, red in the other.
            const __m256i blueGreen = _mm256_or_si256(o[2], _mm256_slli_epi16(o[1], 8));
            _mm256_storeu_si256(at, _mm256_or_si256(_mm256_unpacklo_epi16(blueGreen, o[0]),
                                                    _mm256_and_si256(pa, alphaMask)));
            _mm256_storeu_si256(at + 1, _mm256_or_si256(_mm256_unpackhi_epi16(blueGreen, o[0]),
                                                        _mm256_and_si256(pb, alphaMask)));
        }
        done += n;
    }
    return done;
}

} // namespace

std::ptrdiff_t applyGeneralAvx2(const GeneralStages& stages, std::uint32_t* pixels,
                                std::ptrdiff_t count) {
    bool narrow = true;
    for (std::int32_t a : stages.affine)
        narrow = narrow && a >= -32768 && a <= 32767;
    return narrow ? general<true>(stages, pixels, count) : general<false>(stages, pixels, count);
}

__attribute__((target("avx2"))) std::ptrdiff_t
applyChannelsAvx2(const ChannelStages& s, std::uint32_t* pixels, std::ptrdiff_t count) {
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<std::int32_t>(0xff000000u));
    const auto* red = reinterpret_cast<const int*>(s.red);
    const auto* green = reinterpret_cast<const int*>(s.green);
    const auto* blue = reinterpret_cast<const int*>(s.blue);
    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i r =
            _mm256_i32gather_epi32(red, _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask), 4);
        const __m256i g =
            _mm256_i32gather_epi32(green, _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask), 4);
        const __m256i b = _mm256_i32gather_epi32(blue, _mm256_and_si256(p, byteMask), 4);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(p, alphaMask), r),
                                                _mm256_or_si256(g, b)));
    }
    return i;
}

} // namespace kelvarion::colorkernels
