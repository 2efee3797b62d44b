// The colour chain's AVX-512 code: the AVX2 code's arithmetic on 16 pixels at a time, with the
// processor's own exponent split and a 16-entry permute; and the chains of one table per channel
// as byte permutes (AVX-512 VBMI). Like the AVX2 code it carries its own target and runs only
// where the processor has these units.
#include "capture/color_filter_chain_kernels.h"
#include "capture/vector_target.h"

#include <immintrin.h>

namespace kelvarion::colorkernels {

bool haveAvx512() {
    static const bool have = [] {
        __builtin_cpu_init();
        return haveAvx2() && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw");
    }();
    return have;
}

bool haveAvx512Vbmi() {
    static const bool have = [] {
        __builtin_cpu_init();
        return haveAvx512() && __builtin_cpu_supports("avx512vbmi");
    }();
    return have;
}

} // namespace kelvarion::colorkernels

KELVARION_VECTOR_TARGET_BEGIN("avx2,fma,avx512f,avx512bw")

#include "capture/color_filter_chain_vector.h"

namespace kelvarion::colorkernels {

namespace {

struct Avx512 {
    using F = __m512;
    using I = __m512i;
    static constexpr int kLanes = 16;

    static F set(float v) { return _mm512_set1_ps(v); }
    static I load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint32_t* p, I v) { _mm512_storeu_si512(p, v); }
    static F fmadd(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }
    static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F min(F a, F b) { return _mm512_min_ps(a, b); }
    static F max(F a, F b) { return _mm512_max_ps(a, b); }
    static F floor(F a) {
        return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    static F toFloat(I v) { return _mm512_cvtepi32_ps(v); }
    static I bitsOf(F v) { return _mm512_castps_si512(v); }
    template <int N>
    static I shiftRight(I v) {
        return _mm512_srli_epi32(v, N);
    }
    static F mantissa(F x) { return _mm512_getmant_ps(x, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src); }

    // All sixteen entries in one register; the permute takes the index's low four bits.
    struct Octave {
        explicit Octave(const float* entries)
            : table(_mm512_loadu_ps(entries)) {}
        F of(I index) const { return _mm512_permutexvar_ps(index, table); }
        F table;
    };

    static I toInt(F v) { return _mm512_cvtps_epi32(v); }
    // Saturating packs of 32-bit words into 16-bit ones and of these into bytes, in lanes.
    static I packWords(I a, I b) { return _mm512_packus_epi32(a, b); }
    static I packHalves(I a, I b) { return _mm512_packus_epi16(a, b); }
    // The bytes of each 128-bit lane in the pattern's order.
    static I shuffleInLanes(I v, __m128i pattern) {
        return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(pattern));
    }
};

} // namespace

void applyAvx512(const VectorStages& stages, std::uint32_t* pixels, std::ptrdiff_t count) {
    VectorChain<Avx512>(stages).apply(pixels, count);
}

} // namespace kelvarion::colorkernels

KELVARION_VECTOR_TARGET_END

KELVARION_VECTOR_TARGET_BEGIN("avx2,fma,avx512f,avx512bw,avx512vbmi")

namespace kelvarion::colorkernels {

namespace {

// One table per channel, 64 bytes a register; the bytes of 16 pixels looked up at once.
struct ChannelTables {
    explicit ChannelTables(const std::uint8_t* const tables[3]) {
        for (int c = 0; c < 3; ++c)
            for (int part = 0; part < 4; ++part)
                entries[c][part] = _mm512_loadu_si512(tables[c] + 64 * part);
    }

    // Each byte is its own index. A permute of two registers takes an index's low seven bits,
    // so each table is two permutes, the low half for the bytes below 128 and the high half for
    // the others; the masks pick the bytes of the table's channel (blue, green, red from the
    // lowest byte of a word up) and keep every other byte, alpha too, as it is.
    __m512i pixels(__m512i p) const {
        const __mmask64 high = _mm512_movepi8_mask(p);
        constexpr __mmask64 kChannel[3] = {0x4444444444444444u, 0x2222222222222222u,
                                           0x1111111111111111u};
        for (int c = 0; c < 3; ++c) {
            p = _mm512_mask2_permutex2var_epi8(entries[c][0], p, kChannel[c] & ~high,
                                               entries[c][1]);
            p = _mm512_mask2_permutex2var_epi8(entries[c][2], p, kChannel[c] & high, entries[c][3]);
        }
        return p;
    }

    __m512i entries[3][4];
};

} // namespace

void applyTablesAvx512(const std::uint8_t* const tables[3], std::uint32_t* pixels,
                       std::ptrdiff_t count) {
    const ChannelTables t(tables);
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512(pixels + i, t.pixels(_mm512_loadu_si512(pixels + i)));
    if (i == count)
        return;
    const auto tail = static_cast<__mmask16>((1u << (count - i)) - 1);
    _mm512_mask_storeu_epi32(pixels + i, tail,
                             t.pixels(_mm512_maskz_loadu_epi32(tail, pixels + i)));
}

} // namespace kelvarion::colorkernels

KELVARION_VECTOR_TARGET_END
