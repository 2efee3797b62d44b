/*
 * Turns a list of pictures into JPEG files on a worker thread and reports on the main thread.
 * start() prepares the folder and launches copyAll(), which loads, scales, encodes and writes one
 * picture after another. Progress and the final list travel through mainthread::runOnMain(); the
 * last of these calls joins the worker and clears busy_ before it emits finished. A picture that
 * fails keeps its place in the list as an empty path.
 */
#include "library/sharing/sharing_copier.h"

#include "library/sharing/export_image.h"
#include "platform/atomic_file.h"
#include "platform/main_thread.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelvarion {

namespace {

// Past this many taken names the folder is not usable for this picture.
constexpr int kMaximumNumber = 100000;

void logFailedCopy() {
    systemLog(QStringLiteral("Error creating a resize image for emailing"));
}

// Claims the first free name base.jpg, base-1.jpg, ... in folder by creating it empty; its
// path, or empty. An existing entry of any kind, a link too, takes the name.
QString claimName(const QString& folder, const QString& base) {
    // With scan.jpg and scan-1.jpg taken, the third turn creates scan-2.jpg. O_EXCL makes the test
    // and the creation one step, so two callers cannot both get a name.
    for (int number = 0; number <= kMaximumNumber; ++number) {
        const QString name = number == 0 ? base + QStringLiteral(".jpg")
                                         : QStringLiteral("%1-%2.jpg").arg(base).arg(number);
        const QString path = QDir(folder).filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; an error such as a missing folder would come
        // back for the next one too.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

SharingCopier::SharingCopier(QObject* parent)
    : QObject(parent) {
}

SharingCopier::~SharingCopier() {
    // Destroying a std::thread that is still joinable ends the program. The batch cannot be
    // cancelled, so this waits for its remaining pictures.
    if (worker_.joinable())
        worker_.join();
}

bool SharingCopier::start(std::vector<SharingSource> sources, int sizeIndex) {
    if (busy_)
        return false;
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    const QString folder = TemporaryShareFolder::prepare();
    worker_ = std::thread(&SharingCopier::copyAll, this, std::move(sources), folder, sizeIndex);
    return true;
}

void SharingCopier::copyAll(std::vector<SharingSource> sources, QString folder, int sizeIndex) {
    QStringList copies;
    const int total = static_cast<int>(sources.size());
    for (SharingSource& source : sources) {
        // Moved out so that the list does not keep the picture in memory after its turn.
        QImage picture = std::move(source.picture);
        if (picture.isNull())
            picture = exportimage::loadPicture(source.path);
        QString copy;
        if (picture.isNull())
            logFailedCopy();
        else
            copy = writeResizedCopy(folder, picture, source.fileName, sizeIndex);
        copies.append(copy);
        const int done = static_cast<int>(copies.size());
        mainthread::runOnMain(this, [this, done, total] { emit progressed(done, total); });
    }
    mainthread::runOnMain(this, [this, copies] {
        if (worker_.joinable())
            worker_.join();
        // Cleared before the signal, so a slot of finished can already call start() again.
        busy_ = false;
        emit finished(copies);
    });
}

QString SharingCopier::writeResizedCopy(const QString& folder, const QImage& picture,
                                        const QString& fileName, int sizeIndex) {
    const QByteArray bytes =
        exportimage::encode(exportimage::scaledToExportSize(picture, sizeIndex),
                            exportimage::Format::Jpg, exportimage::kSharingQuality);
    // The name only: a file name with folders in it cannot lead the copy out of the folder.
    const QString base = QFileInfo(QFileInfo(fileName).fileName()).completeBaseName();
    // The name is claimed only once the bytes exist: a picture that cannot be encoded leaves no
    // empty file behind.
    const QString path = folder.isEmpty() || bytes.isEmpty() ? QString() : claimName(folder, base);
    if (path.isEmpty()) {
        logFailedCopy();
        return {};
    }
    if (!writeFileAtomically(path, bytes)) {
        // Takes away the empty file with which claimName() held the name.
        QFile::remove(path);
        logFailedCopy();
        return {};
    }
    return path;
}

} // namespace kelvarion
