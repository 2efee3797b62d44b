/*
 * Creates and deletes one folder below the private runtime directory. Both operations work out the
 * same location afresh and check it with isOwnDirectory before they rely on what is there.
 * Deletion then walks the tree through directory descriptors, depth first, and takes away the
 * emptied folder last. Failures go to the log, and only prepare() tells its caller, by an empty
 * path.
 */
#include "platform/temporary_share_folder.h"

#include "platform/runtime_directory.h"
#include "platform/system_log.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

namespace {

// Removes everything inside the open directory dirFd without following links, then closes it.
// 0, or the errno of the first failure.
int removeContents(int dirFd) {
    // On success the stream owns dirFd and closedir() closes it; on failure it is still ours to
    // close, after errno has been saved from that call.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        const int error = errno;
        ::close(dirFd);
        return error;
    }
    int result = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // The first error is kept and the walk goes on, so one stubborn entry does not save
            // the rest.
            result = result ? result : errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child =
                ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = child < 0 ? errno : removeContents(child);
            if (error != 0) {
                result = result ? result : error;
                continue;
            }
            if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
                result = result ? result : errno;
        } else if (::unlinkat(dirFd, name, 0) != 0) {
            result = result ? result : errno;
        }
    }
    ::closedir(dir);
    return result;
}

void logRemovalFailure(const QString& path, int error) {
    systemLogFormat("Failed to remove temp folder %@", path);
    systemLogFormat("Failed to remove temp folder error code: %ld  description:%@",
                    static_cast<qint64>(error), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString TemporaryShareFolder::path() {
    const QString base = privateRuntimeDirectory();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Kelvarion");
}

QString TemporaryShareFolder::prepare() {
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    const QByteArray encoded = QFile::encodeName(folder);
    // An existing entry is no failure yet: it may be a folder from an earlier run, or a file or
    // link, which the check below turns down.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        systemLogFormat("Failed to create the sharing folder %@: %@", folder,
                        QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    int error = 0;
    if (!isOwnDirectory(folder, false, &error)) {
        systemLogFormat("Refusing to use the sharing folder %@: %@", folder,
                        QString::fromLocal8Bit(std::strerror(error)));
        return {};
    }
    ::chmod(encoded.constData(), 0700);
    return folder;
}

void TemporaryShareFolder::remove() {
    const QString folder = path();
    if (folder.isEmpty())
        return;
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0) {
        if (errno != ENOENT)
            logRemovalFailure(folder, errno);
        return;
    }
    int error = 0;
    if (!isOwnDirectory(folder, false, &error)) {
        logRemovalFailure(folder, error);
        return;
    }
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the check.
    const int dirFd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = dirFd < 0 ? errno : removeContents(dirFd);
    // rmdir() takes only an empty directory, so it is tried only after the contents went without
    // error.
    if (error == 0 && ::rmdir(encoded.constData()) != 0)
        error = errno;
    if (error != 0)
        logRemovalFailure(folder, error);
}

} // namespace kelvarion
