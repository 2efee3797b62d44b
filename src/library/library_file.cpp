/*
 * Turns a library file into a list of record dictionaries and back. load() passes the bytes it
 * reads to parse() and, if that fails, moves the file out of the way, so that a later write() to
 * the same path does not replace content that could not be read.
 */
#include "library/library_file.h"

#include "platform/atomic_file.h"
#include "platform/kept_aside.h"
#include "platform/plist_codec.h"
#include "platform/system_log.h"

#include <QFile>
#include <QFileInfo>

namespace kelvarion::libraryfile {

std::optional<QVariantList> parse(const QByteArray& bytes, QString* error) {
    std::optional<QVariant> root = plist::parse(bytes, error);
    if (!root)
        return std::nullopt;
    if (root->typeId() != QMetaType::QVariantList) {
        if (error)
            *error = QStringLiteral("not an array");
        return std::nullopt;
    }
    QVariantList records = std::move(*root).toList();
    for (const QVariant& record : std::as_const(records))
        if (record.typeId() != QMetaType::QVariantMap) {
            if (error)
                *error = QStringLiteral("an array element that is not a dictionary");
            return std::nullopt;
        }
    return records;
}

std::optional<QVariantList> load(const QString& path) {
    removeStaleTemporaries(path);
    QString reason;
    // Asked before exists(), which follows links: a link to nothing would otherwise pass for a
    // missing file.
    if (isDanglingSymlink(path)) {
        reason = QStringLiteral("a symbolic link to nothing");
    } else {
        if (!QFileInfo::exists(path))
            return QVariantList{};
        QFile file(path);
        // A failed open and a failed parse both leave their reason and go on to keepAside() below.
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        else if (auto records = parse(file.readAll(), &reason))
            return records;
    }
    const QString aside = keepAside(path);
    // The file is still in its place, so the caller gets no array at all; LibraryStore then
    // refuses new records and requests no write.
    if (aside.isEmpty()) {
        systemLogFormat("The library file %@ could not be read (%@) nor kept aside", path, reason);
        return std::nullopt;
    }
    systemLogFormat("The library file %@ could not be read (%@) and was kept aside as %@", path,
                    reason, aside);
    return QVariantList{};
}

bool write(const QString& path, const QVariantList& records, QString* error) {
    return plist::writeFileAtomically(path, QVariant(records), error);
}

} // namespace kelvarion::libraryfile
