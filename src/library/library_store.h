#pragma once

#include "library/library_writer.h"
#include "library/record_index.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace kelvarion {

// What the picture and the movie library share: the records of one library file in a media
// folder, oldest first, the look-ups by path (the newest record, found through an index) and the
// whole-file writes, which a writer thread does so that no change waits for the disk. A change
// that could not be written stays pending: the next change writes it with itself, flush() (at
// quit) tries it again, and the failure handler hears of it once. Thread: main.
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
        // Whether records are also found by the last path component of their file.
        bool indexFileNames;
    };
    // Told once when the library cannot be written (again after a write that worked): the library
    // file and the reason (a full disk reads "The disk is full").
    using WriteFailureHandler = std::function<void(const QString& library, const QString& reason)>;

    const QString& libraryCompleteFilenameString() const { return libraryCompleteFilenameString_; }
    // Replaces the newest record of path by data as given and writes the file; no match: nothing.
    void updateDataForFilename(const QString& path, const QVariantMap& data);
    // Whether a record names exactly this path; constant time.
    bool hasRecordForFilename(const QString& path) const;

    void setWriteFailureHandler(WriteFailureHandler handler) {
        failureHandler_ = std::move(handler);
    }
    // Waits until every change is written, trying a failed write once more. True when the file
    // holds every change; false (logged) when one could not be written.
    bool flush();
    // Changes made that are not in the file yet (being written, or failed).
    bool hasUnwrittenChanges() const;

protected:
    // Opens the library of folder; an unreadable file there is kept aside.
    LibraryStore(const Layout& layout, const QString& folder);
    // Writes what is pending before it goes.
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    QString libraryPathIn(const QString& folder) const;
    const QString& filenameKey() const { return filenameKey_; }
    // The record's file path; empty when it has none (or not as a string).
    QString filenameOf(const QVariant& record) const;
    // Appends the record made from the values (in key order) and has the file written. False when
    // it was refused: the wrong number of values, or a store without its array.
    bool addRecord(const QVariantList& data);
    // The newest record whose file name is exactly path.
    std::optional<QVariantMap> recordForFilename(const QString& path) const;
    // Index of the newest record with that exact path, or -1.
    qsizetype indexOfFilename(const QString& path) const;
    // Index of the newest record whose file has this last path component, or -1 (only with
    // Layout::indexFileNames).
    qsizetype indexOfFileName(const QString& fileName) const;
    // Replaces the record at index, keeping the indexes right.
    void replaceRecord(qsizetype index, const QVariantMap& record);
    // A new array (or none), with its indexes.
    void setRecords(std::optional<QVariantList> records);
    const std::optional<QVariantList>& records() const { return records_; }
    // Hands the current array to the writer; failureFormat is logged if the write fails.
    void requestWrite(const char* failureFormat);

    QString libraryCompleteFilenameString_;

private:
    void indexRecord(const QVariant& record, qsizetype index);
    void unindexRecord(const QVariant& record, qsizetype index);
    // Main thread: takes in the writer's results (logs, the failure handler).
    void collectWriteResults();

    Layout layout_;
    QString filenameKey_;
    // nullopt while the store has no array.
    std::optional<QVariantList> records_;
    RecordIndex byPath_;
    RecordIndex byFileName_;

    quint64 generation_ = 0;   // of the newest change handed to the writer
    quint64 seenFailure_ = 0;  // the newest failure already logged
    bool failureTold_ = false; // the handler heard of the failure under way
    const char* failureFormat_ = nullptr;
    WriteFailureHandler failureHandler_;
    // Lets the writer's notices reach the store only while it exists.
    std::shared_ptr<LibraryStore*> self_;
    LibraryWriter writer_;
};

} // namespace kelvarion
