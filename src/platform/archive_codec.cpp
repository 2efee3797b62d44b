/*
 * Packs a value into a dictionary of two entries, its type name and the value itself, and writes
 * that as a binary property list. The decoders share envelope, which parses the data and matches
 * the type name, so a colour archive handed to unarchiveValue is refused. What lies under the
 * value key they check themselves.
 */
#include "platform/archive_codec.h"

#include "platform/plist_codec.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace kelvarion {

namespace {
const QString kTypeKey = QStringLiteral("$archive");
const QString kValueKey = QStringLiteral("value");
const QString kColorType = QStringLiteral("RgbaColor");
const QString kValueType = QStringLiteral("Value");

std::optional<QVariantMap> envelope(const QByteArray& data, const QString& type) {
    const auto root = plist::parse(data);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = root->toMap();
    // A missing type entry reads as an empty string and so matches neither type name.
    if (map.value(kTypeKey).toString() != type || !map.contains(kValueKey))
        return std::nullopt;
    return map;
}
} // namespace

QByteArray archiveColor(const RgbaColor& c) {
    // The order red, green, blue, alpha is the format: unarchiveColor reads by position.
    QVariantMap map{{kTypeKey, kColorType},
                    {kValueKey, QVariantList{c.red, c.green, c.blue, c.alpha}}};
    return plist::serialize(map, plist::Format::Binary);
}

std::optional<RgbaColor> unarchiveColor(const QByteArray& data) {
    const auto map = envelope(data, kColorType);
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(kValueKey);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList parts = value.toList();
    if (parts.size() != 4)
        return std::nullopt;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts[i].toDouble(&ok);
        // isfinite catches NaN, for which both range comparisons are false.
        if (!ok || !std::isfinite(c[i]) || c[i] < 0.0 || c[i] > 1.0)
            return std::nullopt;
    }
    return RgbaColor{c[0], c[1], c[2], c[3]};
}

QByteArray archiveValue(const QVariant& value) {
    QVariantMap map{{kTypeKey, kValueType}, {kValueKey, value}};
    return plist::serialize(map, plist::Format::Binary);
}

std::optional<QVariant> unarchiveValue(const QByteArray& data, QMetaType::Type expected) {
    const auto map = envelope(data, kValueType);
    if (!map)
        return std::nullopt;
    QVariant value = map->value(kValueKey);
    // The stored type must match exactly; nothing is converted, so a number is refused where a
    // string is expected.
    if (expected != QMetaType::UnknownType && value.typeId() != expected)
        return std::nullopt;
    return value;
}

} // namespace kelvarion
