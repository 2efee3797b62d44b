#pragma once

#include <QByteArray>
#include <QString>

namespace kelvarion {

// Writes bytes through a temporary file in the same folder and a rename, so that a failed or
// interrupted write never leaves a partial file (nor harms the file it replaces). False (and a
// reason) on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace kelvarion
