// The colour chain alone on full-resolution camera frames: frames per second on one core.
#include "capture/color_filter_chain.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <random>

namespace {

using kelvarion::ColorFilterChain;
using kelvarion::ColorSettings;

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

void BM_ColorChain(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const ColorFilterChain chain(settingsFor(static_cast<int>(state.range(2))));
    const QImage source = cameraFrame(width, height);
    QImage frame = source.copy();
    for (auto _ : state) {
        chain.apply(frame);
        benchmark::DoNotOptimize(frame.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ColorChainBuild(benchmark::State& state) {
    const ColorSettings settings = settingsFor(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorFilterChain::make(settings));
}

} // namespace

// Arguments: width, height, settings (0 per channel, 1 saturation, 2 everything).
BENCHMARK(BM_ColorChain)
    ->ArgNames({"width", "height", "settings"})
    ->Args({2592, 1944, 0})
    ->Args({2592, 1944, 1})
    ->Args({2592, 1944, 2})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Making a chain happens on every change of the colour sheet.
BENCHMARK(BM_ColorChainBuild)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
