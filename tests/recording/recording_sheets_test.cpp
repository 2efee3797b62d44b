/*
 * Checks what the two recording sheets accept and what they post, without a camera or a recorder.
 * A test fills in the entries, calls startRecording directly instead of running the dialog, and
 * then looks at the dialog's result, its problem text and the start notifications collected by a
 * StartWatcher. The watcher must exist before the sheet starts, since it sees only what is posted
 * during its lifetime. The last test covers how a time limit in seconds becomes a timer value.
 */
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"
#include "recording/real_time_video_controller.h"
#include "recording/recording_settings.h"
#include "recording/time_lapse_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kelvarion::testing {
namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Counts the start notifications posted while it lives.
struct StartWatcher {
    StartWatcher()
        : realTime(NotificationCenter::defaultCenter(), key(names::kStartRecordingRealTime),
                   [this](const Notification& n) { realTimeStarts.push_back(n.object.toMap()); })
        , timeLapse(
              NotificationCenter::defaultCenter(), key(names::kStartRecordingTimeLapse),
              [this](const Notification& n) { timeLapseStarts.push_back(n.object.toMap()); }) {}
    // The lists come before the registrations, so they are built before a notification can arrive
    // and outlive the callbacks that fill them.
    std::vector<QVariantMap> realTimeStarts, timeLapseStarts;
    ObserverRegistration realTime, timeLapse;
};

// The zone of local time for the life of the object.
class ScopedTimeZone {
public:
    // An unset TZ and an empty one read the same through qgetenv, so had_ records which it was.
    // tzset makes the C library take up the changed variable.
    explicit ScopedTimeZone(const char* zone)
        : saved_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        // Puts the variable back as it was, or removes it, so later tests in the process see the
        // original zone.
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(TimeLapseSheetTest, EntriesAreCheckedBeforeStart) {
    const QString interval = localizedFormat(QStringLiteral("Time-lapse interval invalid"),
                                             TimeLapseStartSettings::kMaximumInterval);
    const QString count = localizedString(QStringLiteral("Time-lapse count invalid"));
    const QString rate = localizedFormat(QStringLiteral("Time-lapse rate invalid"),
                                         TimeLapseStartSettings::kMaximumPlaybackRate);
    // A time-lapse count of 0 and spaces around a number are accepted. Refused are zero or
    // negative intervals and rates, text that is no finite number, values above the two maxima,
    // and counts that are negative, fractional or too big for an int, such as 99999999999 against
    // 2147483647. Each refused row has one bad entry, so the expected text is unambiguous.
    struct Case {
        const char *interval, *count, *rate;
        QString problem; // empty: accepted
    } cases[] = {
        {"1.0", "30", "5.0", {}},         {"0.5", "0", "30", {}},
        {" 2 ", "10", "0.5", {}},         {"0", "30", "5", interval},
        {"-1", "30", "5", interval},      {"abc", "30", "5", interval},
        {"", "30", "5", interval},        {"nan", "30", "5", interval},
        {"1e7", "30", "5", interval},     {"1", "-1", "5", count},
        {"1", "2.5", "5", count},         {"1", "x", "5", count},
        {"1", "99999999999", "5", count}, {"1", "30", "0", rate},
        {"1", "30", "-5", rate},          {"1", "30", "inf", rate},
        {"1", "30", "5000", rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.count + " / " + c.rate);
        // A new watcher and a new sheet for each row keep an earlier start or problem text out of
        // the checks.
        StartWatcher starts;
        TimeLapseController sheet;
        sheet.frameCaptureIntervalEntry()->setText(QString::fromLatin1(c.interval));
        sheet.numberOfFramesToCaptureEntry()->setText(QString::fromLatin1(c.count));
        sheet.playbackFrameRateEntry()->setText(QString::fromLatin1(c.rate));
        sheet.startRecording();
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(sheet.startRecordingNow());
            EXPECT_EQ(sheet.result(), QDialog::Accepted);
            ASSERT_EQ(starts.timeLapseStarts.size(), 1u);
            EXPECT_TRUE(starts.timeLapseStarts[0].value(key(names::kRecord)).toBool());
            EXPECT_EQ(starts.timeLapseStarts[0].value(key(names::kNumberOfFramesToCapture)).toInt(),
                      QString::fromLatin1(c.count).toInt());
        } else {
            EXPECT_FALSE(sheet.startRecordingNow());
            // A QDialog has the result Rejected until it is accepted, so this shows that the
            // refused start did not accept it.
            EXPECT_NE(sheet.result(), QDialog::Accepted);
            EXPECT_TRUE(starts.timeLapseStarts.empty());
            EXPECT_EQ(sheet.problemText()->text(), c.problem);
            EXPECT_FALSE(sheet.problemText()->isHidden());
        }
    }
}

TEST(TimeLapseSheetTest, TheEndTimeIsShownInLocalTime) {
    // Must be set before the sheet works out a time. 00:30 UTC is 09:30 in this zone, and 30
    // stills at 2 seconds add one minute, which gives 09:31:00.
    ScopedTimeZone tokyo("Asia/Tokyo"); // UTC+9, no daylight saving
    TimeLapseController sheet;
    sheet.setClock(
        [] { return QDateTime::fromString(QStringLiteral("2025-03-01T00:30:00Z"), Qt::ISODate); });
    sheet.frameCaptureIntervalEntry()->setText(QStringLiteral("2"));
    sheet.numberOfFramesToCaptureEntry()->setText(QStringLiteral("30"));
    EXPECT_EQ(sheet.endRecordingTime()->text(), QStringLiteral("2025-03-01 09:31:00"));
    // Changing an entry works the end time out again; with an unusable count the field goes blank
    // instead of keeping the old time.
    sheet.numberOfFramesToCaptureEntry()->setText(QStringLiteral("-3"));
    EXPECT_TRUE(sheet.endRecordingTime()->text().isEmpty());
}

// Cancelling leaves startRecordingNow false, which tells a caller not to go on.
TEST(TimeLapseSheetTest, CancelStartsNothing) {
    StartWatcher starts;
    TimeLapseController sheet;
    sheet.cancelRequest();
    EXPECT_FALSE(sheet.startRecordingNow());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(starts.timeLapseStarts.empty());
}

// Without a limit the seconds entry is ignored, so "abc" starts a recording with 0 seconds. With a
// limit it must be a number above zero, and fractions such as 2.5 are kept.
TEST(RealTimeSheetTest, StartPostsTheDictionaryOfTheEntries) {
    struct Case {
        bool limited;
        const char* seconds;
        bool starts;
        float secondsToRecord;
    } cases[] = {
        {true, "30", true, 30.0f}, {false, "abc", true, 0.0f}, {true, "0", false, 0},
        {true, "abc", false, 0},   {true, "-5", false, 0},     {true, "2.5", true, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limited ? "limit " : "no limit ") + c.seconds);
        StartWatcher starts;
        RealTimeVideoController sheet;
        sheet.setMovieFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/My Movies")));
        sheet.recordingTimeLimitCheckbox()->setChecked(c.limited);
        sheet.timeLimitSecondsEntry()->setText(QString::fromLatin1(c.seconds));
        sheet.startRecording();
        EXPECT_EQ(sheet.startRecordingNow(), c.starts);
        if (!c.starts) {
            EXPECT_TRUE(starts.realTimeStarts.empty());
            EXPECT_FALSE(sheet.problemText()->isHidden());
            continue;
        }
        ASSERT_EQ(starts.realTimeStarts.size(), 1u);
        // Reading the posted map back through fromMap checks that the keys and types written by
        // the sheet are those the settings expect.
        const RealTimeStartSettings settings =
            RealTimeStartSettings::fromMap(starts.realTimeStarts[0]);
        // Exact comparison is fine here, as 0, 2.5 and 30 have exact float values.
        EXPECT_EQ(settings.secondsToRecord, c.secondsToRecord);
        EXPECT_EQ(settings.timeLimitRecording, c.limited ? 1 : 0);
        // The test sets no frame rate, so this is the value a sheet starts out with.
        EXPECT_EQ(settings.recordFrameRate, 15.0f);
        EXPECT_TRUE(settings.record);
        EXPECT_EQ(settings.movieFolder.toLocalFile(), QStringLiteral("/tmp/My Movies"));
    }
}

// A limit of 9999 seconds becomes 9,999,000 milliseconds. 1e12 seconds would be 1e15 milliseconds,
// beyond an int, and is cut to the largest int instead of wrapping round. With zero seconds, or
// with the limit switched off, there is no value at all, so no timer is due.
TEST(RealTimeSettingsTest, TheStopTimerFitsTheScheduler) {
    RealTimeStartSettings settings;
    settings.timeLimitRecording = 1;
    settings.secondsToRecord = 9999.0f;
    EXPECT_EQ(settings.timeLimitMilliseconds(), 9'999'000);
    settings.secondsToRecord = 1e12f;
    EXPECT_EQ(settings.timeLimitMilliseconds(), std::numeric_limits<int>::max());
    settings.secondsToRecord = 0;
    EXPECT_FALSE(settings.timeLimitMilliseconds());
    settings.secondsToRecord = 30;
    settings.timeLimitRecording = 0;
    EXPECT_FALSE(settings.timeLimitMilliseconds());
}

} // namespace
} // namespace kelvarion::testing
