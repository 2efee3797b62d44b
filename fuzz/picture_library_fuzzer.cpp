// The picture library's reader and store on any bytes as "OrvaKestImageLibrary.xml".
#include "library/image_clips_data_manager.h"
#include "library_fuzzer.h"
#include "platform/notification_names.h"

using namespace kelvarion;

// The exercise runs lookups and updates on what was read, then adds one record; fuzzLibrary
// flushes, reopens the store and compares the count of records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::fuzzLibrary<ImageClipsDataManager>(
        "pictures", names::kImageLibraryFileName, data, size,
        [](ImageClipsDataManager& store, const QString& folder) {
            if (!store.imageClipsData())
                std::abort(); // a file in a writable folder is read or kept aside
            // A copy of the list: the updates below may change the store's own while this loop
            // runs.
            const QVariantList records = *store.imageClipsData();
            // Eight records at most, to bound the work for one input.
            for (const QVariant& record : records.mid(0, 8)) {
                // A record without a name gives an empty path, which goes to the lookups too.
                const QString path = record.toMap().value(names::kImageFilename).toString();
                (void)store.imageDataForFilename(path);
                (void)store.imageDataForFilenameUpdatePath(folder + QStringLiteral("/Moved/") +
                                                           path.section(QLatin1Char('/'), -1));
                store.updateDataForFilename(path, record.toMap());
            }
            const QString added = folder + QStringLiteral("/Default/added.png");
            if (!store.addNewImageData({added, QString(), 1.0, 52.5, 2528, QString(), QString()}) ||
                !store.hasRecordForFilename(added))
                std::abort();
        },
        [](const ImageClipsDataManager& store) { return store.imageClipsData()->size(); });
}
