/*
 * Converts product IDs to lookup strings and back, and tests such a string against ID ranges.
 */
#include "camera/pid_ranges.h"

namespace kelvarion {

QString pidStringFor(int pid) {
    return QStringLiteral("0") + QString::number(static_cast<unsigned>(pid), 16);
}

std::optional<int> pidFromString(const QString& pidString) {
    // Nine characters are the leading 0 plus eight hex digits, the most that 32 bits can need.
    if (pidString.size() < 2 || pidString.size() > 9 || pidString[0] != QLatin1Char('0'))
        return std::nullopt;
    bool ok = false;
    const unsigned value = pidString.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    const int pid = static_cast<int>(value);
    // Only the canonical spelling counts: "09E0" or "009e0" are other strings.
    if (pidStringFor(pid) != pidString)
        return std::nullopt;
    return pid;
}

bool pidStringInRanges(const QString& pidString, std::span<const PidRange> ranges) {
    const std::optional<int> pid = pidFromString(pidString);
    // A string that doesn't parse matches no range.
    return pid && inRanges(*pid, ranges);
}

} // namespace kelvarion
