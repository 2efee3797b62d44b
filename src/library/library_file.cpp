#include "library/library_file.h"

#include "platform/plist_codec.h"
#include "platform/system_log.h"

#include <QFile>
#include <QFileInfo>

namespace kelvarion::libraryfile {

namespace {

bool isArrayOfDictionaries(const QVariant& root) {
    if (root.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList records = root.toList();
    for (const QVariant& record : records)
        if (record.typeId() != QMetaType::QVariantMap)
            return false;
    return true;
}

} // namespace

std::optional<QVariantList> load(const QString& path) {
    if (!QFileInfo::exists(path))
        return QVariantList{};
    const auto root = plist::readFile(path);
    if (root && isArrayOfDictionaries(*root))
        return root->toList();
    const QString aside = keepAside(path);
    if (aside.isEmpty()) {
        systemLogFormat("Failed to keep the unreadable library file aside: %@", path);
        return std::nullopt;
    }
    systemLogFormat("The library file %@ could not be read and was kept aside as %@", path, aside);
    return QVariantList{};
}

bool write(const QString& path, const QVariantList& records, QString* error) {
    return plist::writeFileAtomically(path, records, error);
}

QString keepAside(const QString& path) {
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        if (n > 9999)
            return {};
        aside = path + QStringLiteral(".unreadable-") + QString::number(n);
    }
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace kelvarion::libraryfile
