/*
 * Runs 32-bit pixels through colour controls, a colour matrix, gamma and a hue rotation. The
 * constructor folds the first two into one affine step and picks a kind: Identity leaves pixels
 * alone, PerChannel uses a byte table per channel, and General does affine, gamma and hue in turn.
 * apply() passes pixels to applyToPixels(), which chooses a vector kernel or falls back to
 * applyPortable(). referencePixel() computes the same steps for one pixel directly in double
 * precision, without folding or tables.
 */
#include "capture/color_filter_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kelvarion {

namespace {

using colorkernels::kAffineShift;
using colorkernels::kGammaIndexMax;
using colorkernels::kGammaOne;
using colorkernels::kHueShift;

// The weights sum to 1, so a grey keeps its value at any saturation.
constexpr std::array<double, 3> kLuma{0.2125, 0.7154, 0.0721};

using Matrix3 = std::array<std::array<double, 3>, 3>;

// NaN and infinities from odd settings become the nearest end of [0, 1].
double clampUnit(double v) {
    // Written as a negated test because every ordered comparison with NaN is false: NaN lands here
    // and becomes 0.
    if (!(v > 0.0))
        return 0.0;
    return v < 1.0 ? v : 1.0;
}

int toByte(double unit) {
    // Rounds halves up: 0.5 gives floor(127.5 + 0.5) = 128.
    return static_cast<int>(std::floor(clampUnit(unit) * 255.0 + 0.5));
}

// The base is clamped first because pow() of a negative base and a fractional power is NaN; the
// result is clamped because a negative power can exceed 1.
double gammaOf(double v, double power) {
    return clampUnit(std::pow(clampUnit(v), power));
}

// Rotation about the grey axis, with the angle in radians. Each row sums to c + 3 × third = 1, so
// greys stay as they are.
Matrix3 hueMatrix(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double third = (1.0 - c) / 3.0;
    const double k = s / std::sqrt(3.0);
    // cos θ I + (1 - cos θ) u uᵀ + sin θ [u]x, with u = (1, 1, 1) / √3.
    return {{{c + third, third - k, third + k},
             {third + k, c + third, third - k},
             {third - k, third + k, c + third}}};
}

bool isIdentityMatrix(const Matrix3& m) {
    // The tolerance lets a full turn count as no rotation, although its computed sine is not
    // exactly 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::abs(m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-9)
                return false;
    return true;
}

// Colour controls and colour matrix folded into out = a × in + t.
struct Affine {
    Matrix3 a{};
    std::array<double, 3> t{};
};

// The two steps can be merged because nothing is clamped between them; the chain's first clamp
// comes after the colour matrix. With contrast 2 and brightness 0, controlsBias is 0.5 - 1 = -0.5,
// so mid-grey stays put: 2 × 0.5 - 0.5 = 0.5.
Affine foldAffine(const ColorSettings& s) {
    const double sat = s.saturation;
    const double k = s.contrast;
    Matrix3 controls{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            controls[i][j] = k * ((i == j ? sat : 0.0) + (1.0 - sat) * kLuma[j]);
    const double controlsBias = k * s.brightness + 0.5 - 0.5 * k;

    const std::array<const ColorSettings::Vector4*, 3> rows{&s.redGainVector, &s.greenGainVector,
                                                            &s.blueGainVector};
    Affine out;
    for (int i = 0; i < 3; ++i) {
        const auto& row = *rows[i];
        double bias = row[3] + s.biasVector[i];
        for (int j = 0; j < 3; ++j) {
            // The bias of the colour controls passes through the colour matrix as well, so it is
            // weighted by the row's gains.
            bias += row[j] * controlsBias;
            double sum = 0.0;
            for (int m = 0; m < 3; ++m)
                sum += row[m] * controls[m][j];
            out.a[i][j] = sum;
        }
        out.t[i] = bias;
    }
    return out;
}

// m^power on [1, 2] through its values at the four Chebyshev points, as the coefficients of
// m^0 .. m^3: within about 2e-4 of m^power over the powers the vector code takes. Solved in
// t = m - 1.5, where the system is well conditioned, then expanded in double precision.
std::array<float, 4> powerPolynomial(double power) {
    constexpr int n = 4;
    double a[n][n + 1];
    for (int k = 0; k < n; ++k) {
        // For n = 4 the points are t = ±0.462 and ±0.191, that is m = 1.038, 1.309, 1.691 and
        // 1.962.
        const double t = 0.5 * std::cos((2 * k + 1) * std::numbers::pi / (2 * n));
        for (int j = 0; j < n; ++j)
            a[k][j] = std::pow(t, j);
        a[k][n] = std::pow(1.5 + t, power);
    }
    // Gaussian elimination with partial pivoting; the system is small and well conditioned.
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col]))
                pivot = row;
        std::swap(a[col], a[pivot]);
        // Clears the column above the pivot as well as below it, so the matrix ends up diagonal
        // and each unknown takes one division, with no back-substitution.
        for (int row = 0; row < n; ++row) {
            if (row == col)
                continue;
            const double f = a[row][col] / a[col][col];
            for (int j = col; j <= n; ++j)
                a[row][j] -= f * a[col][j];
        }
    }
    double inT[n];
    for (int j = 0; j < n; ++j)
        inT[j] = a[j][n] / a[j][j];
    // (m - 1.5)^k = sum over j of binomial(k, j) m^j (-1.5)^(k - j).
    constexpr double binomial[n][n] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    std::array<float, 4> c{};
    for (int j = 0; j < n; ++j) {
        double sum = 0;
        // For example (m - 1.5)² = m² - 3m + 2.25: with k = 2 and j = 1 the factor is 2 × (-1.5) =
        // -3.
        for (int k = j; k < n; ++k)
            sum += inT[k] * binomial[k][j] * std::pow(-1.5, k - j);
        c[static_cast<std::size_t>(j)] = static_cast<float>(sum);
    }
    return c;
}

// Bounded so that the fixed-point sums cannot overflow, whatever the settings.
std::int32_t fixedPoint(double v, double scale, std::int32_t bound) {
    const double scaled =
        std::clamp(v * scale, -static_cast<double>(bound), static_cast<double>(bound));
    // NaN passes through std::clamp, and lround() of NaN has no defined value, so it is turned
    // into 0 first.
    return static_cast<std::int32_t>(std::lround(std::isnan(scaled) ? 0.0 : scaled));
}

} // namespace

ColorFilterChain::ColorFilterChain(const ColorSettings& settings)
    : settings_(settings) {
    const Affine affine = foldAffine(settings_);
    const Matrix3 hue = hueMatrix(settings_.hue);
    hueIsIdentity_ = isIdentityMatrix(hue);
    const double power = settings_.gamma;

    // The exact comparison with 0 works because a saturation of exactly 1 makes the luma terms
    // vanish completely; with a diagonal colour matrix no channel then reaches another.
    bool diagonal = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j && affine.a[i][j] != 0.0)
                diagonal = false;

    // Each output byte now depends on a single input byte, so the whole chain, gamma included,
    // fits in 256 entries per channel.
    if (diagonal && hueIsIdentity_) {
        bool identity = true;
        for (int c = 0; c < 3; ++c) {
            for (int v = 0; v < 256; ++v) {
                const double unit = affine.a[c][c] * (v / 255.0) + affine.t[c];
                const int out = toByte(gammaOf(unit, power));
                channelTable_[c][v] = static_cast<std::uint8_t>(out);
                // Judged on the resulting bytes, so settings too slight to change any of them also
                // count as identity.
                identity = identity && out == v;
            }
        }
        kind_ = identity ? Kind::Identity : Kind::PerChannel;
        return;
    }

    kind_ = Kind::General;
    // Per input byte: index steps times the guard bits; the bias carries the rounding.
    const double perByte = static_cast<double>(kGammaIndexMax) * (1 << kAffineShift) / 255.0;
    const double perUnit = static_cast<double>(kGammaIndexMax) * (1 << kAffineShift);
    for (int out = 0; out < 3; ++out) {
        // The bounds keep applyPortable() within 32 bits: three products of at most 2^20 × 255
        // make 802,160,640, and a bias of 2^28 brings that to 1,070,596,096, about half the signed
        // range, before the rounding half.
        for (int in = 0; in < 3; ++in)
            affineMatrix_[static_cast<std::size_t>(out * 3 + in)] =
                fixedPoint(affine.a[out][in], perByte, 1 << 20);
        affineBias_[static_cast<std::size_t>(out)] =
            fixedPoint(affine.t[out], perUnit, 1 << 28) + (1 << (kAffineShift - 1));
    }
    gammaTable_.assign(kGammaIndexMax + 2, 0);
    for (int i = 0; i <= kGammaIndexMax; ++i) {
        const double g = gammaOf(static_cast<double>(i) / kGammaIndexMax, power);
        // Without a hue step the table holds the final bytes; otherwise it keeps the kGammaOne
        // scale for the hue matrix that follows.
        gammaTable_[static_cast<std::size_t>(i)] =
            hueIsIdentity_ ? static_cast<std::uint16_t>(toByte(g))
                           : static_cast<std::uint16_t>(std::lround(g * kGammaOne));
    }
    // A full gamma value of kGammaOne times a matrix entry of 1 gives 255 << kHueShift, so the
    // shift in hueByte() yields a byte.
    const double hueScale = 255.0 / kGammaOne * (1 << kHueShift);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            hueMatrix_[static_cast<std::size_t>(i * 3 + j)] =
                fixedPoint(hue[i][j], hueScale, 1 << 20);

    // The cubic is meant for this range of powers only. A NaN power fails the test too, and
    // applyToPixels() checks hasVectorStages_ before it uses these constants.
    if (power >= colorkernels::kMinPower && power <= colorkernels::kMaxPower) {
        std::copy(affineMatrix_.begin(), affineMatrix_.end(), vector_.affine);
        std::copy(affineBias_.begin(), affineBias_.end(), vector_.bias);
        const std::array<float, 4> polynomial = powerPolynomial(power);
        std::copy(polynomial.begin(), polynomial.end(), vector_.power);
        // An index m × 2^e has the gamma value m^power × (2^e / kGammaIndexMax)^power; this table
        // holds the second factor, scaled to bytes. The slot is the low four bits of the float's
        // biased exponent: e = 0 goes to 15, e = 1 to 0 and e = 13 to 12, so no two collide.
        for (int e = 0; e < 14; ++e)
            vector_.octave[static_cast<std::size_t>((127 + e) & 15)] =
                static_cast<float>(std::pow(std::ldexp(1.0, e) / kGammaIndexMax, power) * 255.0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                vector_.hue[static_cast<std::size_t>(i * 3 + j)] = static_cast<float>(hue[i][j]);
        vector_.hueIsIdentity = hueIsIdentity_;
        hasVectorStages_ = true;
    }
}

std::shared_ptr<const ColorFilterChain> ColorFilterChain::make(const ColorSettings& settings) {
    return std::make_shared<const ColorFilterChain>(settings);
}

std::shared_ptr<const ColorFilterChain> ColorFilterChain::neutral() {
    // Built on the first call and shared by later ones; C++ makes the initialisation of a local
    // static thread-safe.
    static const auto chain = std::make_shared<const ColorFilterChain>(ColorSettings{});
    return chain;
}

QRgb ColorFilterChain::referencePixel(const ColorSettings& s, QRgb pixel) {
    const std::array<double, 3> in{qRed(pixel) / 255.0, qGreen(pixel) / 255.0,
                                   qBlue(pixel) / 255.0};
    // Colour controls.
    const double l = kLuma[0] * in[0] + kLuma[1] * in[1] + kLuma[2] * in[2];
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i) {
        // Saturation 0 leaves only the luma, 1 returns the input, and more than 1 pushes the
        // channels away from grey.
        const double saturated = l + s.saturation * (in[i] - l);
        c[i] = (saturated + s.brightness - 0.5) * s.contrast + 0.5;
    }
    // Colour matrix, then the clamp.
    const std::array<const ColorSettings::Vector4*, 3> rows{&s.redGainVector, &s.greenGainVector,
                                                            &s.blueGainVector};
    std::array<double, 3> m{};
    for (int i = 0; i < 3; ++i) {
        const auto& row = *rows[i];
        m[i] = clampUnit(row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] + s.biasVector[i]);
    }
    // Gamma.
    for (double& v : m)
        v = gammaOf(v, s.gamma);
    // Hue.
    const Matrix3 h = hueMatrix(s.hue);
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = toByte(h[i][0] * m[0] + h[i][1] * m[1] + h[i][2] * m[2]);
    return qRgba(out[0], out[1], out[2], qAlpha(pixel));
}

namespace {

// Branch-free clamps: the signs of the sums follow the picture, and mispredicted branches would
// cost more than the rest of the pixel.
inline std::int32_t clampLow(std::int32_t v) {
    // The shift gives all ones for a negative v and 0 otherwise, so -5 becomes 0 and 5 stays 5.
    return v & ~(v >> 31);
}

inline std::int32_t clampHigh(std::int32_t v, std::int32_t high) {
    // With high = 255, v = 300 gives above = 45, which the mask drops, leaving 255; v = 200 gives
    // -55, which is kept, and 255 - 55 = 200.
    const std::int32_t above = v - high;
    return high + (above & (above >> 31));
}

inline std::uint32_t hueByte(std::int32_t sum) {
    // Adding half a step before the shift rounds to nearest. The clamps are needed because a
    // rotated colour can leave the byte range even when its channels were inside it.
    const std::int32_t v = clampLow((sum + (1 << (kHueShift - 1))) >> kHueShift);
    return static_cast<std::uint32_t>(clampHigh(v, 255));
}

} // namespace

// An Identity chain must not get here: the constructor fills gammaTable_ for the General kind
// only, and applyToPixels() returns early for Identity.
void ColorFilterChain::applyPortable(std::uint32_t* pixels, qsizetype count) const {
    if (kind_ == Kind::PerChannel) {
        const auto& tr = channelTable_[0];
        const auto& tg = channelTable_[1];
        const auto& tb = channelTable_[2];
        for (qsizetype i = 0; i < count; ++i) {
            const std::uint32_t p = pixels[i];
            // The top byte is carried over, so alpha passes through unchanged.
            pixels[i] = (p & 0xff000000u) | (std::uint32_t{tr[(p >> 16) & 0xff]} << 16) |
                        (std::uint32_t{tg[(p >> 8) & 0xff]} << 8) | tb[p & 0xff];
        }
        return;
    }
    // In passes over a short run of pixels, so that the arithmetic passes vectorise and only the
    // gamma lookups are done one by one. Locals keep the pixel stores from aliasing the tables.
    constexpr qsizetype kRun = 256;
    std::array<std::int32_t, kRun> c0, c1, c2;
    const std::array<std::int32_t, 9> a = affineMatrix_;
    const std::array<std::int32_t, 3> t = affineBias_;
    const std::array<std::int32_t, 9> h = hueMatrix_;
    const std::uint16_t* gt = gammaTable_.data();
    for (qsizetype start = 0; start < count; start += kRun) {
        std::uint32_t* px = pixels + start;
        // The last run may be short: 600 pixels go as 256, 256 and 88.
        const qsizetype n = std::min(kRun, count - start);
        for (qsizetype i = 0; i < n; ++i) {
            const std::uint32_t p = px[i];
            const auto r = static_cast<std::int32_t>((p >> 16) & 0xff);
            const auto g = static_cast<std::int32_t>((p >> 8) & 0xff);
            const auto b = static_cast<std::int32_t>(p & 0xff);
            // This clamp is the chain's limit to [0, 1] in index units, and it also keeps the
            // gamma lookup inside the table.
            c0[i] = clampHigh(clampLow((a[0] * r + a[1] * g + a[2] * b + t[0]) >> kAffineShift),
                              kGammaIndexMax);
            c1[i] = clampHigh(clampLow((a[3] * r + a[4] * g + a[5] * b + t[1]) >> kAffineShift),
                              kGammaIndexMax);
            c2[i] = clampHigh(clampLow((a[6] * r + a[7] * g + a[8] * b + t[2]) >> kAffineShift),
                              kGammaIndexMax);
        }
        if (hueIsIdentity_) {
            for (qsizetype i = 0; i < n; ++i)
                px[i] = (px[i] & 0xff000000u) | (std::uint32_t{gt[c0[i]]} << 16) |
                        (std::uint32_t{gt[c1[i]]} << 8) | gt[c2[i]];
            continue;
        }
        for (qsizetype i = 0; i < n; ++i) {
            // From here the arrays hold gamma values on the kGammaOne scale instead of table
            // indices.
            c0[i] = gt[c0[i]];
            c1[i] = gt[c1[i]];
            c2[i] = gt[c2[i]];
        }
        for (qsizetype i = 0; i < n; ++i) {
            const std::uint32_t o0 = hueByte(h[0] * c0[i] + h[1] * c1[i] + h[2] * c2[i]);
            const std::uint32_t o1 = hueByte(h[3] * c0[i] + h[4] * c1[i] + h[5] * c2[i]);
            const std::uint32_t o2 = hueByte(h[6] * c0[i] + h[7] * c1[i] + h[8] * c2[i]);
            px[i] = (px[i] & 0xff000000u) | (o0 << 16) | (o1 << 8) | o2;
        }
    }
}

bool ColorFilterChain::hasVectorCode() {
    return colorkernels::haveAvx2();
}

bool ColorFilterChain::hasWiderVectorCode() {
    return colorkernels::haveAvx512();
}

// Code sets an upper limit, not a guarantee: Portable rules out the kernels, Fastest allows the
// widest, and anything else stops at AVX2. Whatever the processor or the settings cannot support
// ends in applyPortable().
void ColorFilterChain::applyToPixels(std::uint32_t* pixels, qsizetype count, Code code) const {
    if (kind_ == Kind::Identity || count <= 0)
        return;
    if (kind_ == Kind::PerChannel) {
        // Lookups one by one already beat AVX2's arithmetic; only byte permutes beat them.
        if (code == Code::Fastest && colorkernels::haveAvx512Vbmi()) {
            const std::uint8_t* const tables[3] = {channelTable_[0].data(), channelTable_[1].data(),
                                                   channelTable_[2].data()};
            return colorkernels::applyTablesAvx512(tables, pixels, count);
        }
    } else if (code != Code::Portable && hasVectorStages_) {
        if (code == Code::Fastest && colorkernels::haveAvx512())
            return colorkernels::applyAvx512(vector_, pixels, count);
        if (colorkernels::haveAvx2())
            return colorkernels::applyAvx2(vector_, pixels, count);
    }
    applyPortable(pixels, count);
}

void ColorFilterChain::apply(QImage& image, Code code) const {
    // Identity returns before the conversion below, so such a picture keeps its format too.
    if (image.isNull() || kind_ == Kind::Identity)
        return;
    // The pixel code expects red, green and blue in bits 16-23, 8-15 and 0-7, as both of these
    // formats store them. Any other format becomes RGB32 and loses its alpha.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_RGB32);
    const qsizetype width = image.width();
    // One call for the whole picture when its rows follow each other without a gap.
    if (image.bytesPerLine() == width * 4) {
        applyToPixels(reinterpret_cast<std::uint32_t*>(image.bits()), width * image.height(), code);
        return;
    }
    // Rows with padding go one at a time, so the bytes between them are not touched.
    for (int y = 0; y < image.height(); ++y)
        applyToPixels(reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width, code);
}

QImage ColorFilterChain::applied(const QImage& image, Code code) const {
    // QImage shares its pixels until one copy is written to, so the caller's picture stays
    // unchanged and an Identity chain copies no pixels.
    QImage copy = image;
    apply(copy, code);
    return copy;
}

} // namespace kelvarion
