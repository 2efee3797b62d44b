// The library file: appending a record and opening the library, each beside libplist doing the
// same file in the same run. Each benchmark runs "now" and its reference interleaved, reports the
// median of each and their ratio (now / reference).
#include "../support/timing.h"
#include "library/image_clips_data_manager.h"
#include "platform/atomic_file.h"
#include "platform/plist_codec.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

using kelvarion::ImageClipsDataManager;

namespace {

using kelvarion::bench::Clock;
using kelvarion::bench::median;
using kelvarion::bench::msSince;

void report(benchmark::State& state, const std::vector<double>& now,
            const std::vector<double>& reference) {
    const double n = median(now), r = median(reference);
    state.counters["now_ms"] = n;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? n / r : 0;
}

QString picturePath(const QString& root, int i) {
    return QString("%1/Default/20240828_1405%2.png").arg(root).arg(i, 6, 10, QChar('0'));
}

QVariantList values(const QString& root, int i) {
    return {picturePath(root, i),
            QString("20240828_1405%1").arg(i, 6, 10, QChar('0')),
            1.0f,
            52.5f,
            2528,
            QString(),
            QString()};
}

QVariantMap record(const QString& root, int i) {
    const QVariantList v = values(root, i);
    return {{"ImageFilename", v[0]},   {"TimeStamp", v[1]}, {"DigtalZoom", 1.0},
            {"Magnification", 52.5},   {"ProductID", 2528}, {"TextComment", ""},
            {"DeviceSerialNumber", ""}};
}

QString makeLibrary(const QString& root, int n) {
    QVariantList records;
    records.reserve(n);
    for (int i = 0; i < n; ++i)
        records.append(record(root, i));
    const QString path = root + "/OrvaKestImageLibrary.xml";
    kelvarion::plist::writeFileAtomically(path, records);
    return path;
}

plist_t libplistRecord(const QString& root, int i) {
    plist_t dict = plist_new_dict();
    const QVariantList v = values(root, i);
    plist_dict_set_item(dict, "DeviceSerialNumber", plist_new_string(""));
    plist_dict_set_item(dict, "DigtalZoom", plist_new_real(1.0));
    plist_dict_set_item(dict, "ImageFilename",
                        plist_new_string(v[0].toString().toUtf8().constData()));
    plist_dict_set_item(dict, "Magnification", plist_new_real(52.5));
    plist_dict_set_item(dict, "ProductID", plist_new_uint(2528));
    plist_dict_set_item(dict, "TextComment", plist_new_string(""));
    plist_dict_set_item(dict, "TimeStamp", plist_new_string(v[1].toString().toUtf8().constData()));
    return dict;
}

// The whole file rewritten by libplist from its tree, written and flushed to disk the same way.
void libplistRewrite(plist_t tree, const QString& path) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    kelvarion::writeFileAtomically(path, QByteArray(xml, qsizetype(length)));
    plist_to_xml_free(xml);
}

// One picture's record on a library of n records. "now" is what the interface waits for (the
// store's append; the writer thread then writes the file); "written" adds the wait until the file
// is on disk; the reference is libplist rewriting its tree plus the same atomic write and fsync.
void BM_AppendOneRecord(benchmark::State& state) {
    QTemporaryDir dir, referenceDir;
    const int n = int(state.range(0));
    makeLibrary(dir.path(), n);
    ImageClipsDataManager store(dir.path());
    plist_t tree = nullptr;
    {
        QFile file(makeLibrary(referenceDir.path(), n));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &tree);
    }
    const QString referencePath = referenceDir.path() + "/OrvaKestImageLibrary.xml";
    std::vector<double> now, written, reference;
    int i = n;
    for (auto _ : state) {
        const QVariantList next = values(dir.path(), i);
        auto start = Clock::now();
        benchmark::DoNotOptimize(store.addNewImageData(next));
        now.push_back(msSince(start));
        store.flush();
        written.push_back(msSince(start));
        state.SetIterationTime(now.back() / 1000);

        start = Clock::now();
        plist_array_append_item(tree, libplistRecord(referenceDir.path(), i));
        libplistRewrite(tree, referencePath);
        reference.push_back(msSince(start));
        ++i;
    }
    plist_free(tree);
    report(state, now, reference);
    state.counters["written_ms"] = median(written);
    state.counters["written_ratio"] = median(written) / median(reference);
}
BENCHMARK(BM_AppendOneRecord)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// Opening the library: read, parse, records and index; the reference is libplist parsing the
// same bytes into its tree.
void BM_OpenLibrary(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = makeLibrary(dir.path(), int(state.range(0)));
    std::vector<double> now, reference;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ImageClipsDataManager store(dir.path());
            benchmark::DoNotOptimize(store.imageClipsData());
            now.push_back(msSince(start));
        }
        state.SetIterationTime(now.back() / 1000);

        start = Clock::now();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        plist_t tree = nullptr;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &tree);
        reference.push_back(msSince(start));
        plist_free(tree);
    }
    report(state, now, reference);
}
BENCHMARK(BM_OpenLibrary)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
