#pragma once

#include <QString>

namespace kelvarion {

// The text of a failed file operation for logs and alerts: a full disk or quota (ENOSPC, EDQUOT)
// reads "The disk is full" with the folder it happened in; any other error its system message.
// Thread: any.
QString fileErrorText(int errnoValue, const QString& folder);

// True for the errno values of a disk with no room left.
bool isDiskFull(int errnoValue);

} // namespace kelvarion
