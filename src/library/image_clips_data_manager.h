#pragma once

#include "library/library_store.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// The picture library: one Picture record per picture ("ImageFilename", "TimeStamp",
// "DigtalZoom", "Magnification", "ProductID", "TextComment", "DeviceSerialNumber"), oldest first,
// kept in "OrvaKestImageLibrary.xml" in the pictures root folder. Every change has the whole file
// rewritten atomically by the store's writer thread. Look-ups find the newest record of a path or
// a file name in constant time. Thread: main.
class ImageClipsDataManager : public LibraryStore {
public:
    static constexpr int kRecordSize = 7;

    // Opens the library of the pictures root folder; an unreadable file there is kept aside.
    explicit ImageClipsDataManager(const QString& imagePath);

    // Appends the record made from the seven values (in key order) and has the file written.
    // False when it was refused (not seven values, or no array); a write that fails is retried.
    bool addNewImageData(const QVariantList& data) { return addRecord(data); }
    // The newest record whose "ImageFilename" is exactly path.
    std::optional<QVariantMap> imageDataForFilename(const QString& path) const {
        return recordForFilename(path);
    }
    // The newest record with the file name of path, re-pointed to path and written back.
    std::optional<QVariantMap> imageDataForFilenameUpdatePath(const QString& path);
    // Opens the library of another pictures root (call releaseImageData first).
    void updateFilenameWithNewPreferencePath(const QString& newImagePath);
    // Drops the records in memory; the file stays.
    void releaseImageData();

    // Whether a record names a file of this name (last path component) in any folder; constant
    // time.
    bool hasRecordForFileName(const QString& fileName) const {
        return indexOfFileName(fileName) >= 0;
    }

    // The records, oldest first; nullopt while the store has no array (released, or its file
    // could not be read nor moved aside).
    const std::optional<QVariantList>& imageClipsData() const { return records(); }
};

} // namespace kelvarion
