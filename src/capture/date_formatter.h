#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace kelvarion {

// Formats instants with a Unicode date pattern in one time zone, as the application's time stamps
// are written: y year, M month, d day, H hour (0-23), m minute, s second, S fraction of the
// second (truncated), Z zone offset "+HHMM"; letters in single quotes and other characters are
// copied. No locale applies. Thread: any (immutable once made).
class DateFormatter {
public:
    explicit DateFormatter(QString pattern, QTimeZone zone = QTimeZone::systemTimeZone());

    QString stringFromDate(const QDateTime& instant) const;
    const QString& pattern() const { return pattern_; }
    const QTimeZone& timeZone() const { return zone_; }
    void setTimeZone(const QTimeZone& zone) { zone_ = zone; }

private:
    QString pattern_;
    QTimeZone zone_;
};

} // namespace kelvarion
