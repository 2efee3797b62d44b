/*
 * Holds a library's records in memory, finds them through indexes by path and by file name, and
 * hands the whole array to the writer after a change. Array and indexes must change together, or
 * look-ups return the wrong record. generation_ numbers the writes handed over; compared with the
 * numbers in the writer's status, it shows whether the file is up to date. Results are taken in on
 * the main thread, by the writer's notice or by flush().
 */
#include "library/library_store.h"

#include "library/library_file.h"
#include "platform/main_thread.h"
#include "platform/system_log.h"

#include <QCoreApplication>
#include <QDir>

namespace kelvarion {

namespace {

// ImageClipsDataManager splits paths the same way before it calls indexOfFileName(); if the two
// differed, its look-ups would miss.
QString lastPathComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// self_ is declared before writer_, so it is set by the time the callback takes its weak pointer.
// A notice that runs after the store is gone finds the pointer expired and does nothing.
LibraryStore::LibraryStore(const Layout& layout, const QString& folder)
    : libraryCompleteFilenameString_(
          QDir(folder).filePath(QString::fromLatin1(layout.libraryFileName)))
    , layout_(layout)
    , filenameKey_(QString::fromLatin1(layout.filenameKey))
    , self_(std::make_shared<LibraryStore*>(this))
    , writer_([store = std::weak_ptr<LibraryStore*>(self_)] {
        // Without an application (tools, benchmarks) the results are taken in by flush().
        if (QCoreApplication::instance() == nullptr)
            return;
        mainthread::runOnMain([store] {
            if (const auto alive = store.lock())
                (*alive)->collectWriteResults();
        });
    }) {
    setRecords(libraryfile::load(libraryCompleteFilenameString_));
}

LibraryStore::~LibraryStore() {
    // Whoever would be told may be going too: a last failure is only logged.
    failureHandler_ = nullptr;
    flush();
}

QString LibraryStore::libraryPathIn(const QString& folder) const {
    return QDir(folder).filePath(QString::fromLatin1(layout_.libraryFileName));
}

QString LibraryStore::filenameOf(const QVariant& record) const {
    // Reads the map in place instead of copying it. The cast is valid only for a QVariant that
    // holds a QVariantMap, which libraryfile::parse() checks and addRecord() and replaceRecord()
    // ensure.
    const QVariantMap& map = *static_cast<const QVariantMap*>(record.constData());
    const auto it = map.constFind(filenameKey_);
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return {};
    return it->toString();
}

// A record without a path stays in the array and in the file, but no look-up finds it.
void LibraryStore::indexRecord(const QVariant& record, qsizetype index) {
    const QString path = filenameOf(record);
    if (path.isEmpty())
        return;
    byPath_.add(path, index);
    if (layout_.indexFileNames)
        byFileName_.add(lastPathComponent(path), index);
}

void LibraryStore::unindexRecord(const QVariant& record, qsizetype index) {
    const QString path = filenameOf(record);
    if (path.isEmpty())
        return;
    byPath_.remove(path, index);
    if (layout_.indexFileNames)
        byFileName_.remove(lastPathComponent(path), index);
}

void LibraryStore::setRecords(std::optional<QVariantList> records) {
    records_ = std::move(records);
    byPath_.clear();
    byFileName_.clear();
    if (!records_)
        return;
    byPath_.reserve(records_->size());
    if (layout_.indexFileNames)
        byFileName_.reserve(records_->size());
    for (qsizetype i = 0; i < records_->size(); ++i)
        indexRecord(records_->at(i), i);
}

// The old record leaves the indexes while it is still in the array, because its own path names the
// entries to remove; the new record may have another path.
void LibraryStore::replaceRecord(qsizetype index, const QVariantMap& record) {
    unindexRecord(records_->at(index), index);
    writer_.detach(*records_);
    (*records_)[index] = record;
    indexRecord(records_->at(index), index);
}

void LibraryStore::requestWrite(const char* failureFormat) {
    if (!records_)
        return;
    // Only the pointer is kept until a result comes in, so the text must outlive the store, as a
    // literal does. If several writes are pending, the newest format is used.
    failureFormat_ = failureFormat;
    writer_.submit(libraryCompleteFilenameString_, *records_, ++generation_);
}

void LibraryStore::collectWriteResults() {
    const LibraryWriter::Status status = writer_.status();
    if (status.written >= generation_) {
        failureTold_ = false; // healthy again: a later failure is told anew
        return;
    }
    // With generation 5, written 3 and failed 5, the failure is logged once and then remembered as
    // seen. With generation 6, written 5 and failed 4 there is nothing to tell, since write 5
    // already held the whole array.
    if (status.failed <= seenFailure_ || status.failed <= status.written)
        return;
    seenFailure_ = status.failed;
    systemLogFormat(failureFormat_ ? failureFormat_ : layout_.updateFailedFormat,
                    libraryCompleteFilenameString_);
    systemLogFormat("The library file %@ could not be written: %@", libraryCompleteFilenameString_,
                    status.error);
    if (!failureTold_ && failureHandler_) {
        // Set before the call, so a handler that calls flush() is not called again from within
        // itself.
        failureTold_ = true;
        failureHandler_(libraryCompleteFilenameString_, status.error);
    }
}

bool LibraryStore::flush() {
    const LibraryWriter::Status status = writer_.flush();
    collectWriteResults();
    // Compared after the results are taken in, so a change made by the failure handler counts as
    // unwritten.
    return status.written >= generation_;
}

bool LibraryStore::hasUnwrittenChanges() const {
    return writer_.status().written < generation_;
}

bool LibraryStore::addRecord(const QVariantList& data) {
    const auto size = static_cast<qsizetype>(layout_.recordKeys.size());
    if (!records_ || data.size() != size) {
        systemLogFormat(layout_.addFailedFormat, libraryCompleteFilenameString_);
        return false;
    }
    QVariantMap record;
    for (qsizetype i = 0; i < size; ++i)
        record.insert(QString::fromLatin1(layout_.recordKeys[std::size_t(i)]), data.at(i));
    writer_.detach(*records_);
    records_->append(record);
    indexRecord(records_->constLast(), records_->size() - 1);
    requestWrite(layout_.addFailedFormat);
    return true;
}

qsizetype LibraryStore::indexOfFilename(const QString& path) const {
    return records_ ? byPath_.newest(path) : -1;
}

qsizetype LibraryStore::indexOfFileName(const QString& fileName) const {
    return records_ ? byFileName_.newest(fileName) : -1;
}

bool LibraryStore::hasRecordForFilename(const QString& path) const {
    return indexOfFilename(path) >= 0;
}

std::optional<QVariantMap> LibraryStore::recordForFilename(const QString& path) const {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return std::nullopt;
    return records_->at(index).toMap();
}

// The data replaces the whole record, so keys it lacks are lost, and without a path the record can
// no longer be looked up.
void LibraryStore::updateDataForFilename(const QString& path, const QVariantMap& data) {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return;
    replaceRecord(index, data);
    requestWrite(layout_.updateFailedFormat);
}

} // namespace kelvarion
