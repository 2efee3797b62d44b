/*
 * Finds or creates a folder that only the current user can enter. The environment's runtime
 * directory is tried first, then a per-user folder under the temporary directory, and both must
 * pass isOwnDirectory().
 */
#include "platform/runtime_directory.h"

#include "platform/system_log.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

// When error is given it receives 0 on success, otherwise an errno value, also for the failures
// found here rather than by the system. lstat() looks at a link itself instead of its target. With
// privateOnly, mode 0700 passes, while 0750 leaves 050 under the mask and gives EPERM.
bool isOwnDirectory(const QString& path, bool privateOnly, int* error) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    int problem = 0;
    if (S_ISLNK(st.st_mode))
        problem = ELOOP;
    else if (!S_ISDIR(st.st_mode))
        problem = ENOTDIR;
    else if (st.st_uid != ::getuid() || (privateOnly && (st.st_mode & 077) != 0))
        problem = EPERM;
    if (error)
        *error = problem;
    return problem == 0;
}

QString privateRuntimeDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnDirectory(runtime, true))
        return QDir::cleanPath(runtime);

    const QString fallback =
        QDir::tempPath() + QStringLiteral("/kelvarion-%1").arg(static_cast<qulonglong>(::getuid()));
    const QByteArray encoded = QFile::encodeName(fallback);
    // An existing folder is normal after an earlier run, but its owner and mode are unknown, so
    // the check below follows in either case.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        systemLogFormat("Failed to create the private folder %@: %@", fallback,
                        QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    int error = 0;
    if (!isOwnDirectory(fallback, true, &error)) {
        // Someone else's folder, a link, or one that others can enter: never use it.
        systemLogFormat("Refusing to use the private folder %@: %@", fallback,
                        QString::fromLocal8Bit(std::strerror(error)));
        return {};
    }
    return fallback;
}

} // namespace kelvarion
