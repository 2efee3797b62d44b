/*
 * Builds the dictionaries that report on a recording. Each builder starts from one shared base
 * with the action and the channel, then adds the values of its own action under names from the
 * notification table. Nothing is posted or kept here, so the recorders can call the builders in
 * any state.
 */
#include "recording/movie_status.h"

#include "platform/notification_names.h"

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The base of every dictionary; the builders add to it and leave these two entries as they are.
QVariantMap status(const char* action) {
    return {{key(names::kMovieAction), key(action)}, {key(names::kMovieChannel), 1}};
}

} // namespace

// Anything other than RealTime is named as a time-lapse, so a new type would need its own case
// here.
QString MovieStatus::typeName(Type type) {
    return key(type == Type::RealTime ? names::kRealTimeMovie : names::kTimeLapseMovie);
}

QVariantMap MovieStatus::recordingRealtimeMovie(float secondsToRecord) {
    QVariantMap map = status(names::kRecordingRealtimeMovie);
    map.insert(key(names::kSecondsToRecord), secondsToRecord);
    return map;
}

QVariantMap MovieStatus::updateMovieFrameCount(std::int32_t frameCount,
                                               std::int32_t framesToCapture) {
    QVariantMap map = status(names::kUpdateMovieFrameCount);
    map.insert(key(names::kMovieFrameCount), frameCount);
    map.insert(key(names::kNumberOfFramesToCapture), framesToCapture);
    return map;
}

QVariantMap MovieStatus::createMovieThumbnail(Type type, const QString& movieFilename,
                                              const QString& moviePath,
                                              std::int32_t totalFrameCount) {
    QVariantMap map = status(names::kCreateMovieThumbnail);
    map.insert(key(names::kMovieType), typeName(type));
    map.insert(key(names::kMovieFilename), movieFilename);
    map.insert(key(names::kMoviePath), moviePath);
    map.insert(key(names::kMovieTotalFrameCount), totalFrameCount);
    return map;
}

QVariantMap MovieStatus::recordingFailed(Type type, const QString& failureText,
                                         const QString& keptMovieFilename,
                                         const QString& keptMoviePath, double keptSeconds,
                                         std::int32_t totalFrameCount) {
    QVariantMap map = status(names::kRecordingFailed);
    map.insert(key(names::kMovieType), typeName(type));
    map.insert(key(names::kMovieFailureText), failureText);
    // The three keys of a kept movie go in together or not at all: with an empty file name, the
    // path and seconds are dropped even if given. The frame count below is present either way.
    if (!keptMovieFilename.isEmpty()) {
        map.insert(key(names::kMovieFilename), keptMovieFilename);
        map.insert(key(names::kMoviePath), keptMoviePath);
        map.insert(key(names::kMovieKeptSeconds), keptSeconds);
    }
    map.insert(key(names::kMovieTotalFrameCount), totalFrameCount);
    return map;
}

} // namespace kelvarion
