#include "library/movie_clips_data_manager.h"

#include "library/library_file.h"
#include "platform/notification_names.h"
#include "platform/system_log.h"

#include <QDir>
#include <QMultiHash>

namespace kelvarion {

namespace {

const char* const kMovieKeys[MovieClipsDataManager::kRecordSize] = {
    names::kMovieFilename,
    names::kProductID,
    names::kTextComment,
};

QString lastPathComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const LibraryStore::Layout kMovieLibrary{
    names::kMovieLibraryFileName,
    names::kMovieFilename,
    kMovieKeys,
    "Failed to add new movie data to library %@",
    "Failed to update movie library %@",
    false,
};

} // namespace

MovieClipsDataManager::MovieClipsDataManager(const QString& moviePath)
    : LibraryStore(kMovieLibrary, moviePath) {
}

void MovieClipsDataManager::updateFilenameWithNewPreferencePath(const QString& newMoviePath) {
    const QString newLibraryPath = libraryPathIn(newMoviePath);
    // What the old library still has to write goes to the old file.
    flush();
    if (!records()) {
        // Nothing in memory to carry over: open the new folder's library as at start.
        libraryCompleteFilenameString_ = newLibraryPath;
        setRecords(libraryfile::load(newLibraryPath));
        return;
    }

    QVariantList repointed;
    repointed.reserve(records()->size());
    for (const QVariant& value : *records()) {
        QVariantMap record = value.toMap();
        record.insert(filenameKey(),
                      QDir(newMoviePath).filePath(lastPathComponent(filenameOf(value))));
        repointed.append(record);
    }

    // A library already in the new folder keeps its records, ahead of the re-pointed ones so that
    // the look-ups still find the records this store held.
    const std::optional<QVariantList> present = libraryfile::load(newLibraryPath);
    if (!present) {
        // Neither readable nor movable: never write over it.
        systemLogFormat("Failed to update movie library with new preference path: %@",
                        newLibraryPath);
        return;
    }
    QVariantList merged = *present + repointed;
    // Moving back and forth must not multiply records: of identical copies only the last stays.
    QMultiHash<QString, qsizetype> laterByName;
    QList<bool> keep(merged.size(), true);
    for (qsizetype i = merged.size() - 1; i >= 0; --i) {
        const QString name = filenameOf(merged.at(i));
        const QVariantMap record = merged.at(i).toMap();
        const auto range = laterByName.equal_range(name);
        for (auto it = range.first; it != range.second && keep[i]; ++it)
            keep[i] = merged.at(*it).toMap() != record;
        if (keep[i])
            laterByName.insert(name, i);
    }
    QVariantList kept;
    kept.reserve(merged.size());
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (keep[i])
            kept.append(merged.at(i));
    merged = std::move(kept);

    setRecords(std::move(merged));
    libraryCompleteFilenameString_ = newLibraryPath;
    requestWrite("Failed to update movie library with new preference path: %@");
}

} // namespace kelvarion
