/*
 * Finds a free name by trying the rename itself, one numbered name after another, so the kernel
 * settles whether a name is taken; where it cannot, an lstat check stands in.
 */
#include "platform/kept_aside.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace kelvarion {

QString keepAside(const QString& path) {
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 9999; ++n) {
        const QString aside = path + (n == 1 ? QStringLiteral(".unreadable")
                                             : QStringLiteral(".unreadable-%1").arg(n));
        const QByteArray to = QFile::encodeName(aside);
        // No-replace rename: a name taken since the check is never overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return aside;
        if (errno == EEXIST)
            continue;
        // Other errors would not change with the next name, so the search ends.
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without the no-replace rename.
        struct stat st {};
        // lstat, so that a dangling link also counts as a taken name.
        if (::lstat(to.constData(), &st) == 0)
            continue;
        return ::rename(from.constData(), to.constData()) == 0 ? aside : QString();
    }
    return {};
}

bool isDanglingSymlink(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // ENOENT alone counts: a link loop (ELOOP) or a barred folder gives false.
    return ::stat(name.constData(), &st) != 0 && errno == ENOENT;
}

} // namespace kelvarion
