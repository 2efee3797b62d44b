/*
 * Converts recording settings to and from notification dictionaries and checks the numbers in
 * them. The sheets parse typed text with parseEntryNumber, and checkTimeLapseFields builds
 * time-lapse settings from it. After a trip through toMap and fromMap, problem() can test the
 * time-lapse values again, while timeLimitMilliseconds and frameDuration derive the timer delay
 * and the frame length.
 */
#include "recording/recording_settings.h"

#include "platform/notification_names.h"
#include "platform/strings_table.h"
#include "recording/movie_file_writer.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The scheduler's timers hold at most INT_MAX milliseconds (about 24 days).
constexpr double kLongestTimerMs = static_cast<double>(std::numeric_limits<int>::max());

} // namespace

QVariantMap RealTimeStartSettings::toMap() const {
    return {
        {key(names::kMovieFolder), movieFolder},
        {key(names::kSecondsToRecord), secondsToRecord},
        {key(names::kTimeLimitRecording), timeLimitRecording},
        {key(names::kRecordFrameRate), recordFrameRate},
        {key(names::kRecord), record},
    };
}

// A missing key reads as zero, false or an empty URL, not as the struct's default. A map without
// the record key therefore means stop.
RealTimeStartSettings RealTimeStartSettings::fromMap(const QVariantMap& map) {
    RealTimeStartSettings settings;
    settings.movieFolder = map.value(key(names::kMovieFolder)).toUrl();
    settings.secondsToRecord = map.value(key(names::kSecondsToRecord)).toFloat();
    settings.timeLimitRecording = map.value(key(names::kTimeLimitRecording)).toInt();
    settings.recordFrameRate = map.value(key(names::kRecordFrameRate)).toFloat();
    settings.record = map.value(key(names::kRecord)).toBool();
    return settings;
}

std::optional<std::int64_t> RealTimeStartSettings::timeLimitMilliseconds() const {
    // Both the switch and a positive time are needed; the negated comparison also turns NaN into
    // "no limit".
    if (timeLimitRecording != 1 || !(secondsToRecord > 0))
        return std::nullopt;
    // Rounding up keeps a tiny limit from becoming a zero delay: 0.0004 s gives 1 ms, and 30 s
    // gives 30000. The cap comes before the cast, so 3,000,000 s becomes 2147483647 ms.
    const double ms = std::min(std::ceil(double(secondsToRecord) * 1000.0), kLongestTimerMs);
    return static_cast<std::int64_t>(ms);
}

QVariantMap TimeLapseStartSettings::toMap() const {
    return {
        {key(names::kMovieFolder), movieFolder},
        {key(names::kFrameCaptureInterval), frameCaptureInterval},
        {key(names::kNumberOfFramesToCapture), numberOfFramesToCapture},
        {key(names::kPlaybackFrameRate), playbackFrameRate},
        {key(names::kRecord), record},
    };
}

// Takes the values as they come; problem() is what judges them.
TimeLapseStartSettings TimeLapseStartSettings::fromMap(const QVariantMap& map) {
    TimeLapseStartSettings settings;
    settings.movieFolder = map.value(key(names::kMovieFolder)).toUrl();
    settings.frameCaptureInterval = map.value(key(names::kFrameCaptureInterval)).toFloat();
    settings.numberOfFramesToCapture = map.value(key(names::kNumberOfFramesToCapture)).toInt();
    settings.playbackFrameRate = map.value(key(names::kPlaybackFrameRate)).toFloat();
    settings.record = map.value(key(names::kRecord)).toBool();
    return settings;
}

QString TimeLapseStartSettings::problem() const {
    // Written so that NaN fails every test.
    if (!(frameCaptureInterval > 0 && frameCaptureInterval <= kMaximumInterval))
        return localizedFormat(QStringLiteral("Time-lapse interval invalid"), kMaximumInterval);
    // Zero is allowed, because the count is of stills after the first.
    if (numberOfFramesToCapture < 0)
        return localizedString(QStringLiteral("Time-lapse count invalid"));
    if (!(playbackFrameRate > 0 && playbackFrameRate <= kMaximumPlaybackRate))
        return localizedFormat(QStringLiteral("Time-lapse rate invalid"), kMaximumPlaybackRate);
    return {};
}

std::int64_t TimeLapseStartSettings::frameDuration() const {
    if (!(playbackFrameRate > 0))
        return 0;
    // At 5 frames per second a frame lasts 18000 units; at 29.97 the quotient of about 3003.003
    // rounds to 3003.
    return std::llround(MovieFileWriter::kTimescale / double(playbackFrameRate));
}

TimeLapseFieldsCheck checkTimeLapseFields(const QString& interval, const QString& count,
                                          const QString& rate) {
    using Settings = TimeLapseStartSettings;
    TimeLapseFieldsCheck check;
    TimeLapseStartSettings settings;
    const std::optional<double> seconds = parseEntryNumber(interval);
    // Tested as a double, before narrowing: 1000000.01 would round to 1000000 as a float and slip
    // under the maximum.
    if (!seconds || !(*seconds > 0 && *seconds <= Settings::kMaximumInterval)) {
        check.problem = localizedFormat(QStringLiteral("Time-lapse interval invalid"),
                                        Settings::kMaximumInterval);
        return check;
    }
    bool ok = false;
    // toInt reads plain whole numbers in the C locale, so "2.5" and "1,000" are refused.
    const int frames = count.trimmed().toInt(&ok);
    if (!ok || frames < 0) {
        check.problem = localizedString(QStringLiteral("Time-lapse count invalid"));
        return check;
    }
    const std::optional<double> fps = parseEntryNumber(rate);
    if (!fps || !(*fps > 0 && *fps <= Settings::kMaximumPlaybackRate)) {
        check.problem = localizedFormat(QStringLiteral("Time-lapse rate invalid"),
                                        Settings::kMaximumPlaybackRate);
        return check;
    }
    settings.frameCaptureInterval = static_cast<float>(*seconds);
    settings.numberOfFramesToCapture = frames;
    settings.playbackFrameRate = static_cast<float>(*fps);
    // Set only after all three entries passed. The folder is still empty here, as the entries do
    // not include it.
    check.settings = settings;
    return check;
}

std::optional<double> parseEntryNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The user's locale goes first, so under a German one "0,5" is 0.5 and "1.500" is 1500. The C
    // locale is tried only when that fails.
    double value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // "inf" and "nan" can parse successfully, so finiteness is tested separately.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString endRecordingTimeText(const QDateTime& now, double seconds) {
    // llround has no defined result for NaN or infinity, so these count as 0 and the text shows
    // now itself.
    const qint64 ms = std::isfinite(seconds) ? std::llround(seconds * 1000.0) : 0;
    return now.toLocalTime().addMSecs(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace kelvarion
