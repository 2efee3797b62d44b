#include "recording/movie_recovery.h"

#include "platform/system_log.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_remuxer.h"
#include "recording/movie_thumbnail.h"

#include <QFileInfo>

namespace kelvarion {

MovieRecovery::Outcome MovieRecovery::recover(const QString& moviePath,
                                              const std::atomic<bool>* cancel) {
    const QFileInfo info(moviePath);
    if (!info.isFile() || info.isSymLink())
        return Outcome::Unreadable;
    if (info.size() == 0) {
        // The process ended before the movie's header reached the disk.
        MovieFileWriter::removeEmptyMovie(moviePath);
        systemLogFormat("Removed the empty movie %@", moviePath);
        return Outcome::Removed;
    }
    if (MovieRemuxer::isFragmented(moviePath)) {
        const MovieRemuxer::Result plain = MovieRemuxer::toPlainMovie(moviePath, cancel);
        if (cancel != nullptr && cancel->load())
            return Outcome::Cancelled;
        if (!plain.opened)
            return Outcome::Unreadable;
        // Only a movie read to its end without one frame goes; one that could not be
        // rewritten (a full disk) stays in fragments.
        if (plain.empty) {
            MovieFileWriter::removeEmptyMovie(moviePath);
            systemLogFormat("Removed the movie %@: it holds no frame", moviePath);
            return Outcome::Removed;
        }
        if (plain.ok)
            systemLogFormat("Finished the movie %@ left unfinished (%@ s)", moviePath,
                            QString::number(plain.seconds, 'f', 1));
        // Not rewritten (a full disk): the fragments play as they are.
    }
    const QString thumbnail = MovieThumbnail::thumbnailPathFor(moviePath);
    if (QFileInfo::exists(thumbnail))
        return Outcome::Ready;
    const std::optional<QImage> picture =
        MovieThumbnail::firstFrame(moviePath, MovieThumbnail::kThumbnailSize);
    if (!picture) {
        systemLogFormat("Could not open the movie %@", moviePath);
        return Outcome::Unreadable;
    }
    if (!MovieThumbnail::writePng(*picture, thumbnail))
        systemLogFormat("Error creating thumbnail file %@", thumbnail);
    return Outcome::Ready;
}

} // namespace kelvarion
