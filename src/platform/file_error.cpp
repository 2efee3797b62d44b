#include "platform/file_error.h"

#include "platform/strings_table.h"

#include <cerrno>
#include <cstring>

namespace kelvarion {

bool isDiskFull(int errnoValue) {
    return errnoValue == ENOSPC || errnoValue == EDQUOT;
}

QString fileErrorText(int errnoValue, const QString& folder) {
    if (isDiskFull(errnoValue))
        return localizedFormat(QStringLiteral("The disk is full"), folder);
    char buffer[256];
    // The GNU strerror_r returns the message, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(errnoValue, buffer, sizeof buffer));
}

} // namespace kelvarion
