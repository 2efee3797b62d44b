#pragma once

#include "capture/color_filter_chain_kernels.h"

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvarion {

// The values of the colour-adjustment sheet, in the units the filters take. The neutral values are
// the defaults. Thread: any (a plain value).
struct ColorSettings {
    using Vector4 = std::array<float, 4>;

    // Colour controls.
    float saturation = 1.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;
    // Colour matrix rows and bias (red, green, blue, alpha components).
    Vector4 redGainVector{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 greenGainVector{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 blueGainVector{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 alphaVector{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 biasVector{0.0f, 0.0f, 0.0f, 0.0f};
    // Gamma power.
    float gamma = 1.0f;
    // Hue angle in radians.
    float hue = 0.0f;

    bool operator==(const ColorSettings&) const = default;
};

// The four colour filters in order (colour controls, colour matrix, gamma, hue), compiled once
// from their settings into lookup tables; docs/color_chain.md defines the arithmetic. Immutable
// after creation, so one chain is shared freely between the main, capture, writer and still
// threads. Thread: any.
class ColorFilterChain {
public:
    explicit ColorFilterChain(const ColorSettings& settings = {});

    static std::shared_ptr<const ColorFilterChain> make(const ColorSettings& settings);
    // The chain of neutral values (shared instance).
    static std::shared_ptr<const ColorFilterChain> neutral();

    const ColorSettings& settings() const { return settings_; }

    // True when the chain leaves every pixel as it is, so callers may skip it.
    bool isIdentity() const { return kind_ == Kind::Identity; }

    // Which code adjusts the pixels: the portable code (the reference the others are held to),
    // the AVX2 code, or the fastest this processor runs (AVX-512 or AVX2 for the chains that mix
    // channels, AVX-512 VBMI byte permutes for those of one table per channel). The vector codes
    // of the chains that mix channels give the same bytes, each within one step of the portable
    // code's; the permutes give the portable code's bytes. Where the processor lacks a code, the
    // portable code runs instead.
    enum class Code { Portable, Avx2, Fastest };
    // True when Fastest runs other code than Portable on this processor.
    static bool hasVectorCode();
    // True when Avx2 runs the AVX2 code and Fastest a wider one on this processor.
    static bool hasWiderVectorCode();

    // Adjusts the picture in place. Format_RGB32 and Format_ARGB32 are adjusted as they are (alpha
    // is kept); any other format is converted to Format_RGB32 first. A null image stays null.
    void apply(QImage& image, Code code = Code::Fastest) const;
    // A copy of the picture, adjusted.
    QImage applied(const QImage& image, Code code = Code::Fastest) const;
    // Adjusts 0xAARRGGBB words in place (a few rows of a picture while they are in the cache).
    void applyToPixels(std::uint32_t* pixels, qsizetype count, Code code = Code::Fastest) const;

    // The exact result for one pixel, computed in floating point (the definition the lookup
    // tables approximate).
    static QRgb referencePixel(const ColorSettings& settings, QRgb pixel);

private:
    enum class Kind { Identity, PerChannel, General };

    void applyPortable(std::uint32_t* pixels, qsizetype count) const;

    ColorSettings settings_;
    Kind kind_ = Kind::Identity;
    // PerChannel: one table per channel, input byte to output byte.
    std::array<std::array<std::uint8_t, 256>, 3> channelTable_{};
    // General: the folded affine stages in fixed point, the gamma table over the clamped affine
    // result (one entry of padding at the end), and the hue rotation in fixed point.
    std::array<std::int32_t, 9> affineMatrix_{};
    std::array<std::int32_t, 3> affineBias_{};
    std::vector<std::uint16_t> gammaTable_;
    std::array<std::int32_t, 9> hueMatrix_{};
    bool hueIsIdentity_ = true;
    // General chains with a gamma power the vector code follows closely.
    colorkernels::VectorStages vector_;
    bool hasVectorStages_ = false;
};

using ColorFilterChainPtr = std::shared_ptr<const ColorFilterChain>;

// The chain in force, published by the main thread and read by any thread: each read gets the
// whole snapshot that was current at that moment. The lock only guards the exchange of one
// pointer (no chain is made or destroyed under it), so a reader never waits for the writer's
// work. Thread: any.
class PublishedColorChain {
public:
    PublishedColorChain()
        : chain_(ColorFilterChain::neutral()) {}

    void publish(ColorFilterChainPtr chain) {
        if (!chain)
            chain = ColorFilterChain::neutral();
        {
            std::lock_guard lock(mutex_);
            chain_.swap(chain);
        }
        // The previous chain, if this was its last holder, goes here, outside the lock.
    }
    ColorFilterChainPtr load() const {
        std::lock_guard lock(mutex_);
        return chain_;
    }

private:
    mutable std::mutex mutex_;
    ColorFilterChainPtr chain_;
};

} // namespace kelvarion
