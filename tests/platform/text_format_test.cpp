/*
 * Checks the printf-like formatter with its %@ conversion, and that the shipped string tables load
 * without a complaint. Most cases sit in one table of format, arguments and expected text. The
 * last test runs only when an environment variable announces a locale with a decimal comma.
 */
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/text_format.h"

#include <QDir>

#include <gtest/gtest.h>

#include <clocale>

using kelvarion::formatText;

TEST(FormatText, FillsTheConversionsOfTheApplicationsTexts) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* expected;
    };
    // Positions count from 1, so "%2$@-%1$@" with a and b gives "b-a". "%05.1f" pads 3.1 with
    // zeros to five characters, "003.1", and "%-3d" fills 7 up on the right. A missing argument
    // becomes empty text, while an unknown or unfinished conversion stays as written.
    const Case cases[] = {
        {"Failed to create the pictures folder: %@",
         {QString("/p")},
         "Failed to create the pictures folder: /p"},
        {"error: %ld  description:%@",
         {qint64(-5), QString("gone")},
         "error: -5  description:gone"},
        {"%d x %d", {1280, 960}, "1280 x 960"},
        {"0%x", {0x9e0}, "09e0"},
        {"%.01f mm", {1.0}, "1.0 mm"},
        {"%.02f in", {0.05}, "0.05 in"},
        {"%u%%", {42u}, "42%"},
        {"%2$@-%1$@", {QString("a"), QString("b")}, "b-a"},
        {"%05.1f|%-3d|", {3.14159, 7}, "003.1|7  |"},
        {"missing %@ and %d", {QString("one")}, "missing one and "},
        {"unknown %q stays", {}, "unknown %q stays"},
        {"%n is not run", {1}, "%n is not run"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(FormatText, OutsideTextIsNeverInterpretedAsAFormat) {
    // Inserted text is not scanned again, so percent signs in a file name stay as they are.
    EXPECT_EQ(formatText("%@", {QString("%s%n%d")}), QString("%s%n%d"));
}

TEST(StringsTable, EachKeyOfTheShippedTablesHasOneText) {
    // Must exist before the tables are loaded, or messages about them would be missed.
    const kelvarion::LogCapture log;
    QStringList paths;
    const QDir dir(QStringLiteral(":/strings"));
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    // Without this, an empty folder would pass the test.
    ASSERT_FALSE(paths.isEmpty());
    const auto table = kelvarion::StringsTable::fromFiles(paths);
    EXPECT_EQ(log.lines(), QStringList());
    EXPECT_EQ(table.text(QStringLiteral("no such key")), QStringLiteral("no such key"));
}

// The decimal-comma run of the tests is only worth its name with the locale in force.
TEST(DecimalCommaRun, TheLocaleIsActive) {
    if (!qEnvironmentVariableIsSet("KELVARION_DECIMAL_COMMA_RUN"))
        GTEST_SKIP() << "only in the decimal-comma run";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",")
        << "de_DE.UTF-8 is missing: localedef -i de_DE -f UTF-8 de_DE.UTF-8";
    // The formatter writes a point even where the C locale has a comma.
    EXPECT_EQ(formatText("%.3f mm", {0.061}), "0.061 mm");
}
