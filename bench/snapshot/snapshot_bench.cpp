#include "library/image_clips_data_manager.h"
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

#include <random>

using namespace kelvarion;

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

class LibraryHost final : public SnapshotHost {
public:
    explicit LibraryHost(const QString& root)
        : library(root) {}
    bool addImageData(const PictureRecord& record) override {
        return library.addNewImageData(record.toArray());
    }
    ImageClipsDataManager library;
};

// One snapshot from the camera's JPEG to the PNG in the album, its thumbnail and its record.
void BM_SnapshotSave(benchmark::State& state) {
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
    for (auto _ : state) {
        const QImage still = decodeStill(decompressor, jpeg);
        const auto outcome = snapshots.processSnapshot(still, {}, 0x9E0);
        if (outcome != SnapshotController::Outcome::Saved)
            state.SkipWithError("snapshot not saved");
    }
    tjDestroy(decompressor);
    state.counters["png_kB"] =
        double(
            QFileInfo(QDir(dir.filePath("Default")).entryInfoList(QDir::Files).value(0)).size()) /
        1024.0;
}
BENCHMARK(BM_SnapshotSave)
    ->Args({1280, 960})
    ->Args({2592, 1944})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
