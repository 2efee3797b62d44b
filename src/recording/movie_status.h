#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace kelvarion {

// The dictionaries of "Kelvarion Movie Status Notification". Every one holds "MovieAction" and
// "MovieChannel" (always 1). Thread: any.
struct MovieStatus {
    enum class Type { RealTime, TimeLapse };

    // "RecordingRealtimeMovie": a real-time recording was started.
    static QVariantMap recordingRealtimeMovie(float secondsToRecord);
    // "UpdateMovieFrameCount": a time-lapse still was requested.
    static QVariantMap updateMovieFrameCount(std::int32_t frameCount, std::int32_t framesToCapture);
    // "CreateMovieThumbnail": a movie file was finished. The file name is the base name, the path
    // the full path the movie was written to.
    static QVariantMap createMovieThumbnail(Type type, const QString& movieFilename,
                                            const QString& moviePath, std::int32_t totalFrameCount);
    // "RecordingFailed": the recording ended on a failure. keptMovieFilename is the base name of
    // a playable movie of what was written (keptMoviePath its full path, keptSeconds its length),
    // or empty when none was kept.
    static QVariantMap recordingFailed(Type type, const QString& failureText,
                                       const QString& keptMovieFilename,
                                       const QString& keptMoviePath, double keptSeconds,
                                       std::int32_t totalFrameCount);

    static QString typeName(Type type);
};

} // namespace kelvarion
