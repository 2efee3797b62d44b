// The frame path on one core, each beside a bare TurboJPEG decode of the same frame at full size
// (the least any path that shows the camera's JPEG must do): full-size decode with and without
// the colour chain (stills, time-lapse stills, movies recorded with colour adjustment), and the
// live view's path, a scaled decode with the chain and the last scaling to the view's size.
#include "../support/adjusted_colors.h"
#include "../support/side_by_side.h"
#include "capture/color_filter_chain.h"
#include "capture/frame_decoder.h"
#include "capture/jpeg_codec.h"
#include "sim/synthetic_video.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using kelvarion::ColorFilterChain;
using kelvarion::ColorSettings;
using kelvarion::FrameDecoder;
using kelvarion::bench::SideBySide;

// The largest live view on a usual screen, in device pixels.
const QSize kViewSize(696, 522);

// The simulated camera's frame with sensor-like noise on the luma, so the JPEG is about as large
// as a microscope camera's (4:2:2, quality 85).
kelvarion::RawFrame cameraFrame(int width, int height) {
    auto yuyv = kelvarion::sim::syntheticFrameYuyv(42, width, height);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < yuyv.size(); i += 2) {
        seed = seed * 1664525u + 1013904223u;
        const int noisy = int(yuyv[i]) + int((seed >> 24) % 25) - 12;
        yuyv[i] = std::uint8_t(std::clamp(noisy, 16, 235));
    }
    kelvarion::RawFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bytes = kelvarion::encodeYuyvAsJpeg(
        QByteArray(reinterpret_cast<const char*>(yuyv.data()), qsizetype(yuyv.size())), width,
        height, 85);
    return frame;
}

// Colour 0: none; 1: every filter; 2: brightness, contrast and gamma only (one table a channel).
ColorSettings adjusted(int colour) {
    if (colour == 0)
        return {};
    ColorSettings s = kelvarion::bench::adjustedColors();
    if (colour == 2) {
        s.saturation = 1.0f;
        s.redGainVector = ColorSettings{}.redGainVector;
        s.hue = 0.0f;
    }
    return s;
}

// The reference: TurboJPEG's decode of the whole frame into a new picture, nothing else.
class BareDecode {
public:
    BareDecode()
        : handle_(tjInitDecompress()) {}
    ~BareDecode() { tjDestroy(handle_); }
    BareDecode(const BareDecode&) = delete;
    BareDecode& operator=(const BareDecode&) = delete;

    QImage operator()(const QByteArray& jpeg) {
        const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
        const auto size = static_cast<unsigned long>(jpeg.size());
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        tjDecompressHeader3(handle_, data, size, &width, &height, &subsampling, &colorspace);
        QImage image(width, height, QImage::Format_RGB32);
        tjDecompress2(handle_, data, size, image.bits(), width, int(image.bytesPerLine()), height,
                      TJPF_BGRA, 0);
        return image;
    }

private:
    tjhandle handle_;
};

void label(benchmark::State& state, const kelvarion::RawFrame& frame) {
    state.counters["jpeg_kB"] = double(frame.bytes.size()) / 1024.0;
    state.counters["fps"] = state.counters["now_ms"] > 0 ? 1000.0 / state.counters["now_ms"] : 0;
}

// Arguments: frame width, frame height, colour chain off (0), on (1), on with one table a
// channel (2).
void BM_FullSizeDecode(benchmark::State& state) {
    const auto frame = cameraFrame(int(state.range(0)), int(state.range(1)));
    const auto chain = ColorFilterChain::make(adjusted(int(state.range(2))));
    FrameDecoder decoder;
    BareDecode bare;
    SideBySide::run(
        state, [&] { benchmark::DoNotOptimize(decoder.decode(frame, chain.get()).constBits()); },
        [&] { benchmark::DoNotOptimize(bare(frame.bytes).constBits()); });
    label(state, frame);
}

void BM_LiveViewDecode(benchmark::State& state) {
    const auto frame = cameraFrame(int(state.range(0)), int(state.range(1)));
    const auto chain = ColorFilterChain::make(adjusted(int(state.range(2))));
    FrameDecoder decoder;
    BareDecode bare;
    SideBySide::run(
        state,
        [&] {
            benchmark::DoNotOptimize(
                decoder.decodeForView(frame, kViewSize, chain.get()).constBits());
        },
        [&] { benchmark::DoNotOptimize(bare(frame.bytes).constBits()); });
    label(state, frame);
}

void frameSizes(benchmark::internal::Benchmark* bench) {
    for (const auto& size : {std::pair{1280, 960}, std::pair{2592, 1944}})
        for (int colour : {0, 1, 2})
            bench->Args({size.first, size.second, colour});
    bench->ArgNames({"width", "height", "colour"})->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_FullSizeDecode)->Apply(frameSizes);
BENCHMARK(BM_LiveViewDecode)->Apply(frameSizes);

} // namespace

int main(int argc, char** argv) {
    // Qt's smooth scaling wants an application; no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
