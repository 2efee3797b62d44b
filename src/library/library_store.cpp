#include "library/library_store.h"

#include "library/library_file.h"
#include "platform/system_log.h"

#include <QDir>

namespace kelvarion {

LibraryStore::LibraryStore(const Layout& layout, const QString& folder)
    : layout_(layout)
    , filenameKey_(QString::fromLatin1(layout.filenameKey)) {
    records_ = libraryfile::load(libraryPathIn(folder));
    libraryCompleteFilenameString_ = libraryPathIn(folder);
}

QString LibraryStore::libraryPathIn(const QString& folder) const {
    return QDir(folder).filePath(QString::fromLatin1(layout_.libraryFileName));
}

QString LibraryStore::filenameOf(const QVariant& record) const {
    return record.toMap().value(filenameKey_).toString();
}

bool LibraryStore::writeLibrary() {
    return records_ && libraryfile::write(libraryCompleteFilenameString_, *records_);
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
    records_->append(record);
    if (!writeLibrary()) {
        systemLogFormat(layout_.addFailedFormat, libraryCompleteFilenameString_);
        return false;
    }
    return true;
}

qsizetype LibraryStore::indexOfFilename(const QString& path) const {
    if (!records_)
        return -1;
    for (qsizetype i = records_->size() - 1; i >= 0; --i)
        if (filenameOf(records_->at(i)) == path)
            return i;
    return -1;
}

std::optional<QVariantMap> LibraryStore::recordForFilename(const QString& path) const {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return std::nullopt;
    return records_->at(index).toMap();
}

void LibraryStore::updateDataForFilename(const QString& path, const QVariantMap& data) {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return;
    (*records_)[index] = data;
    if (!writeLibrary())
        systemLogFormat(layout_.updateFailedFormat, libraryCompleteFilenameString_);
}

} // namespace kelvarion
