/*
 * Turns control characters in a line into spaces, then under one mutex either appends it to a list
 * in memory or sends it to syslog and stderr. A depth count shared by the LogCapture objects picks
 * the route, so nested captures fill one list.
 */
#include "platform/system_log.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace kelvarion {

namespace {
std::mutex g_mutex;
int g_captureDepth = 0;
QStringList g_captured;

QString sanitized(const QString& line) {
    QString out = line;
    for (QChar& c : out)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return out;
}
} // namespace

void systemLog(const QString& line) {
    const QString clean = sanitized(line);
    std::lock_guard lock(g_mutex);
    if (g_captureDepth > 0) {
        g_captured.append(clean);
        return;
    }
    const QByteArray bytes = clean.toUtf8();
    static const bool opened = [] {
        openlog("kelvarion", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    syslog(LOG_NOTICE, "%s", bytes.constData());
    std::fprintf(stderr, "kelvarion: %s\n", bytes.constData());
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    // A nested capture keeps the lines gathered so far; the outermost one starts from an empty
    // list.
    if (g_captureDepth++ == 0)
        g_captured.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    --g_captureDepth;
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_captured;
}

void LogCapture::clear() {
    std::lock_guard lock(g_mutex);
    g_captured.clear();
}

} // namespace kelvarion
