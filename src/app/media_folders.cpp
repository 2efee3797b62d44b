/*
 * Works out where media folders lie and makes them one level at a time. Existence is tested with
 * lstat before mkdir, and a failed mkdir is logged, never thrown. defaultRootFolder returns its
 * path even then, so a result does not prove that the folder exists.
 */
#include "app/media_folders.h"

#include "platform/system_log.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kelvarion::mediafolders {

namespace {
// lstat does not follow links, so a dangling symbolic link counts as present and mkdir is not
// tried on it.
bool existsAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

QString appending(const QString& path, const QString& component) {
    if (path.endsWith(QLatin1Char('/')))
        return path + component;
    return path + QLatin1Char('/') + component;
}

QString defaultRootFolder(QStandardPaths::StandardLocation location) {
    const QString home = QDir::homePath();
    const QString orvaKest = QStringLiteral("OrvaKest");
    QString base = QStandardPaths::writableLocation(location);
    if (!base.isEmpty())
        base = QDir::cleanPath(base);
    // With home "/home/u", a base of "/home/u/" was cleaned to "/home/u" above, matches here and
    // gives "/home/u/OrvaKest".
    if (base.isEmpty() || base == QDir::cleanPath(home) || base == QStringLiteral("/"))
        return appending(home, orvaKest);
    if (!existsAt(base) && ::mkdir(QFile::encodeName(base).constData(), 0777) != 0)
        systemLogFormat("Failed to create the folder %@: %@", base,
                        QString::fromLocal8Bit(std::strerror(errno)));
    return appending(base, orvaKest);
}

bool createFolderIfMissing(const QString& path, const char* failureFormat,
                           const char* errorFormat) {
    if (existsAt(path))
        return true;
    if (!path.isEmpty() && ::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    // errno is copied before the first log call, which could overwrite it. An empty path never
    // reached mkdir, so ENOENT stands in.
    const int error = path.isEmpty() ? ENOENT : errno;
    systemLogFormat(failureFormat, path);
    systemLogFormat(errorFormat, static_cast<qint64>(error),
                    QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

} // namespace kelvarion::mediafolders
