/*
 * Looks for product IDs of a fixed set in device records, stopping at the first match.
 */
#include "camera/kelvarion_sonix_driver.h"

#include "platform/notification_names.h"

#include <QVariantMap>

namespace kelvarion {

bool KelvarionSonixDriver::devicesUseSonixDriver(const QVariantList& records) {
    constexpr unsigned kSonixMask = 0xBB; // 0x0610 + bits 0, 1, 3, 4, 5, 7
    for (const QVariant& record : records) {
        const qint64 offset =
            record.toMap().value(QString::fromLatin1(names::kQeltProductID)).toLongLong() - 0x0610;
        // The range test keeps the shift valid. 0x0612 gives offset 2, whose bit in 0xBB is 0, so
        // it does not match.
        if (offset >= 0 && offset <= 7 && (kSonixMask >> offset) & 1u)
            return true;
    }
    return false;
}

} // namespace kelvarion
