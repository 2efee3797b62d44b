#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace kelvarion {

// The object of "Kelvarion Start Recording Real-time Notification". Thread: any (a value).
struct RealTimeStartSettings {
    QUrl movieFolder;           // "MovieFolder"
    float secondsToRecord = 0;  // "SecondsToRecord": 0 when the time limit is off
    int timeLimitRecording = 0; // "TimeLimitRecording": 1 when the limit is on
    float recordFrameRate = 15; // "RecordFrameRate": carried, the movie keeps the camera's timing
    bool record = true;         // "Record": NO stops the running recording

    QVariantMap toMap() const;
    static RealTimeStartSettings fromMap(const QVariantMap& map);
    // The stop timer's delay, when the recording has a limit.
    std::optional<std::int64_t> timeLimitMilliseconds() const;
};

// The object of "Kelvarion Start Recording Time-lapse Notification". Thread: any (a value).
struct TimeLapseStartSettings {
    QUrl movieFolder;                          // "MovieFolder"
    float frameCaptureInterval = 1.0f;         // "FrameCaptureInterval": seconds between stills
    std::int32_t numberOfFramesToCapture = 30; // "NumberOfFramesToCapture": stills after the first
    float playbackFrameRate = 5.0f; // "PlaybackFrameRate": frames per second of the movie
    bool record = true;             // "Record"

    // Largest values the recording accepts: the timers and the movie's time line hold them.
    static constexpr double kMaximumInterval = 1000000.0;  // seconds
    static constexpr double kMaximumPlaybackRate = 1000.0; // frames per second

    QVariantMap toMap() const;
    static TimeLapseStartSettings fromMap(const QVariantMap& map);
    // Empty when interval, count and rate are usable, else the user-facing problem.
    QString problem() const;
    // The movie time of one frame in units of 1/90000 s, rounded to the nearest unit.
    std::int64_t frameDuration() const;
};

// The time-lapse sheet's three entries, checked: the settings they give, or the first problem.
struct TimeLapseFieldsCheck {
    std::optional<TimeLapseStartSettings> settings;
    QString problem;
};
TimeLapseFieldsCheck checkTimeLapseFields(const QString& interval, const QString& count,
                                          const QString& rate);

// A number typed into a recording sheet, in the user's or the C locale; nothing when the text is
// not a finite number.
std::optional<double> parseEntryNumber(const QString& text);

// The time-lapse sheet's end time: the moment `seconds` after `now`, in local time, as
// "yyyy-MM-dd HH:mm:ss".
QString endRecordingTimeText(const QDateTime& now, double seconds);

} // namespace kelvarion
