// The colour chain alone on full-resolution camera frames, on one core, beside libyuv doing the
// same kind of work (a colour matrix, then a table lookup per channel) on the same frame.
#include "../support/side_by_side.h"
#include "capture/color_filter_chain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <libyuv.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

using kelvarion::ColorFilterChain;
using kelvarion::ColorSettings;
using kelvarion::bench::SideBySide;

QImage cameraFrame(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x + y) & 255, (x * 3) & 255, static_cast<int>(random() & 255));
    }
    return image;
}

ColorSettings settingsFor(int kind) {
    ColorSettings s;
    switch (kind) {
    case 0: // brightness, contrast, gains, gamma: one table per channel
        s.brightness = 0.05f;
        s.contrast = 1.2f;
        s.redGainVector = {1.1f, 0, 0, 0};
        s.gamma = 1.3f;
        break;
    case 1: // saturation mixes the channels
        s.saturation = 1.4f;
        s.gamma = 0.9f;
        break;
    default: // everything, hue included
        s.saturation = 1.2f;
        s.brightness = -0.05f;
        s.contrast = 1.1f;
        s.blueGainVector = {0, 0, 0.9f, 0};
        s.gamma = 1.1f;
        s.hue = static_cast<float>(20.0 / 180.0 * std::numbers::pi);
        break;
    }
    return s;
}

// libyuv's colour matrix (coefficients of 1/64) and its luma-indexed colour table.
struct LibyuvChain {
    std::array<std::int8_t, 16> matrix{};
    std::vector<std::uint8_t> lumaTable = std::vector<std::uint8_t>(32768);

    explicit LibyuvChain(const ColorSettings& s) {
        const float rows[3][3] = {{s.saturation * s.contrast, 0.1f, 0.05f},
                                  {0.05f, s.saturation * s.contrast, 0.05f},
                                  {0.05f, 0.1f, s.saturation * s.contrast}};
        // Rows make blue, green, red, alpha from blue, green, red, alpha.
        for (int out = 0; out < 3; ++out)
            for (int in = 0; in < 3; ++in)
                matrix[std::size_t(out * 4 + in)] =
                    static_cast<std::int8_t>(std::clamp(rows[2 - out][2 - in] * 64, -128.f, 127.f));
        matrix[15] = 64;
        for (int luma = 0; luma < 128; ++luma)
            for (int c = 0; c < 256; ++c)
                lumaTable[std::size_t(luma * 256 + c)] = static_cast<std::uint8_t>(std::clamp(
                    255.0 * std::pow(c / 255.0, s.gamma) + (luma - 64) / 8.0, 0.0, 255.0));
    }
    void apply(QImage& image) const {
        const int stride = int(image.bytesPerLine());
        libyuv::ARGBColorMatrix(image.constBits(), stride, image.bits(), stride, matrix.data(),
                                image.width(), image.height());
        libyuv::ARGBLumaColorTable(image.constBits(), stride, image.bits(), stride,
                                   lumaTable.data(), image.width(), image.height());
    }
};

void BM_ColorChain(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const ColorSettings settings = settingsFor(static_cast<int>(state.range(2)));
    const auto code = static_cast<ColorFilterChain::Code>(state.range(3));
    const ColorFilterChain chain(settings);
    const LibyuvChain reference(settings);
    const QImage source = cameraFrame(width, height);
    QImage frame = source.copy();
    SideBySide::run(
        state, [&] { chain.apply(frame, code); }, [&] { reference.apply(frame); },
        [&] { std::memcpy(frame.bits(), source.constBits(), std::size_t(source.sizeInBytes())); });
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The floor: one copy of the frame.
void BM_FrameCopy(benchmark::State& state) {
    const QImage source = cameraFrame(2592, 1944);
    QImage frame = source.copy();
    for (auto _ : state) {
        std::memcpy(frame.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}

void BM_ColorChainBuild(benchmark::State& state) {
    const ColorSettings settings = settingsFor(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorFilterChain::make(settings));
}

} // namespace

// Arguments: width, height, settings (0 per channel, 1 saturation, 2 everything), code (0
// portable, 1 AVX2, 2 the fastest this processor runs).
BENCHMARK(BM_ColorChain)
    ->ArgNames({"width", "height", "settings", "code"})
    ->Args({2592, 1944, 0, 2})
    ->Args({2592, 1944, 1, 2})
    ->Args({2592, 1944, 2, 2})
    ->Args({2592, 1944, 2, 1})
    ->Args({2592, 1944, 2, 0})
    ->Args({1280, 960, 2, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
// Making a chain happens on every change of the colour sheet.
BENCHMARK(BM_ColorChainBuild)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
