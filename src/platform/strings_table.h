#pragma once

#include "platform/text_format.h"

#include <QHash>
#include <QString>

namespace kelvarion {

// The user-visible texts, looked up by key. The table is the set of JSON files under the
// ":/strings" resource folder (one object of key to text per file); a key without a text is
// shown as it stands. Thread: any (loaded once, read-only afterwards).
class StringsTable {
public:
    static const StringsTable& instance();

    QString text(const QString& key) const;
    bool contains(const QString& key) const { return texts_.contains(key); }

    // A table made from the given files, for tests.
    static StringsTable fromFiles(const QStringList& paths);

private:
    QHash<QString, QString> texts_;
};

// The displayed text of a key.
inline QString localizedString(const QString& key) {
    return StringsTable::instance().text(key);
}

// The text of a key used as a format with the given values (see formatText).
template <class... Args>
QString localizedFormat(const QString& key, const Args&... args) {
    return formatTextWith(localizedString(key), args...);
}

} // namespace kelvarion
