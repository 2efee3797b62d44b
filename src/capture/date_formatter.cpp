/*
 * Walks the pattern once from left to right, after converting the instant to the formatter's zone.
 * Each run of one repeated character becomes one field whose minimum width is the length of the
 * run, and quoted text is copied with its quotes resolved. Small helpers supply the zero-padded
 * numbers and the zone offset.
 */
#include "capture/date_formatter.h"

#include <cstdlib>

namespace kelvarion {

DateFormatter::DateFormatter(QString pattern, QTimeZone zone)
    : pattern_(std::move(pattern))
    , zone_(std::move(zone)) {
}

namespace {

// The width is a minimum: 7 at width 2 gives 07, while 12 at width 1 stays 12.
QString padded(qint64 value, qsizetype width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString zoneOffset(int seconds) {
    // The sign is taken before abs(), so the divisions work on a positive number: -12600 seconds
    // are 210 minutes, giving -0330.
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(seconds) / 60;
    return sign + padded(minutes / 60, 2) + padded(minutes % 60, 2);
}

} // namespace

QString DateFormatter::stringFromDate(const QDateTime& instant) const {
    const QDateTime local = zone_.isValid() ? instant.toTimeZone(zone_) : instant.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    QString out;
    const qsizetype n = pattern_.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern_.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is one quote.
            qsizetype j = i + 1;
            if (j < n && pattern_.at(j) == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i = j + 1;
                continue;
            }
            for (; j < n; ++j) {
                if (pattern_.at(j) != QLatin1Char('\'')) {
                    out += pattern_.at(j);
                } else if (j + 1 < n && pattern_.at(j + 1) == QLatin1Char('\'')) {
                    out += QLatin1Char('\'');
                    ++j;
                } else {
                    break;
                }
            }
            // Without a closing quote the literal runs to the end: j is n, so i becomes n + 1 and
            // the outer loop stops.
            i = j + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && pattern_.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        case 'y':
            // Only a run of exactly two drops the century: 2024 gives 24 for yy, but 2024 for y or
            // yyyy.
            out += run == 2 ? padded(date.year() % 100, 2) : padded(date.year(), run);
            break;
        case 'M':
            out += padded(date.month(), run);
            break;
        case 'd':
            out += padded(date.day(), run);
            break;
        case 'H':
            out += padded(time.hour(), run);
            break;
        case 'm':
            out += padded(time.minute(), run);
            break;
        case 's':
            out += padded(time.second(), run);
            break;
        case 'S': {
            // Digits of the fraction, truncated: SSS are the milliseconds.
            QString digits = padded(time.msec(), 3);
            // 7 ms is 007 here, so S gives 0 and SSSSS gives 00700.
            out += run <= 3 ? digits.left(run) : digits + QString(run - 3, QLatin1Char('0'));
            break;
        }
        case 'Z':
            // The offset is the one in force at this instant, daylight saving included; the run
            // length has no effect.
            out += zoneOffset(local.offsetFromUtc());
            break;
        default:
            out += QString(run, c);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace kelvarion
