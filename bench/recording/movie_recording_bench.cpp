// Real-time recording throughput: the movie writer's conversion and H.264 encoding of camera
// frames, beside the ffmpeg command-line tool encoding the same raw frames with the same codec
// settings. Counters: fps (frames a second of wall time), cores (CPU time over wall time),
// fps_per_core (frames a second of CPU time), camera_fps and keeps_up (1 when fps reaches it).
// BM_WriterAtCameraRate hands frames over at the camera's rate, as the capture thread does, and
// counts the frames the writer had to drop.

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
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kelvarion;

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

double cpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

void report(benchmark::State& state, const CameraFormat& format, double frames, double wall,
            double cpu) {
    const double fps = wall > 0 ? frames / wall : 0;
    state.counters["fps"] = fps;
    state.counters["cores"] = wall > 0 ? cpu / wall : 0;
    state.counters["fps_per_core"] = cpu > 0 ? frames / cpu : 0;
    state.counters["camera_fps"] = format.fps;
    state.counters["keeps_up"] = fps >= format.fps ? 1 : 0;
    state.SetItemsProcessed(std::int64_t(frames));
    state.SetLabel(QStringLiteral("%1x%2").arg(format.width).arg(format.height).toStdString());
}

// The writer thread's work for a movie: colour conversion, encoding and muxing, as fast as it
// goes.
void BM_MovieWriterEncode(benchmark::State& state) {
    const CameraFormat& format = formatOf(state);
    const std::vector<QImage> frames = makeFrames(format);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bench.mov"));
    double wall = 0;
    double cpu = 0;
    double written = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        MovieFileWriter writer;
        MovieTrackFormat track;
        track.width = format.width;
        track.height = format.height;
        track.nominalFrameRate = format.fps;
        if (!writer.open(path, track)) {
            state.SkipWithError(writer.errorText().toStdString().c_str());
            return;
        }
        const std::int64_t step = std::int64_t(MovieFileWriter::kTimescale / format.fps);
        for (int i = 0; i < kFramesPerRun; ++i)
            writer.appendImage(frames[std::size_t(i) % frames.size()], i * step, step);
        writer.finish();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        written += kFramesPerRun;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, format, written, wall, cpu);
}

// The same frames as raw BGRA through the ffmpeg tool with the same settings.
void BM_FfmpegToolEncode(benchmark::State& state) {
    const CameraFormat& format = formatOf(state);
    const std::vector<QImage> frames = makeFrames(format);
    QTemporaryDir folder;
    const QString raw = QDir(folder.path()).filePath(QStringLiteral("frames.bgra"));
    const QString movie = QDir(folder.path()).filePath(QStringLiteral("ffmpeg.mov"));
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
    std::vector<std::string> args = {"ffmpeg", "-nostdin",    "-loglevel", "error",    "-y",
                                     "-f",     "rawvideo",    "-pix_fmt",  "bgra",     "-s",
                                     size,     "-r",          rate,        "-i",       in,
                                     "-an",    "-c:v",        "libx264",   "-preset",  "veryfast",
                                     "-tune",  "zerolatency", "-crf",      "23",       "-bf",
                                     "0",      "-threads",    threads,     "-pix_fmt", "yuv420p",
                                     "-f",     "mov",         out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    double wall = 0;
    double cpu = 0;
    double written = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the ffmpeg tool failed or is not installed");
            return;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += elapsed;
        cpu += cpuSeconds(usage);
        written += kFramesPerRun;
        state.SetIterationTime(elapsed);
    }
    report(state, format, written, wall, cpu);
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

BENCHMARK(BM_MovieWriterEncode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FfmpegToolEncode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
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
