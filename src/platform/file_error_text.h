#pragma once

#include <QString>

namespace kelvarion {

// The user-facing reason for a failed file operation in folder: a full disk (or quota) is told
// as such, with the folder; anything else as the system's description of the errno.
// Thread: any.
QString fileErrorText(int error, const QString& folder);

// True for the errno values of a disk with no room left.
bool isDiskFull(int error);

} // namespace kelvarion
