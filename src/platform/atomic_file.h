#pragma once

#include <QByteArray>
#include <QString>

namespace kelvarion {

// Writes bytes to a temporary file in the same folder, flushes it to the disk and renames it into
// place, so that a failed or interrupted write never leaves a partial file (nor harms the file it
// replaces). A symbolic link is written through to the file it names; a dangling one is refused,
// never followed to create its target. False on failure, with the reason in *error (a full disk
// reads "The disk is full", see fileErrorText). Thread: any.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files that a write to path interrupted by the end of the process left
// beside it.
void removeStaleTemporaries(const QString& path);

// The name is one of the temporary files writeFileAtomically makes beside the file it writes.
bool isAtomicWriteTemporary(const QString& fileName);

} // namespace kelvarion
