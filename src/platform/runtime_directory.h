#pragma once

#include <QString>

namespace kelvarion {

// The user's private folder for files of this run (the sharing folder, the single-instance
// socket): $XDG_RUNTIME_DIR when it is a real directory of this user that nobody else may enter,
// else "kelvarion-<uid>" in the temporary directory, created with mode 0700 and checked the same
// way. Empty when neither is safe to use (logged). Thread: any.
QString privateRuntimeDirectory();

// True when path is a directory itself (not a link to one), owned by this user.
// With privateOnly, group and others must also have no access at all.
bool isOwnDirectory(const QString& path, bool privateOnly, int* error = nullptr);

} // namespace kelvarion
