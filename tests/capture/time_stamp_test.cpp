/*
 * Checks the screen and file time-stamp formats, and the pattern formatter beneath them, against
 * fixed instants. The formatters come from a KelvarionTimeStamp factory; the zone test overrides
 * their zone before it compares strings, so the expected text does not depend on the machine,
 * while another test checks that an untouched formatter follows the system zone.
 */
#include "capture/date_formatter.h"
#include "capture/kelvarion_time_stamp.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using kelvarion::DateFormatter;
using kelvarion::KelvarionTimeStamp;

namespace {
// 2024-03-05 13:07:09.045 UTC, and a summer instant.
const QDateTime kWinter = QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 45), Qt::UTC);
const QDateTime kSummer = QDateTime(QDate(2023, 7, 1), QTime(23, 59, 59, 999), Qt::UTC);
} // namespace

TEST(KelvarionTimeStamp, ScreenAndFileFormatsInAFixedZone) {
    struct Case {
        QDateTime instant;
        const char* zone;
        const char* screen;
        const char* file;
    };
    // The instants are UTC and each row adds the zone's offset on that date: 13:07 becomes 18:37
    // in Kolkata, and the summer instant crosses midnight into 2 July in Berlin.
    const Case cases[] = {
        {kWinter, "Europe/Berlin", "2024-03-05 14:07:09.045 +0100", "20240305_140709045"},
        {kSummer, "Europe/Berlin", "2023-07-02 01:59:59.999 +0200", "20230702_015959999"},
        {kWinter, "America/Los_Angeles", "2024-03-05 05:07:09.045 -0800", "20240305_050709045"},
        {kWinter, "Asia/Kolkata", "2024-03-05 18:37:09.045 +0530", "20240305_183709045"},
        {kWinter, "UTC", "2024-03-05 13:07:09.045 +0000", "20240305_130709045"},
    };
    KelvarionTimeStamp factory;
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        // An id unknown to the system's zone data gives an invalid zone; stopping here names the
        // zone instead of reporting a wrong string.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        DateFormatter screen = factory.screenFormatter();
        DateFormatter file = factory.fileFormatter();
        screen.setTimeZone(zone);
        file.setTimeZone(zone);
        EXPECT_EQ(screen.stringFromDate(c.instant).toStdString(), c.screen) << c.zone;
        EXPECT_EQ(file.stringFromDate(c.instant).toStdString(), c.file) << c.zone;
    }
}

TEST(KelvarionTimeStamp, FormattersUseTheSystemZoneByDefault) {
    const DateFormatter screen = KelvarionTimeStamp().screenFormatter();
    EXPECT_EQ(screen.pattern(), QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z"));
    EXPECT_EQ(screen.timeZone(), QTimeZone::systemTimeZone());
    EXPECT_EQ(KelvarionTimeStamp().fileFormatter().pattern(), QStringLiteral("yyyyMMdd_HHmmssSSS"));
}

TEST(DateFormatter, QuotedLiteralsAndShortFields) {
    // Quoted text is copied as it stands and a doubled quote gives one quote, inside quoted text
    // or outside. H and m are not padded, so 13:07 gives 13:7, and a single S gives the tenths of
    // 0.045 s, which is 0.
    const DateFormatter f(QStringLiteral("'at' H:m 'o''clock' yy S ''"), QTimeZone::utc());
    EXPECT_EQ(f.stringFromDate(kWinter), QStringLiteral("at 13:7 o'clock 24 0 '"));
}
