// The movie library's reader and store on any bytes as "OrvaKestMovieLibrary.xml", moved to
// another movies folder and back.
#include "library/movie_clips_data_manager.h"
#include "library_fuzzer.h"
#include "platform/notification_names.h"

using namespace kelvarion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::fuzzLibrary<MovieClipsDataManager>(
        "movies", names::kMovieLibraryFileName, data, size,
        [](MovieClipsDataManager& store, const QString& folder) {
            if (!store.movieClipsData())
                std::abort();
            const QString added = folder + QStringLiteral("/added.mov");
            if (!store.addNewMovieData({added, 2528, QString()}) ||
                !store.hasRecordForFilename(added))
                std::abort();
            const QString other = folder + QStringLiteral("/other");
            QDir().mkpath(other);
            store.updateFilenameWithNewPreferencePath(other);
            if (!store.movieDataForFilename(other + QStringLiteral("/added.mov")))
                std::abort(); // a record lost in the move
            store.updateFilenameWithNewPreferencePath(folder);
        },
        [](const MovieClipsDataManager& store) { return store.movieClipsData()->size(); });
}
