#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

namespace kelvarion {

class DateFormatter;
class NotificationCenter;
class Scheduler;
class StillImage;

// What the recordings need of the capture controller and the application. Thread: main (set up
// once, before the first recording).
struct RecordingContext {
    using StillCompletion = std::function<void(std::shared_ptr<const StillImage>)>;

    // Main-thread timers: the real-time stop timer and the time-lapse frame timer.
    Scheduler* scheduler = nullptr;
    // Where the movie status is posted; the default centre when null.
    NotificationCenter* center = nullptr;
    // Asks the camera for one still picture. The completion runs at most once, on any thread,
    // with the still, or with null when none could be taken.
    std::function<void(StillCompletion)> requestStill;
    // The frame size of the camera's active video format; empty when there is none.
    std::function<QSize()> activeFormatSize;
    // Colour adjustment has been opened: frames and stills carry its chain.
    std::function<bool()> colorAdjustmentInUse;
    // The moment that names a new movie.
    std::function<QDateTime()> now;
    // The H.264 encoder of libavcodec.
    QString encoderName = QStringLiteral("libx264");
    // How long the end of a time-lapse waits, on the writer thread, for stills on their way.
    std::chrono::milliseconds outstandingStillsWait{3000};

    // A movie started now: its time-stamp name and its path in folder.
    struct NewMovie {
        QString timeStamp;
        QString path;
    };
    NewMovie newMovie(const DateFormatter& timeStamps, const QString& folder) const;
    // Posts a movie status to the centre above.
    void postMovieStatus(const QVariantMap& status) const;
};

} // namespace kelvarion
