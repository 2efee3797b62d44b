#include "library/image_clips_data_manager.h"
#include "platform/plist_codec.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using kelvarion::ImageClipsDataManager;

namespace {

QVariantMap record(const QString& root, int i) {
    return {{"ImageFilename",
             QString("%1/Default/20240828_1405%2.png").arg(root).arg(i, 5, 10, QChar('0'))},
            {"TimeStamp", QString("20240828_1405%1").arg(i, 5, 10, QChar('0'))},
            {"DigtalZoom", 1.0},
            {"Magnification", 52.5},
            {"ProductID", 2528},
            {"TextComment", ""},
            {"DeviceSerialNumber", ""}};
}

// The cost of one snapshot's record on a library that has grown to n records: the whole file is
// rewritten each time.
void BM_AppendOneRecord(benchmark::State& state) {
    QTemporaryDir dir;
    QVariantList records;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        records.append(record(dir.path(), i));
    kelvarion::plist::writeFileAtomically(dir.filePath("OrvaKestImageLibrary.xml"), records);
    ImageClipsDataManager store(dir.path());
    int i = n;
    for (auto _ : state) {
        const QVariantMap r = record(dir.path(), i++);
        const bool stored = store.addNewImageData(
            {r["ImageFilename"], r["TimeStamp"], 1.0f, 52.5f, 2528, QString(), QString()});
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_AppendOneRecord)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenLibrary(benchmark::State& state) {
    QTemporaryDir dir;
    QVariantList records;
    for (int i = 0; i < int(state.range(0)); ++i)
        records.append(record(dir.path(), i));
    kelvarion::plist::writeFileAtomically(dir.filePath("OrvaKestImageLibrary.xml"), records);
    for (auto _ : state) {
        ImageClipsDataManager store(dir.path());
        benchmark::DoNotOptimize(store.imageClipsData());
    }
}
BENCHMARK(BM_OpenLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
