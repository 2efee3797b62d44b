/*
 * Runs one real-time movie at a time through a movie writer and posts its start and its end. A
 * start request is checked first, then the writer is set up and started, and a timer may limit the
 * length. Stopping only asks the writer to end; the closing status is posted when the writer calls
 * back as its delegate. The base name, the interruption text and the timer are the state shared
 * between the start and those callbacks.
 */
#include "recording/real_time_recorder.h"

#include "capture/kelvarion_time_stamp.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_status.h"
#include "recording/recording_settings.h"

#include <QFileInfo>

namespace kelvarion {

RealTimeRecorder::RealTimeRecorder(const RecordingContext& context)
    : context_(context)
    , timeStampFormatter_(KelvarionTimeStamp().fileFormatter())
    , movieWriter_(std::make_unique<KelvarionMovieWriter>(context.encoderName)) {
    movieWriter_->setDelegate(this);
}

// The delegate is removed last, so that the end of a running movie can still be reported through
// this object; after that the writer must not call it.
RealTimeRecorder::~RealTimeRecorder() {
    finishNow();
    cancelTimer();
    movieWriter_->setDelegate(nullptr);
}

void RealTimeRecorder::post(const QVariantMap& status) const {
    context_.postMovieStatus(status);
}

void RealTimeRecorder::failStart(const QString& text) const {
    systemLogFormat("Real-time recording not started: %@", text);
    // The empty name makes the status leave out the entries of a kept movie.
    post(MovieStatus::recordingFailed(MovieStatus::Type::RealTime, text, {}, {}, 0, 0));
}

void RealTimeRecorder::cancelTimer() {
    // The scheduler is optional. The id is cleared in either case, since 0 means that no timer is
    // set.
    if (realtimeMovieTimer_ != 0 && context_.scheduler)
        context_.scheduler->cancel(realtimeMovieTimer_);
    realtimeMovieTimer_ = 0;
}

bool RealTimeRecorder::stopTimerPending() const {
    return realtimeMovieTimer_ != 0 && context_.scheduler &&
           context_.scheduler->isScheduled(realtimeMovieTimer_);
}

void RealTimeRecorder::setRecordingRealTime(const QVariantMap& dictionary) {
    const RealTimeStartSettings settings = RealTimeStartSettings::fromMap(dictionary);
    // A request without record is a stop, and is honoured before any other setting is looked at.
    if (!settings.record) {
        stopRecordingNow();
        return;
    }
    if (isRecording()) {
        systemLogFormat("A real-time recording is running; the start of another was ignored");
        return;
    }
    // All checks from here to the path come before any member changes, so a refused start leaves
    // the recorder as it was.
    const QString folder = settings.movieFolder.toLocalFile();
    if (folder.isEmpty()) {
        failStart(localizedString(QStringLiteral("Movie folder missing")));
        return;
    }
    if (!MovieFileWriter::encoderAvailable(context_.encoderName)) {
        failStart(MovieFileWriter::missingEncoderText(context_.encoderName));
        return;
    }
    const auto [base, path] = context_.newMovie(timeStampFormatter_, folder);
    // An existing movie is not written over; the start fails instead.
    if (QFileInfo::exists(path)) {
        failStart(localizedFormat(QStringLiteral("Movie already exists"), path));
        return;
    }
    // Both a missing callback and a camera without a known format lead to 640 x 480.
    QSize size = context_.activeFormatSize ? context_.activeFormatSize() : QSize();
    if (size.isEmpty())
        size = QSize(640, 480);

    // Set before the writer starts, because its callbacks read these members; clearing the
    // interruption keeps an earlier disconnection from marking this movie as failed.
    movieTimeStampFilename_ = base;
    numberOfFramesToCapture_ = 0;
    interruption_.clear();
    movieWriter_->setVideoWidth(size.width(), size.height());
    movieWriter_->setOutputUrl(QUrl::fromLocalFile(path));
    if (!movieWriter_->startWriting())
        return;
    post(MovieStatus::recordingRealtimeMovie(settings.secondsToRecord));
    // Without a time limit or a scheduler no timer is set, and the movie runs until something else
    // ends it.
    if (const auto ms = settings.timeLimitMilliseconds(); ms && context_.scheduler)
        realtimeMovieTimer_ = context_.scheduler->scheduleAfter(Scheduler::Clock(*ms), [this] {
            // The timer has fired, so its id is cleared first; otherwise stopRecordingNow would
            // cancel an id that is already used up.
            realtimeMovieTimer_ = 0;
            stopRecordingNow();
        });
}

void RealTimeRecorder::stopRecordingNow() {
    cancelTimer();
    movieWriter_->stopWriting();
}

void RealTimeRecorder::cameraDisconnected() {
    if (!isRecording())
        return;
    // Stored before the stop, so that didWriteMovieAtURL finds it and reports a failure even
    // though the file was finished properly.
    interruption_ = localizedString(QStringLiteral("Camera disconnected while recording"));
    stopRecordingNow();
}

void RealTimeRecorder::finishNow() {
    if (!isRecording())
        return;
    cancelTimer();
    movieWriter_->finishNow();
}

void RealTimeRecorder::didWriteMovieAtURL(const QUrl& url) {
    // The writer can end without a stop request. A limit left running would then hit the next
    // movie: set to 60 s, with the first movie ending at 10 s and another started at 20 s, it
    // would stop that one after 40 s.
    cancelTimer();
    // An interrupted movie is posted as failed, but with its name, path and length, as the file is
    // kept.
    if (!interruption_.isEmpty()) {
        post(MovieStatus::recordingFailed(
            MovieStatus::Type::RealTime, interruption_, movieTimeStampFilename_, url.toLocalFile(),
            movieWriter_->keptSecondsOfLastMovie(), numberOfFramesToCapture_));
        return;
    }
    post(MovieStatus::createMovieThumbnail(MovieStatus::Type::RealTime, movieTimeStampFilename_,
                                           url.toLocalFile(), numberOfFramesToCapture_));
}

void RealTimeRecorder::didFailWritingMovieAtURL(const QUrl& url, const QString& failureText,
                                                bool moviePlayable) {
    cancelTimer();
    systemLogFormat("Real-time recording to %@ failed: %@", url.toLocalFile(), failureText);
    // The name and path are passed on only when the file plays; otherwise the status names no kept
    // movie and the seconds given here are left out.
    post(MovieStatus::recordingFailed(MovieStatus::Type::RealTime, failureText,
                                      moviePlayable ? movieTimeStampFilename_ : QString(),
                                      moviePlayable ? url.toLocalFile() : QString(),
                                      movieWriter_->keptSecondsOfLastMovie(),
                                      numberOfFramesToCapture_));
}

} // namespace kelvarion
