#pragma once

// The colour chain's vector code, written once over the operations of a vector unit V (see
// color_filter_chain_avx2.cpp and color_filter_chain_avx512.cpp). Include it only after the
// includes of a file whose code is compiled for that unit, and call nothing here that another
// file compiles too: a copy made for the wider unit could be the one the linker keeps for every
// caller.

#include "capture/color_filter_chain_kernels.h"

#include <immintrin.h>

namespace kelvarion::colorkernels {

namespace {

// The colour matrix in single precision over the portable code's integers scaled by 2^-8, so
// the gamma index is the same floor as the portable code's wherever it matters (small sums are
// exact); gamma computed from the index; the hue rotation; the bytes rounded and clamped.
template <class V>
struct VectorChain {
    using F = typename V::F;
    using I = typename V::I;

    F red[3], green[3], blue[3], bias[3];
    typename V::Octave octave;
    F power[4];
    F hue[9];
    bool hueIsIdentity;

    explicit VectorChain(const VectorStages& s)
        : octave(s.octave)
        , hueIsIdentity(s.hueIsIdentity) {
        constexpr float scale = 1.0f / (1 << kAffineShift);
        for (int c = 0; c < 3; ++c) {
            const std::int32_t* a = s.affine + c * 3;
            red[c] = V::set(float(a[0]) * scale);
            green[c] = V::set(float(a[1]) * scale);
            blue[c] = V::set(float(a[2]) * scale);
            bias[c] = V::set(float(s.bias[c]) * scale);
        }
        for (int k = 0; k < 4; ++k)
            power[k] = V::set(s.power[k]);
        for (int k = 0; k < 9; ++k)
            hue[k] = V::set(s.hue[k]);
    }

    F gammaIndex(int c, F r, F g, F b) const {
        const F sum = V::fmadd(r, red[c], V::fmadd(g, green[c], V::fmadd(b, blue[c], bias[c])));
        return V::min(V::floor(sum), V::set(float(kGammaIndexMax)));
    }

    // (i / kGammaIndexMax)^p × 255 for the gamma indices i, as octave(e) × m^p with i = 2^e × m.
    // An index below 1 (0, or a negative sum) is raised to 0.5, whose exponent picks the octave
    // entry 0: black stays black.
    F gammaOf(F index) const {
        const F x = V::max(index, V::set(0.5f));
        const F m = V::mantissa(x);
        F p = V::fmadd(power[3], m, power[2]);
        p = V::fmadd(p, m, power[1]);
        p = V::fmadd(p, m, power[0]);
        return V::mul(p, octave.of(V::template shiftRight<23>(V::bitsOf(x))));
    }

    // Byte n of each word, as a number.
    static F byteOfWords(I p, char n) {
        constexpr char z = -1; // a shuffle index with its top bit set gives 0
        return V::toFloat(
            V::shuffleInLanes(p, _mm_setr_epi8(n, z, z, z, char(n + 4), z, z, z, char(n + 8), z, z,
                                               z, char(n + 12), z, z, z)));
    }

    // Rounded to the nearest byte and clamped by the saturating packs; alpha from the pixels.
    // The packs work on 128-bit lanes: after them each lane holds B0-3 G0-3 R0-3 A0-3 of its
    // four pixels.
    static I pack(F r, F g, F b, I pixels) {
        const I blueGreen = V::packWords(V::toInt(b), V::toInt(g));
        const I redAlpha = V::packWords(V::toInt(r), V::template shiftRight<24>(pixels));
        return V::shuffleInLanes(
            V::packHalves(blueGreen, redAlpha),
            _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    }

    I pixels(I p) const {
        const F r = byteOfWords(p, 2);
        const F g = byteOfWords(p, 1);
        const F b = byteOfWords(p, 0);
        const F g0 = gammaOf(gammaIndex(0, r, g, b));
        const F g1 = gammaOf(gammaIndex(1, r, g, b));
        const F g2 = gammaOf(gammaIndex(2, r, g, b));
        if (hueIsIdentity)
            return pack(g0, g1, g2, p);
        return pack(V::fmadd(hue[0], g0, V::fmadd(hue[1], g1, V::mul(hue[2], g2))),
                    V::fmadd(hue[3], g0, V::fmadd(hue[4], g1, V::mul(hue[5], g2))),
                    V::fmadd(hue[6], g0, V::fmadd(hue[7], g1, V::mul(hue[8], g2))), p);
    }

    // Every pixel: whole vectors in place, the last few through a vector of their own.
    void apply(std::uint32_t* pixels, std::ptrdiff_t count) const {
        std::ptrdiff_t i = 0;
        for (; i + V::kLanes <= count; i += V::kLanes)
            V::store(pixels + i, this->pixels(V::load(pixels + i)));
        if (i == count)
            return;
        std::uint32_t tail[V::kLanes] = {};
        const auto bytes = static_cast<std::size_t>(count - i) * sizeof(std::uint32_t);
        __builtin_memcpy(tail, pixels + i, bytes);
        V::store(tail, this->pixels(V::load(tail)));
        __builtin_memcpy(pixels + i, tail, bytes);
    }
};

} // namespace

} // namespace kelvarion::colorkernels
