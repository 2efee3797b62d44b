#pragma once

#include <QString>

namespace kelvarion {

// Moves of clips between the media folders. Thread: any.
namespace clipfiles {

// Moves a file or folder to a new path that must not exist yet: nothing is ever overwritten.
// False with the error's code and description when it was not moved.
bool moveWithoutReplacing(const QString& from, const QString& to, int* errorCode = nullptr,
                          QString* description = nullptr);

// Creates the folder when nothing is at the path (no parents); true when a folder is there.
bool ensureFolder(const QString& path);

} // namespace clipfiles
} // namespace kelvarion
