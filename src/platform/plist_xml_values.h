#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace kelvarion::plist {

// The texts of the XML leaf values, read alike by the scanner and by QXmlStreamReader: never
// through the process locale. nullopt when the text is not such a value. Thread: any.
std::optional<QVariant> integerValue(QStringView text);
std::optional<QVariant> realValue(QStringView text);
std::optional<QVariant> dataValue(const QString& text);
std::optional<QVariant> dateValue(const QString& text);

// A dictionary or array being read: its values so far, and a key waiting for its value.
struct ContainerFrame {
    bool isDict = false;
    QVariantMap map;
    QVariantList list;
    QString key;
    bool hasKey = false;

    void add(QVariant value) {
        if (isDict) {
            map.insert(key, std::move(value));
            hasKey = false;
        } else {
            list.append(std::move(value));
        }
    }
    QVariant take() { return isDict ? QVariant(std::move(map)) : QVariant(std::move(list)); }
};

} // namespace kelvarion::plist
