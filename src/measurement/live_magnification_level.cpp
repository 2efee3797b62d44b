/*
 * Keeps one camera's magnification in the settings as eight bytes and finds it again by product
 * ID. Storing packs the pair into a byte array inside a one-entry map. The lookup walks the values
 * of that map, decodes each one and compares product IDs, so the entry's key plays no part in
 * reading.
 */
#include "measurement/live_magnification_level.h"

#include "platform/notification_names.h"
#include "platform/settings_store.h"

#include <QVariantMap>
#include <QtEndian>

#include <cmath>

namespace kelvarion {

namespace {
constexpr qsizetype kLevelSize = 8;
} // namespace

QByteArray encodeLiveMagnificationLevel(const LiveMagnificationLevel& level) {
    QByteArray bytes(kLevelSize, '\0');
    // The float fills bytes 0 to 3 and the integer bytes 4 to 7: 1.0 with product ID 2 becomes 00
    // 00 80 3f 02 00 00 00.
    qToLittleEndian(level.magnification, bytes.data());
    qToLittleEndian(level.productId, bytes.data() + 4);
    return bytes;
}

std::optional<LiveMagnificationLevel> decodeLiveMagnificationLevel(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    // Extra bytes are ignored, but with fewer the reads below would run past the end.
    if (bytes.size() < kLevelSize)
        return std::nullopt;
    LiveMagnificationLevel level;
    level.magnification = qFromLittleEndian<float>(bytes.constData());
    level.productId = qFromLittleEndian<std::int32_t>(bytes.constData() + 4);
    // A magnification that is no number would make every live measurement one.
    if (!std::isfinite(level.magnification))
        return std::nullopt;
    return level;
}

void storeLiveMagnificationLevel(SettingsStore& settings, const LiveMagnificationLevel& level) {
    settings.setObject(QString::fromLatin1(names::pref::kLiveMagnificationLevel),
                       QVariantMap{{QString::fromLatin1(names::kMagLevelPIDFirstDevice),
                                    encodeLiveMagnificationLevel(level)}});
}

float getDefaultMagnificationLevelForPID(const SettingsStore& settings, std::int32_t productId) {
    const QVariantMap stored =
        settings.dictionaryForKey(QString::fromLatin1(names::pref::kLiveMagnificationLevel));
    float result = 0.0f;
    for (const QVariant& value : stored) {
        const std::optional<LiveMagnificationLevel> level = decodeLiveMagnificationLevel(value);
        if (level && level->productId == productId)
            result = level->magnification;
    }
    return result;
}

} // namespace kelvarion
