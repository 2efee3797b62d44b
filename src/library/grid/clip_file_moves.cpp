/*
 * Moves clips by renaming, without copying data, and makes single folders. A move to another file
 * system therefore fails with EXDEV and leaves the source in place.
 */
#include "library/grid/clip_file_moves.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace kelvarion::clipfiles {

namespace {
// Returns false so that a caller can report and return in one statement; either pointer may be
// null.
bool fail(int error, int* errorCode, QString* description) {
    if (errorCode)
        *errorCode = error;
    if (description)
        *description = QString::fromLocal8Bit(std::strerror(error));
    return false;
}
} // namespace

bool moveWithoutReplacing(const QString& from, const QString& to, int* errorCode,
                          QString* description) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (from.isEmpty() || to.isEmpty())
        return fail(ENOENT, errorCode, description);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    const int error = errno;
    // Only these two codes mean that the flag is unsupported. Others, such as EEXIST for a taken
    // target, are final.
    if (error != EINVAL && error != ENOSYS)
        return fail(error, errorCode, description);
    // A file system without the no-replace rename: the target's absence is checked first.
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link counts as a taken target.
    if (::lstat(target.constData(), &st) == 0)
        return fail(EEXIST, errorCode, description);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    return fail(errno, errorCode, description);
}

bool ensureFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // stat follows links, so a link to a folder is accepted; a plain file gives false.
    if (::stat(name.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return ::mkdir(name.constData(), 0777) == 0;
}

} // namespace kelvarion::clipfiles
