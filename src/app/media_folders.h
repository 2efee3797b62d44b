#pragma once

#include <QStandardPaths>
#include <QString>

namespace kelvarion {

// The media folders' places and their creation. Thread: main.
namespace mediafolders {

// The folder "OrvaKest" in the user's XDG Pictures or Videos folder. The XDG folder is created
// when it is missing (one level). When the user has no such folder (none configured, or it is
// disabled by pointing it at home) the result is home + "OrvaKest", never home itself.
QString defaultRootFolder(QStandardPaths::StandardLocation location);

// Creates the folder when nothing at all exists at the path (a file counts), one level only:
// missing parents are not made. A failure logs failureFormat with the path and errorFormat with
// the error code and description. True when the folder was made or something was there.
bool createFolderIfMissing(const QString& path, const char* failureFormat, const char* errorFormat);

// path + "/" + component.
QString appending(const QString& path, const QString& component);

} // namespace mediafolders
} // namespace kelvarion
