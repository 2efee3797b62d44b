#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace kelvarion::testing {

// A real, nearly full file system: a tmpfs of a few pages mounted on a temporary folder (needs
// root, as in CI; available() is false elsewhere). fill() leaves no free block.
class TinyDisk {
public:
    explicit TinyDisk(const char* size = "32k") {
        mounted_ =
            dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                      0, (QByteArray("size=") + size).constData()) == 0;
    }
    ~TinyDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool available() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Takes every free block with a filler file.
    void fill() {
        QFile filler(dir_.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    // Nothing can be created, renamed or written there any more.
    bool remountReadOnly() {
        return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    void makeRoom() { QFile::remove(dir_.filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

} // namespace kelvarion::testing
