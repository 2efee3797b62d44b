// The colour chain's AVX2 code. The release build targets no particular processor, so these
// functions carry their own target and run only where the processor has AVX2 and FMA. Nothing
// here may call an inline function of another header: a copy compiled for AVX2 could be the one
// the linker keeps for every caller.
#include "capture/color_filter_chain_kernels.h"

#include <immintrin.h>

namespace kelvarion::colorkernels {

bool haveVectorUnit() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return have;
}

namespace {

#define KELVARION_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// The colour matrix in single precision over the portable code's integers scaled by 2^-8, so
// the gamma index is the same floor as the portable code's wherever it matters (small sums are
// exact).
struct Affine {
    __m256 red[3], green[3], blue[3], bias[3];
};

KELVARION_AVX2 __m256 gammaIndex(const Affine& a, int c, __m256 r, __m256 g, __m256 b) {
    const __m256 sum = _mm256_fmadd_ps(
        r, a.red[c], _mm256_fmadd_ps(g, a.green[c], _mm256_fmadd_ps(b, a.blue[c], a.bias[c])));
    return _mm256_min_ps(_mm256_floor_ps(sum), _mm256_set1_ps(float(kGammaIndexMax)));
}

struct Gamma {
    __m256 octaveLow, octaveHigh;
    __m256 c[4];
};

// (i / kGammaIndexMax)^p × 255 for the gamma indices i. An index below 1 (0, or a negative sum)
// is raised to 0.5, whose exponent picks the octave entry 0: black stays black.
KELVARION_AVX2 __m256 gammaOf(const Gamma& g, __m256 index) {
    const __m256i bits = _mm256_castps_si256(_mm256_max_ps(index, _mm256_set1_ps(0.5f)));
    const __m256i exponent = _mm256_srli_epi32(bits, 23);
    // The permutes take the exponent's low three bits, the blend its fourth.
    const __m256 octave = _mm256_blendv_ps(_mm256_permutevar8x32_ps(g.octaveLow, exponent),
                                           _mm256_permutevar8x32_ps(g.octaveHigh, exponent),
                                           _mm256_castsi256_ps(_mm256_slli_epi32(exponent, 28)));
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi32(0x007fffff)), _mm256_set1_epi32(0x3f800000)));
    const __m256 t = _mm256_sub_ps(m, _mm256_set1_ps(1.5f));
    __m256 power = g.c[3];
    for (int k = 2; k >= 0; --k)
        power = _mm256_fmadd_ps(power, t, g.c[k]);
    return _mm256_mul_ps(power, octave);
}

} // namespace

__attribute__((target("avx2,fma"))) std::ptrdiff_t
applyAvx2(const VectorStages& s, std::uint32_t* pixels, std::ptrdiff_t count) {
    Affine affine;
    for (int c = 0; c < 3; ++c) {
        const std::int32_t* a = s.affine.data() + c * 3;
        constexpr float scale = 1.0f / (1 << kAffineShift);
        affine.red[c] = _mm256_set1_ps(float(a[0]) * scale);
        affine.green[c] = _mm256_set1_ps(float(a[1]) * scale);
        affine.blue[c] = _mm256_set1_ps(float(a[2]) * scale);
        affine.bias[c] = _mm256_set1_ps(float(s.bias[static_cast<std::size_t>(c)]) * scale);
    }
    Gamma gamma;
    gamma.octaveLow = _mm256_loadu_ps(s.octave.data());
    gamma.octaveHigh = _mm256_loadu_ps(s.octave.data() + 8);
    for (int k = 0; k < 4; ++k)
        gamma.c[k] = _mm256_set1_ps(s.power[static_cast<std::size_t>(k)]);
    __m256 hue[9];
    for (int k = 0; k < 9; ++k)
        hue[k] = _mm256_set1_ps(s.hue[static_cast<std::size_t>(k)]);
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    // After the packs each 128-bit half holds B0-3 G0-3 R0-3 A0-3 of its four pixels.
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);

    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byteMask));
        const __m256 g0 = gammaOf(gamma, gammaIndex(affine, 0, r, g, b));
        const __m256 g1 = gammaOf(gamma, gammaIndex(affine, 1, r, g, b));
        const __m256 g2 = gammaOf(gamma, gammaIndex(affine, 2, r, g, b));
        __m256 outR = g0, outG = g1, outB = g2;
        if (!s.hueIsIdentity) {
            outR =
                _mm256_fmadd_ps(hue[0], g0, _mm256_fmadd_ps(hue[1], g1, _mm256_mul_ps(hue[2], g2)));
            outG =
                _mm256_fmadd_ps(hue[3], g0, _mm256_fmadd_ps(hue[4], g1, _mm256_mul_ps(hue[5], g2)));
            outB =
                _mm256_fmadd_ps(hue[6], g0, _mm256_fmadd_ps(hue[7], g1, _mm256_mul_ps(hue[8], g2)));
        }
        // Rounded to the nearest byte and clamped by the saturating packs.
        const __m256i blueGreen =
            _mm256_packus_epi32(_mm256_cvtps_epi32(outB), _mm256_cvtps_epi32(outG));
        const __m256i redAlpha =
            _mm256_packus_epi32(_mm256_cvtps_epi32(outR), _mm256_srli_epi32(p, 24));
        _mm256_storeu_si256(
            at, _mm256_shuffle_epi8(_mm256_packus_epi16(blueGreen, redAlpha), interleave));
    }
    return i;
}

} // namespace kelvarion::colorkernels
