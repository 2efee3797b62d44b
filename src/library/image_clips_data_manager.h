#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// The picture library: one Picture record per picture ("ImageFilename", "TimeStamp",
// "DigtalZoom", "Magnification", "ProductID", "TextComment", "DeviceSerialNumber"), oldest first,
// kept in "OrvaKestImageLibrary.xml" in the pictures root folder. Every change rewrites the whole
// file atomically. Look-ups walk from the newest record. Thread: main.
class ImageClipsDataManager {
public:
    static constexpr int kRecordSize = 7;

    // Opens the library of the pictures root folder; an unreadable file there is kept aside.
    explicit ImageClipsDataManager(const QString& imagePath);

    // Appends the record made from the seven values (in key order) and writes the file. False
    // when it was not stored in the file; a record kept in memory is written with the next change.
    bool addNewImageData(const QVariantList& data);
    // The newest record whose "ImageFilename" is exactly path.
    std::optional<QVariantMap> imageDataForFilename(const QString& path) const;
    // The newest record with the file name of path, re-pointed to path and written back.
    std::optional<QVariantMap> imageDataForFilenameUpdatePath(const QString& path);
    // Replaces the newest record of path by data as given and writes the file; no match: nothing.
    void updateDataForFilename(const QString& path, const QVariantMap& data);
    // Opens the library of another pictures root (call releaseImageData first).
    void updateFilenameWithNewPreferencePath(const QString& newImagePath);
    // Drops the records in memory; the file stays.
    void releaseImageData();

    const QString& libraryCompleteFilenameString() const { return libraryCompleteFilenameString_; }
    // The records, oldest first; nullopt while the store has no array (released, or its file
    // could not be read nor moved aside).
    const std::optional<QVariantList>& imageClipsData() const { return imageClipsData_; }

private:
    // Index of the newest record that matches, or -1.
    qsizetype indexOfFilename(const QString& path) const;
    bool writeLibrary();

    std::optional<QVariantList> imageClipsData_;
    QString libraryCompleteFilenameString_;
};

} // namespace kelvarion
