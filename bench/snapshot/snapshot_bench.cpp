// Snapshot saving at the camera's sizes, from the still's JPEG to the PNG in the album, its
// thumbnail and its library record, beside the least such a save does: the same decode, libpng
// at zlib level 1 with its default (adaptive) filtering, and the same atomic file write. The save
// deflates a large picture in a few strips at once; the second benchmark runs the live view's
// decode of the camera's 10 frames a second meanwhile and counts the frames it would have dropped.
#include "../support/side_by_side.h"
#include "capture/color_filter_chain.h"
#include "capture/frame_decoder.h"
#include "library/image_clips_data_manager.h"
#include "platform/atomic_file.h"
#include "snapshot/snapshot_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <png.h>
#include <random>
#include <thread>

using namespace kelvarion;
using kelvarion::bench::SideBySide;

namespace {

// A camera still as the camera sends it: MJPEG of a lit specimen with sensor noise.
QByteArray cameraJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient light(width / 2.0, height / 2.0, width / 1.5);
    light.setColorAt(0, QColor(230, 220, 200));
    light.setColorAt(1, QColor(60, 50, 40));
    painter.fillRect(image.rect(), light);
    painter.setPen(QPen(QColor(90, 40, 120), 3));
    for (int i = 0; i < 60; ++i)
        painter.drawEllipse(QPoint((i * 97) % width, (i * 61) % height), 40 + i, 25 + i / 2);
    painter.end();
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] ^= noise() & 0x030303;
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, image.constBits(), width, int(image.bytesPerLine()), height, TJPF_BGRX,
                &out, &size, TJSAMP_422, 85, TJFLAG_FASTDCT);
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(compressor);
    return jpeg;
}

QImage decodeStill(tjhandle decompressor, const QByteArray& jpeg) {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    tjDecompressHeader3(decompressor, bytes, (unsigned long)jpeg.size(), &width, &height,
                        &subsampling, &colorspace);
    QImage image(width, height, QImage::Format_RGB32);
    tjDecompress2(decompressor, bytes, (unsigned long)jpeg.size(), image.bits(), width,
                  int(image.bytesPerLine()), height, TJPF_BGRX, TJFLAG_FASTDCT);
    return image;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void flushNothing(png_structp) {
}

// The reference's PNG: libpng at level 1, its default filtering, the same row transforms.
QByteArray plainLibpng(const QImage& picture) {
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < picture.height(); ++y)
        png_write_row(png, picture.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

class LibraryHost final : public SnapshotHost {
public:
    explicit LibraryHost(const QString& root)
        : library(root) {}
    bool addImageData(const PictureRecord& record) override {
        return library.addNewImageData(record.toArray());
    }
    ImageClipsDataManager library;
};

// The live view of a camera sending the JPEG 10 times a second: each frame decoded for a
// 696 × 522 view with colour adjustment, on a thread of its own; a frame whose decode ends after
// the next frame's arrival would have been dropped. Thread: its own.
class LiveView {
public:
    explicit LiveView(const QByteArray& jpeg) {
        frame_.kind = PixelKind::Mjpeg;
        frame_.bytes = jpeg;
        ColorSettings settings;
        settings.saturation = 1.2f;
        settings.gamma = 0.9f;
        settings.hue = 0.2f;
        chain_ = ColorFilterChain::make(settings);
        thread_ = std::thread([this] { run(); });
    }
    ~LiveView() {
        stop_ = true;
        thread_.join();
    }
    LiveView(const LiveView&) = delete;
    LiveView& operator=(const LiveView&) = delete;

    int frames() const { return frames_; }
    int late() const { return late_; }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        constexpr auto kInterval = std::chrono::milliseconds(100);
        FrameDecoder decoder;
        auto due = Clock::now();
        while (!stop_) {
            std::this_thread::sleep_until(due);
            benchmark::DoNotOptimize(
                decoder.decodeForView(frame_, QSize(696, 522), chain_.get()).constBits());
            ++frames_;
            due += kInterval;
            if (Clock::now() > due) {
                ++late_;
                due = Clock::now();
            }
        }
    }

    RawFrame frame_;
    ColorFilterChainPtr chain_;
    std::atomic<bool> stop_{false};
    std::atomic<int> frames_{0}, late_{0};
    std::thread thread_;
};

// One snapshot from the camera's JPEG to the PNG in the album, its thumbnail and its record.
void saveSnapshots(benchmark::State& state, bool withLiveView) {
    const int width = int(state.range(0)), height = int(state.range(1));
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Default/tn");
    ProcessState process;
    process.currentAlbumFolder.set(dir.filePath("Default"));
    process.albumThumbnailFolder.set(dir.filePath("Default/tn"));
    LibraryHost host(dir.path());
    SnapshotController snapshots(host, process);
    QDateTime clock = QDateTime::currentDateTime();
    snapshots.setClock([&clock] { return clock = clock.addMSecs(1); });

    const QByteArray jpeg = cameraJpeg(width, height);
    tjhandle decompressor = tjInitDecompress();
    const QString referencePath = dir.filePath("reference.png");
    qint64 referenceBytes = 0;
    std::optional<LiveView> liveView;
    if (withLiveView)
        liveView.emplace(jpeg);
    SideBySide::run(
        state,
        [&] {
            const QImage still = decodeStill(decompressor, jpeg);
            if (snapshots.processSnapshot(still, {}, 0x9E0) != SnapshotController::Outcome::Saved)
                state.SkipWithError("snapshot not saved");
        },
        [&] {
            const QByteArray png = plainLibpng(decodeStill(decompressor, jpeg));
            referenceBytes = png.size();
            writeFileAtomically(referencePath, png);
        });
    if (liveView) {
        state.counters["live_frames"] = liveView->frames();
        state.counters["live_frames_late"] = liveView->late();
        liveView.reset();
    }
    tjDestroy(decompressor);
    state.counters["png_kB"] =
        double(
            QFileInfo(QDir(dir.filePath("Default")).entryInfoList(QDir::Files).value(0)).size()) /
        1024.0;
    state.counters["reference_png_kB"] = double(referenceBytes) / 1024.0;
}

void BM_SnapshotSave(benchmark::State& state) {
    saveSnapshots(state, false);
}
BENCHMARK(BM_SnapshotSave)
    ->Args({1280, 960})
    ->Args({2592, 1944})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_SnapshotSaveBesideLiveView(benchmark::State& state) {
    saveSnapshots(state, true);
}
BENCHMARK(BM_SnapshotSaveBesideLiveView)
    ->Args({2592, 1944})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
