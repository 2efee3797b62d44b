// The picture grid's start-up fill of a large album, and the cell appended after a snapshot.
//
// BM_StartUpFill/N: the start-up load of an album of N pictures with their thumbnails into the
// grid on screen (offscreen platform), as the application does it: the folder listed on the
// start-up thread, the cells handed to the main thread, the thumbnails of the cells in view read
// by the grid's decoder thread. Reported: usable_ms (the first screenful's cells and thumbnails
// shown), filled_ms (every cell in and the last one selected, its screenful shown), max_stall_ms
// (the longest gap between two ticks of a 1 ms timer on the main thread), and beside them, in the
// same run, reference_ms: the bare work of a first screen (listing the folder and decoding one
// screenful of thumbnails with QImageReader on one thread), with the ratios. peak_rss_mb is the
// process's peak resident size after the run (run one size per process for its own figure;
// rss_before_mb is the process before its first fill).
//
// BM_AppendOneCell/N: one picture's cell appended to a grid that holds N, and the last cell
// selected, as after each snapshot; beside QList<QString>::append as the reference.
#include "../support/timing.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace kelvarion;

namespace {

using kelvarion::bench::Clock;
using kelvarion::bench::median;
using kelvarion::bench::msSince;

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The process with the application and an empty grid on screen, before any fill.
double g_rssBefore = 0;

// An album of n pictures (never opened by the fill) and their 80 x 60 JPEG thumbnails.
struct Album {
    explicit Album(int n) {
        const QString folder = dir.path() + "/Default";
        QDir().mkpath(folder + "/tn");
        std::vector<QByteArray> thumbnails;
        for (int k = 0; k < 16; ++k) {
            QImage image(80, 60, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(k * 22, 200, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 80);
            thumbnails.push_back(bytes);
        }
        for (int i = 0; i < n; ++i) {
            const QString name = QString("20240301_%1").arg(i, 9, 10, QChar('0'));
            QFile(folder + "/" + name + ".png").open(QIODevice::WriteOnly);
            QFile thumbnail(folder + "/tn/" + name + ".jpg");
            thumbnail.open(QIODevice::WriteOnly);
            thumbnail.write(thumbnails[std::size_t(i) % thumbnails.size()]);
        }
        path = folder;
    }
    QTemporaryDir dir;
    QString path;
};

Album& albumOf(int n) {
    static std::map<int, std::unique_ptr<Album>> albums;
    auto& album = albums[n];
    if (!album)
        album = std::make_unique<Album>(n);
    return *album;
}

// The picture grid in its scroll area, the size of the main window's.
struct GridOnScreen {
    GridOnScreen() {
        area.setWidget(grid);
        area.setWidgetResizable(false);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(210, 600);
        area.show();
        controller.setGrids(grid, nullptr);
    }
    ~GridOnScreen() { controller.stop(); }

    // Every cell in view filled and its thumbnail read.
    bool screenfulShown() {
        const QRect view(-grid->pos(), area.viewport()->size());
        const int first = std::max(0, view.top() / grid->rowPitch());
        const int last = std::min(grid->model().rowCount() - 1, view.bottom() / grid->rowPitch());
        int filled = 0;
        for (int row = first; row <= last; ++row)
            for (int column = 0; column < 2; ++column) {
                const ClipGridModel::Cell& cell = grid->model().cellAt(row, column);
                if (!cell.enabled)
                    continue;
                if (grid->cache().thumbnail({cell.thumbnail, cell.fallback}).isNull())
                    return false;
                ++filled;
            }
        return filled > 0;
    }

    VirtualScheduler scheduler;
    QScrollArea area;
    KelvarionSnapshotClipsMatrix* grid = new KelvarionSnapshotClipsMatrix(nullptr, &scheduler);
    ProcessState state;
    ThumbnailGridController controller{state};
};

// The bare work of a first screen: the folder listed and one screenful decoded.
double referenceFirstScreen(const Album& album, int screenful) {
    const auto start = Clock::now();
    const QStringList names = QDir(album.path).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < screenful && i < names.size(); ++i) {
        QImageReader reader(album.path + "/tn/" + QFileInfo(names[i]).completeBaseName() + ".jpg");
        benchmark::DoNotOptimize(reader.read());
    }
    return msSince(start);
}

void BM_StartUpFill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Album& album = albumOf(n);
    std::vector<double> usable, filled, stalls, reference;
    for (auto _ : state) {
        auto screen = std::make_unique<GridOnScreen>();
        screen->state.currentAlbumFolder.set(album.path);
        screen->state.albumThumbnailFolder.set(album.path + "/tn");
        QCoreApplication::processEvents();

        // Ticks of the main thread: the longest gap between two is its longest stall.
        double longest = 0;
        auto lastTick = Clock::now();
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(lastTick));
            lastTick = Clock::now();
        });

        std::atomic<bool> completed{false};
        const auto start = Clock::now();
        lastTick = start;
        ticks.start();
        std::thread startUp([&] { screen->controller.loadThumbnails([&] { completed = true; }); });
        double usableMs = -1;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (usableMs < 0 && screen->screenfulShown())
                usableMs = msSince(start);
            if (completed && screen->grid->model().selectedCount() == 1 &&
                screen->grid->model().nextAvailableRow() * 2 +
                        screen->grid->model().nextAvailableColumn() ==
                    n &&
                screen->screenfulShown())
                break;
            if (msSince(start) > 60000) {
                state.SkipWithError("the fill did not end");
                break;
            }
        }
        filled.push_back(msSince(start));
        ticks.stop();
        startUp.join();
        usable.push_back(usableMs);
        stalls.push_back(longest);
        reference.push_back(referenceFirstScreen(album, 18));
        state.SetIterationTime(filled.back() / 1000.0);
    }
    const double r = median(reference);
    state.counters["usable_ms"] = median(usable);
    state.counters["filled_ms"] = median(filled);
    state.counters["max_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["reference_ms"] = r;
    state.counters["usable_ratio"] = r > 0 ? median(usable) / r : 0;
    state.counters["filled_ratio"] = r > 0 ? median(filled) / r : 0;
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["rss_before_mb"] = g_rssBefore;
}
BENCHMARK(BM_StartUpFill)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AppendOneCell(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GridOnScreen screen;
    screen.state.albumThumbnailFolder.set("/nowhere/tn");
    for (int i = 0; i < n; ++i)
        screen.controller.addImage(QString("/nowhere/%1.png").arg(i));
    QCoreApplication::processEvents();
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QString("/nowhere/%1.png").arg(i));
    std::vector<double> now, reference;
    const QString path = "/nowhere/20240301_120000000.png";
    for (auto _ : state) {
        auto start = Clock::now();
        screen.controller.addImage(path);
        screen.controller.selectLastImageRowAndColumn();
        now.push_back(msSince(start) * 1000.0);
        start = Clock::now();
        list.append(path);
        benchmark::DoNotOptimize(list.constLast());
        reference.push_back(msSince(start) * 1000.0);
        state.SetIterationTime(now.back() / 1e6);
    }
    const double m = median(now), r = median(reference);
    state.counters["append_us"] = m;
    state.counters["reference_us"] = r;
    state.counters["ratio"] = r > 0 ? m / r : 0;
}
BENCHMARK(BM_AppendOneCell)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2000)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    {
        struct Empty {
            QScrollArea area;
            Empty() {
                area.setWidget(new KelvarionSnapshotClipsMatrix);
                area.show();
            }
        } empty;
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    g_rssBefore = peakRssMb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
