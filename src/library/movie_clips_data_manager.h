#pragma once

#include "library/library_store.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// The movie library: one Movie record per movie ("MovieFilename", "ProductID", "TextComment"),
// oldest first, kept in "OrvaKestMovieLibrary.xml" in the movies folder. Every change has the
// whole file rewritten atomically by the store's writer thread. Look-ups find the newest record
// of a path in constant time. Thread: main.
class MovieClipsDataManager : public LibraryStore {
public:
    static constexpr int kRecordSize = 3;

    // Opens the library of the movies folder; an unreadable file there is kept aside.
    explicit MovieClipsDataManager(const QString& moviePath);

    // Appends the record made from the three values (in key order) and has the file written.
    // False when it was refused (not three values, or no array); a write that fails is retried.
    bool addNewMovieData(const QVariantList& data) { return addRecord(data); }
    // The newest record whose "MovieFilename" is exactly path.
    std::optional<QVariantMap> movieDataForFilename(const QString& path) const {
        return recordForFilename(path);
    }
    // Re-points every record into the new movies folder and keeps the library there. A library
    // already in that folder is merged in, its records first, so none of them is lost.
    void updateFilenameWithNewPreferencePath(const QString& newMoviePath);

    // The records, oldest first; nullopt when the file could not be read nor moved aside.
    const std::optional<QVariantList>& movieClipsData() const { return records(); }
};

} // namespace kelvarion
