/*
 * Replaces a file in one step by writing a sibling under a random name and renaming it over the
 * target. The order matters: the data is synced before the rename, so the new name does not reach
 * the disk ahead of its contents, and the folder is synced after it. The writer, the clean-up and
 * the name test must agree on the infix of the temporary name.
 */
#include "platform/atomic_file.h"

#include "platform/file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

namespace {

const QString kTemporaryInfix = QStringLiteral(".tmp-");

bool fail(QString* error, int errnoValue, const QString& folder) {
    if (error)
        *error = fileErrorText(errnoValue, folder);
    return false;
}

// Repeats write until nothing is left, since one call may take only part of the bytes; on false,
// errno holds the reason.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero return sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QString target = path;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    bool exists = ::lstat(name.constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 is a symbolic link to nothing").arg(path);
            return false;
        }
        // st described the link until now; the mode copied later must be the target's.
        exists = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    }
    const QString folder = QFileInfo(target).absolutePath();

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(target + kTemporaryInfix +
                                      QString::number(QRandomGenerator::global()->generate(), 36));
        // O_EXCL makes a name already taken fail with EEXIST, which draws another number; other
        // errors end the search.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, errno, folder);
    }
    if (fd < 0)
        return fail(error, EEXIST, folder);

    bool ok = writeAll(fd, bytes);
    if (ok && exists)
        (void)::fchmod(fd, st.st_mode & 07777); // keep the replaced file's permissions
    // A full disk can show only here, on file systems that allocate late.
    ok = ok && (::fsync(fd) == 0 || errno == EINVAL);
    // Kept now, because close and unlink may overwrite errno.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(error, saved, folder);
    }
    // The rename itself reaches the disk with the folder.
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Must not run during a write to the same path, whose temporary it would delete before the rename.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QStringList stale =
        folder.entryList({info.fileName() + kTemporaryInfix + QLatin1Char('*')},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : stale)
        folder.remove(file);
}

bool isAtomicWriteTemporary(const QString& fileName) {
    // The written file's name, the infix, and a 32-bit random number in base 36.
    static const QRegularExpression temporary(QStringLiteral("^.+\\.tmp-[0-9a-z]{1,7}$"));
    // The largest 32-bit number, 4294967295, is 1z141z3 in base 36: seven digits.
    return temporary.match(fileName).hasMatch();
}

} // namespace kelvarion
