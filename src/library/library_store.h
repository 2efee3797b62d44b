#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <span>

namespace kelvarion {

// What the picture and the movie library share: the records of one library file in a media
// folder, oldest first, the look-ups by file name (from the newest record) and the whole-file
// writes. Thread: main.
class LibraryStore {
public:
    // What tells one library from the other.
    struct Layout {
        const char* libraryFileName;
        const char* filenameKey;
        // The keys of a record, in the order of the values that make a new one.
        std::span<const char* const> recordKeys;
        // Log formats; %@ is the library file.
        const char* addFailedFormat;
        const char* updateFailedFormat;
    };

    const QString& libraryCompleteFilenameString() const { return libraryCompleteFilenameString_; }
    // Replaces the newest record of path by data as given and writes the file; no match: nothing.
    void updateDataForFilename(const QString& path, const QVariantMap& data);

protected:
    // Opens the library of folder; an unreadable file there is kept aside.
    LibraryStore(const Layout& layout, const QString& folder);
    ~LibraryStore() = default;

    QString libraryPathIn(const QString& folder) const;
    const QString& filenameKey() const { return filenameKey_; }
    QString filenameOf(const QVariant& record) const;
    // Appends the record made from the values (in key order) and writes the file. False when it
    // was not stored in the file; a record kept in memory is written with the next change.
    bool addRecord(const QVariantList& data);
    // The newest record whose file name is exactly path.
    std::optional<QVariantMap> recordForFilename(const QString& path) const;
    // Index of the newest record that matches, or -1.
    qsizetype indexOfFilename(const QString& path) const;
    bool writeLibrary();

    // nullopt while the store has no array.
    std::optional<QVariantList> records_;
    QString libraryCompleteFilenameString_;

private:
    Layout layout_;
    QString filenameKey_;
};

} // namespace kelvarion
