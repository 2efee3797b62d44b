// The live frame path on one core: a camera's MJPEG frame decoded, passed through the colour
// chain and painted scaled into a view, in frames per second, beside the same work done with
// plain QImage loading (Qt's JPEG reader, the chain's per-pixel definition) and painting.
#include "capture/color_filter_chain.h"
#include "capture/frame_decoder.h"
#include "capture/jpeg_codec.h"
#include "sim/synthetic_video.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using kelvarion::ColorFilterChain;
using kelvarion::ColorSettings;

const QSize kViewSize(1024, 768);

// The simulated camera's frame with sensor-like noise on the luma, so the JPEG is about as large
// as a microscope camera's (4:2:2, quality 85).
QByteArray cameraJpeg(int width, int height) {
    auto yuyv = kelvarion::sim::syntheticFrameYuyv(42, width, height);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < yuyv.size(); i += 2) {
        seed = seed * 1664525u + 1013904223u;
        const int noisy = int(yuyv[i]) + int((seed >> 24) % 25) - 12;
        yuyv[i] = std::uint8_t(std::clamp(noisy, 16, 235));
    }
    return kelvarion::encodeYuyvAsJpeg(
        QByteArray(reinterpret_cast<const char*>(yuyv.data()), qsizetype(yuyv.size())), width,
        height, 85);
}

ColorSettings adjusted() {
    ColorSettings s;
    s.saturation = 1.2f;
    s.brightness = 0.03f;
    s.contrast = 1.1f;
    s.redGainVector = {1.1f, 0, 0, 0};
    s.gamma = 0.9f;
    s.hue = 0.2f;
    return s;
}

// What the live view does with a frame: fitted into the view, smoothly scaled.
void paintIntoView(QImage& view, const QImage& frame) {
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = frame.size().scaled(view.size(), Qt::KeepAspectRatio);
    const QRect target(
        QPoint((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, frame);
}

void setCounters(benchmark::State& state, std::size_t jpegBytes) {
    // Iterations over CPU time: frames per second on one core.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["jpeg_kB"] = double(jpegBytes) / 1024.0;
}

// Our path: TurboJPEG decode, the colour chain's tables, the view's painting.
void BM_FramePath(benchmark::State& state) {
    const QByteArray jpeg = cameraJpeg(int(state.range(0)), int(state.range(1)));
    const bool colour = state.range(2) != 0;
    const auto chain = ColorFilterChain::make(adjusted());
    kelvarion::FrameDecoder decoder;
    QImage view(kViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QImage frame = decoder.decodeJpeg(jpeg);
        if (colour)
            chain->apply(frame);
        paintIntoView(view, frame);
        benchmark::DoNotOptimize(view.constBits());
    }
    setCounters(state, std::size_t(jpeg.size()));
}

// The same with plain QImage: Qt's JPEG reader, the chain's per-pixel definition, the same
// painting.
void BM_PlainQImagePath(benchmark::State& state) {
    const QByteArray jpeg = cameraJpeg(int(state.range(0)), int(state.range(1)));
    const bool colour = state.range(2) != 0;
    const ColorSettings settings = adjusted();
    QImage view(kViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QImage frame = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
        if (colour)
            for (int y = 0; y < frame.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
                for (int x = 0; x < frame.width(); ++x)
                    line[x] = ColorFilterChain::referencePixel(settings, line[x]);
            }
        paintIntoView(view, frame);
        benchmark::DoNotOptimize(view.constBits());
    }
    setCounters(state, std::size_t(jpeg.size()));
}

// Arguments: frame width, frame height, colour chain on (1) or off (0).
void frameSizes(benchmark::internal::Benchmark* bench) {
    for (const auto& size : {std::pair{1280, 960}, std::pair{2592, 1944}})
        for (int colour : {0, 1})
            bench->Args({size.first, size.second, colour});
    bench->ArgNames({"width", "height", "colour"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FramePath)->Apply(frameSizes);
BENCHMARK(BM_PlainQImagePath)->Apply(frameSizes);

} // namespace

int main(int argc, char** argv) {
    // Painting and Qt's image readers want an application; no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
