#pragma once

#include "platform/text_format.h"

#include <QString>
#include <QStringList>

namespace kelvarion {

// The application's log: one line per call, no levels, to the system journal and to stderr.
// Outside data only ever goes in as an argument of a format, never as the format.
// Thread: any.
void systemLog(const QString& line);

template <class... Args>
void systemLogFormat(const char* format, const Args&... args) {
    systemLog(formatTextWith(QString::fromUtf8(format), args...));
}

// Collects the lines logged while it exists instead of writing them out. For tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
    void clear();
};

} // namespace kelvarion
