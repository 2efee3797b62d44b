/*
 * Names new movies and posts their status, using the injected clock and notification centre when
 * they are set and the system clock and default centre otherwise.
 */
#include "recording/recording_context.h"

#include "capture/date_formatter.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QDir>

namespace kelvarion {

RecordingContext::NewMovie RecordingContext::newMovie(const DateFormatter& timeStamps,
                                                      const QString& folder) const {
    // Read once, so the time stamp and the file path share one name.
    const QDateTime moment = now ? now() : QDateTime::currentDateTime();
    const QString base = timeStamps.stringFromDate(moment);
    return {base, QDir(folder).filePath(base + QStringLiteral(".mov"))};
}

void RecordingContext::postMovieStatus(const QVariantMap& status) const {
    NotificationCenter& target = center ? *center : NotificationCenter::defaultCenter();
    target.post(QString::fromLatin1(names::kMovieStatus), status);
}

} // namespace kelvarion
