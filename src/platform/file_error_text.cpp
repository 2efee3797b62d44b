/*
 * Puts an errno value into words: isDiskFull picks the localized text that takes the folder,
 * strerror covers the rest without it.
 */
#include "platform/file_error_text.h"

#include "platform/strings_table.h"

#include <cerrno>
#include <cstring>

namespace kelvarion {

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

QString fileErrorText(int error, const QString& folder) {
    if (isDiskFull(error))
        return localizedFormat(QStringLiteral("The disk is full"), folder);
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace kelvarion
