#pragma once

#include <QString>

namespace kelvarion {

// Moves the file (or the symbolic link itself) at path to the first free name of
// "<path>.unreadable", "<path>.unreadable-2" ..., never replacing a copy kept earlier, and
// returns that name; empty when it could not be moved. Thread: any.
QString keepAside(const QString& path);

// True when path is a symbolic link whose target does not exist: writing through it would create
// a file wherever it points.
bool isDanglingSymlink(const QString& path);

} // namespace kelvarion
