// Real-time recording throughput: the movie writer's conversion and H.264 encoding of camera
// frames, beside the ffmpeg command-line tool encoding the same raw frames with the same codec
// settings, in turns. Counters: now, reference and their ratio; fps (frames over the wall time of
// the encode), now_cores (CPU time of every thread over that wall time), camera_fps and keeps_up
// (1 when fps reaches it).
// BM_WriterAtCameraRate hands frames over at the camera's rate, as the capture thread does, and
// counts the frames the writer had to drop.

#include "../support/side_by_side.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kelvarion;
using kelvarion::bench::SideBySide;

namespace {

// The camera formats measured and their frame rates.
struct CameraFormat {
    int width;
    int height;
    double fps;
};
constexpr CameraFormat kFormats[] = {{1280, 960, 30.0}, {2592, 1944, 10.0}};
constexpr int kFramesPerRun = 60;

const CameraFormat& formatOf(const benchmark::State& state) {
    return kFormats[std::size_t(state.range(0))];
}

// A few different pictures, so the encoder sees motion.
std::vector<QImage> makeFrames(const CameraFormat& format) {
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        QImage image(format.width, format.height, QImage::Format_RGB32);
        QLinearGradient gradient(0, 0, format.width, format.height);
        gradient.setColorAt(0, QColor(30, 60 + i * 10, 120));
        gradient.setColorAt(1, QColor(200, 180, 40 + i * 20));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(format.width / 8 + i * format.width / 10, format.height / 2),
                            format.width / 10, format.width / 10);
        frames.push_back(image);
    }
    return frames;
}

// The writer thread's work for a movie (colour conversion, encoding and muxing, as fast as it
// goes) beside the ffmpeg tool encoding the same frames as raw BGRA with the same codec
// settings and the same scaler. The tool's time is its own -benchmark figure, which leaves out
// its process start, the loading of its libraries and the opening of its files.
void BM_MovieEncode(benchmark::State& state) {
    const CameraFormat& format = formatOf(state);
    const std::vector<QImage> frames = makeFrames(format);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bench.mov"));
    const QString raw = QDir(folder.path()).filePath(QStringLiteral("frames.bgra"));
    const QString movie = QDir(folder.path()).filePath(QStringLiteral("ffmpeg.mov"));
    const QString log = QDir(folder.path()).filePath(QStringLiteral("ffmpeg.log"));
    {
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the raw frames");
            return;
        }
        for (int i = 0; i < kFramesPerRun; ++i) {
            const QImage& image = frames[std::size_t(i) % frames.size()];
            file.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        }
    }
    const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
    const std::string rate = std::to_string(int(format.fps));
    const std::string threads =
        std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const std::string in = QFile::encodeName(raw).toStdString();
    const std::string out = QFile::encodeName(movie).toStdString();
    // The writer converts with libswscale's bilinear scaler into BT.601 limited range.
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-hide_banner",
                                     "-loglevel",
                                     "info",
                                     "-benchmark",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "bgra",
                                     "-s",
                                     size,
                                     "-r",
                                     rate,
                                     "-i",
                                     in,
                                     "-an",
                                     "-sws_flags",
                                     "bilinear",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "veryfast",
                                     "-tune",
                                     "zerolatency",
                                     "-crf",
                                     "23",
                                     "-bf",
                                     "0",
                                     "-threads",
                                     threads,
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-color_range",
                                     "tv",
                                     "-colorspace",
                                     "smpte170m",
                                     "-f",
                                     "mov",
                                     out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string logPath = QFile::encodeName(log).toStdString();

    bool failed = false;
    auto ours = [&] {
        MovieFileWriter writer;
        MovieTrackFormat track;
        track.width = format.width;
        track.height = format.height;
        track.nominalFrameRate = format.fps;
        if (!writer.open(path, track)) {
            failed = true;
            return;
        }
        const std::int64_t step = std::int64_t(MovieFileWriter::kTimescale / format.fps);
        for (int i = 0; i < kFramesPerRun; ++i)
            writer.appendImage(frames[std::size_t(i) % frames.size()], i * step, step);
        writer.finish();
    };
    auto tool = [&]() -> double {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
                dup2(fd, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            failed = true;
            return 0;
        }
        // "bench: utime=0.123s stime=0.004s rtime=0.130s"
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            failed = true;
            return 0;
        }
        const QByteArray text = file.readAll();
        const qsizetype at = text.lastIndexOf("rtime=");
        if (at < 0) {
            failed = true;
            return 0;
        }
        return text.mid(at + 6).split('s').value(0).toDouble() * 1000.0;
    };
    SideBySide::run(state, ours, tool);
    if (failed) {
        state.SkipWithError("the writer or the ffmpeg tool failed (is ffmpeg installed?)");
        return;
    }
    const double nowMs = state.counters["now_ms"];
    state.counters["fps"] = nowMs > 0 ? kFramesPerRun * 1000.0 / nowMs : 0;
    state.counters["camera_fps"] = format.fps;
    state.counters["keeps_up"] = state.counters["fps"] >= format.fps ? 1 : 0;
    state.SetLabel(QStringLiteral("%1x%2").arg(format.width).arg(format.height).toStdString());
}

// Frames handed to the real-time writer at the camera's rate for two seconds: how many it
// drops because the writer thread fell behind.
void BM_WriterAtCameraRate(benchmark::State& state) {
    const CameraFormat& format = formatOf(state);
    const std::vector<QImage> images = makeFrames(format);
    QTemporaryDir folder;
    const int count = int(format.fps * 2);
    const auto interval = std::chrono::duration<double>(1.0 / format.fps);
    double dropped = 0;
    double offered = 0;
    int movie = 0;
    for (auto _ : state) {
        KelvarionMovieWriter writer;
        writer.setVideoWidth(format.width, format.height);
        writer.setOutputUrl(QUrl::fromLocalFile(
            QDir(folder.path()).filePath(QStringLiteral("rate%1.mov").arg(movie++))));
        writer.startWriting();
        while (!writer.isWriting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(
                start +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval * i));
            auto frame = std::make_shared<VideoFrame>();
            frame->image = images[std::size_t(i) % images.size()];
            frame->presentationTimeUs = std::int64_t(i * 1e6 / format.fps);
            writer.processSampleBuffer(frame);
        }
        writer.finishNow();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dropped += double(writer.framesDropped());
        offered += count;
    }
    state.counters["camera_fps"] = format.fps;
    state.counters["dropped_percent"] = offered > 0 ? 100.0 * dropped / offered : 0;
    state.counters["keeps_up"] = dropped == 0 ? 1 : 0;
    state.SetLabel(QStringLiteral("%1x%2").arg(format.width).arg(format.height).toStdString());
}

BENCHMARK(BM_MovieEncode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_WriterAtCameraRate)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the writer hands its outcome to the main thread
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
