// The colour chain's AVX2 code. The release build targets no particular processor, so this code
// carries its own target and runs only where the processor has AVX2 and FMA.
#include "capture/color_filter_chain_kernels.h"
#include "capture/vector_target.h"

#include <immintrin.h>

namespace kelvarion::colorkernels {

bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return have;
}

} // namespace kelvarion::colorkernels

KELVARION_VECTOR_TARGET_BEGIN("avx2,fma")

#include "capture/color_filter_chain_vector.h"

namespace kelvarion::colorkernels {

namespace {

struct Avx2 {
    using F = __m256;
    using I = __m256i;
    static constexpr int kLanes = 8;

    static F set(float v) { return _mm256_set1_ps(v); }
    static I load(const std::uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(std::uint32_t* p, I v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static F fmadd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F floor(F a) { return _mm256_floor_ps(a); }
    static F toFloat(I v) { return _mm256_cvtepi32_ps(v); }
    static I bitsOf(F v) { return _mm256_castps_si256(v); }
    template <int N>
    static I shiftRight(I v) {
        return _mm256_srli_epi32(v, N);
    }
    // The significand of a positive number as a number in [1, 2).
    static F mantissa(F x) {
        return _mm256_castsi256_ps(
            _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(0x007fffff)),
                            _mm256_set1_epi32(0x3f800000)));
    }

    // Sixteen entries in two registers: the permutes take the index's low three bits, the blend
    // its fourth.
    struct Octave {
        explicit Octave(const float* table)
            : low(_mm256_loadu_ps(table))
            , high(_mm256_loadu_ps(table + 8)) {}
        F of(I index) const {
            return _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, index),
                                    _mm256_permutevar8x32_ps(high, index),
                                    _mm256_castsi256_ps(_mm256_slli_epi32(index, 28)));
        }
        F low, high;
    };

    static I toInt(F v) { return _mm256_cvtps_epi32(v); }
    // Saturating packs of 32-bit words into 16-bit ones and of these into bytes, in lanes.
    static I packWords(I a, I b) { return _mm256_packus_epi32(a, b); }
    static I packHalves(I a, I b) { return _mm256_packus_epi16(a, b); }
    // The bytes of each 128-bit lane in the pattern's order.
    static I shuffleInLanes(I v, __m128i pattern) {
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(pattern));
    }
};

} // namespace

void applyAvx2(const VectorStages& stages, std::uint32_t* pixels, std::ptrdiff_t count) {
    VectorChain<Avx2>(stages).apply(pixels, count);
}

} // namespace kelvarion::colorkernels

KELVARION_VECTOR_TARGET_END
