/*
 * Moves clips one after another to the Trash and sorts them into the recycled and the failed list.
 * A failure is logged and the loop goes on, so one clip that cannot be moved does not hold up the
 * rest. A thumbnail that fails is only logged: its clip still counts as recycled.
 */
#include "library/clip_recycler.h"

#include "platform/system_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvarion {

namespace {
// QFile only says that moving to the Trash failed; the error code stands for that.
constexpr qlonglong kRecycleFailed = -1;
} // namespace

QString ClipRecycler::thumbnailOf(const QString& clip) const {
    const QFileInfo info(clip);
    const QString extension =
        kind_ == Kind::Pictures ? QStringLiteral(".jpg") : QStringLiteral(".png");
    // completeBaseName drops just the last suffix: the picture /a/x.1.tif gives /a/tn/x.1.jpg.
    return QDir(info.absolutePath())
        .filePath(QStringLiteral("tn/") + info.completeBaseName() + extension);
}

ClipRecycler::Outcome ClipRecycler::recycle(const QStringList& clips) const {
    const bool pictures = kind_ == Kind::Pictures;
    Outcome outcome;
    for (const QString& clip : clips) {
        QFile file(clip);
        if (!file.exists() || !file.moveToTrash()) {
            systemLog(pictures ? QStringLiteral("error deleting selected image.")
                               : QStringLiteral("error deleting selected movie."));
            systemLogFormat(pictures ? "error deleting selected image error:%ld description:%@"
                                     : "error deleting selected movie error:%ld description:%@",
                            kRecycleFailed, file.errorString() + QStringLiteral(": ") + clip);
            outcome.failed.append(clip);
            continue;
        }
        outcome.recycled.append(clip);
        // The path is built from clip, not from file, whose fileName() points into the Trash after
        // a successful move. A clip without a thumbnail logs nothing.
        QFile thumbnail(thumbnailOf(clip));
        if (thumbnail.exists() && !thumbnail.moveToTrash()) {
            systemLog(pictures ? QStringLiteral("error deleting selected image thumbnail.")
                               : QStringLiteral("error deleting selected movie thumbnail."));
            systemLogFormat(
                pictures ? "error deleting selected image thumbnail error:%ld description:%@"
                         : "error deleting selected movie thumbnail error:%ld description:%@",
                kRecycleFailed,
                thumbnail.errorString() + QStringLiteral(": ") + thumbnail.fileName());
        }
    }
    return outcome;
}

} // namespace kelvarion
