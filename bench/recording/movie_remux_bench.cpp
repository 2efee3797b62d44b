// The rewrite of a finished (fragmented) movie as a plain one, which every recording's finish
// and the start after a crash do, beside copying the same file (QFile::copy) and the ffmpeg
// command-line tool's stream copy of it. Counter: MB_per_s of movie rewritten, in wall time.

#include "capture/jpeg_codec.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_remuxer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelvarion;

namespace {

constexpr int kFrames = 300; // ten seconds of a 1280 x 960 camera at 30 frames a second

// A fragmented movie as the writer leaves it, of camera JPEGs stored as they are.
const QString& fragmentedMovie() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = QDir(folder.path()).filePath(QStringLiteral("fragments.mov"));
        MovieFileWriter writer;
        MovieTrackFormat format;
        format.codec = MovieTrackFormat::Codec::Jpeg;
        format.width = 1280;
        format.height = 960;
        format.plainWhenFinished = false;
        writer.open(file, format);
        for (int i = 0; i < kFrames; ++i) {
            QImage image(1280, 960, QImage::Format_RGB32);
            image.fill(QColor(40, 90 + i % 100, 160));
            QPainter(&image).fillRect((i * 9) % 1200, 0, 80, 960, Qt::white);
            writer.appendJpeg(encodeImageAsJpeg(image), i * 3000, 3000);
        }
        writer.finish();
        return file;
    }();
    return path;
}

double megabytes() {
    return double(QFile(fragmentedMovie()).size()) / (1024.0 * 1024.0);
}

void BM_RemuxToPlainMovie(benchmark::State& state) {
    QTemporaryDir folder;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("movie.mov"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(fragmentedMovie(), copy);
        state.ResumeTiming();
        if (!MovieRemuxer::toPlainMovie(copy).ok)
            state.SkipWithError("the rewrite failed");
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(megabytes() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemuxToPlainMovie)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Reference: the same bytes copied.
void BM_CopyFile(benchmark::State& state) {
    QTemporaryDir folder;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("movie.mov"));
    for (auto _ : state) {
        QFile::remove(copy);
        QFile::copy(fragmentedMovie(), copy);
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(megabytes() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Reference: the ffmpeg tool's stream copy into a plain movie.
void BM_FfmpegToolCopy(benchmark::State& state) {
    QTemporaryDir folder;
    std::string in = QFile::encodeName(fragmentedMovie()).toStdString();
    std::string out =
        QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("movie.mov"))).toStdString();
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y",  "-i",
                                     in,       "-c",       "copy",      "-f",    "mov", out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the ffmpeg tool failed or is not installed");
            return;
        }
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(megabytes() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegToolCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
