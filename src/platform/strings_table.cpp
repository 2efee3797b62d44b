/*
 * Reads JSON files of key and text pairs into one hash and looks texts up in it. The shared table
 * is filled on first use from the resources under ":/strings" and does not change afterwards;
 * fromFiles() builds a separate one from given paths.
 */
#include "platform/strings_table.h"

#include "platform/system_log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelvarion {

namespace {
void loadInto(QHash<QString, QString>& texts, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        systemLogFormat("Failed to read the strings table %@", path);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Refuses broken JSON and also valid JSON whose top level is not an object; the other files
    // still load.
    if (!doc.isObject()) {
        systemLogFormat("Failed to parse the strings table %@: %@", path, error.errorString());
        return;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            continue;
        // Files load in name order, so a second text for a key would silently win.
        const auto known = texts.constFind(it.key());
        if (known != texts.cend() && *known != it.value().toString())
            systemLogFormat("The strings table %@ gives %@ a second text", path, it.key());
        // Replaces an earlier text, so the last file in the list wins; a repeat with the same text
        // goes unreported.
        texts.insert(it.key(), it.value().toString());
    }
}
} // namespace

const StringsTable& StringsTable::instance() {
    static const StringsTable table = [] {
        QStringList paths;
        const QDir dir(QStringLiteral(":/strings"));
        for (const QString& name :
             dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            paths.append(dir.filePath(name));
        return fromFiles(paths);
    }();
    return table;
}

StringsTable StringsTable::fromFiles(const QStringList& paths) {
    StringsTable table;
    for (const QString& path : paths)
        loadInto(table.texts_, path);
    return table;
}

QString StringsTable::text(const QString& key) const {
    // A key without a text comes back as itself, so a gap shows up on screen instead of leaving an
    // empty label.
    return texts_.value(key, key);
}

} // namespace kelvarion
