/*
 * Picks Qt Multimedia's backend through the process environment, leaving a value already set
 * alone.
 */
#include "library/clips/movie_playback.h"

#include <QByteArray>
#include <QtGlobal>

namespace kelvarion {

void chooseMoviePlaybackBackend() {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
}

} // namespace kelvarion
