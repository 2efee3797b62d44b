#pragma once

#include "capture/date_formatter.h"
#include "platform/scheduler.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/recording_context.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace kelvarion {

// The capture controller's real-time recording: names the movie, starts and stops the movie
// writer, runs the stop timer of a time-limited recording and posts the movie status. Every
// started recording ends with exactly one status: "CreateMovieThumbnail" when the movie was
// finished, "RecordingFailed" otherwise. Thread: main; processSampleBuffer on the capture thread.
class RealTimeRecorder final : public KelvarionMovieWriterDelegate {
public:
    explicit RealTimeRecorder(const RecordingContext& context);
    // Finishes a running recording and posts its status first.
    ~RealTimeRecorder();
    RealTimeRecorder(const RealTimeRecorder&) = delete;
    RealTimeRecorder& operator=(const RealTimeRecorder&) = delete;

    // The start dictionary: "Record" YES starts a recording, NO stops the running one. A start
    // while one runs is ignored, so the running movie goes on untouched.
    void setRecordingRealTime(const QVariantMap& settings);
    void stopRecordingNow();
    // Capture thread.
    void processSampleBuffer(const VideoFramePtr& frame) {
        movieWriter_->processSampleBuffer(frame);
    }
    // Capture thread: the writer takes frames now.
    bool wantsPictures() const { return movieWriter_->isWriting(); }

    bool isRecording() const { return movieWriter_->movieInProgress(); }
    // The camera went away: the movie is finished with what was recorded, and the end is
    // reported as a failure that names the cause.
    void cameraDisconnected();
    // Stops a running recording and posts its status now, once the writer finished the movie
    // (quitting, closing the camera).
    void finishNow();

    const QString& movieTimeStampFilename() const { return movieTimeStampFilename_; }
    bool stopTimerPending() const;
    KelvarionMovieWriter& movieWriter() { return *movieWriter_; }

    // KelvarionMovieWriterDelegate (main thread).
    void didWriteMovieAtURL(const QUrl& url) override;
    void didFailWritingMovieAtURL(const QUrl& url, const QString& failureText,
                                  bool moviePlayable) override;

private:
    void post(const QVariantMap& status) const;
    void failStart(const QString& text) const;
    void cancelTimer();

    RecordingContext context_;
    DateFormatter timeStampFormatter_;
    std::unique_ptr<KelvarionMovieWriter> movieWriter_;
    Scheduler::TimerId realtimeMovieTimer_ = 0;
    QString movieTimeStampFilename_;
    std::int32_t numberOfFramesToCapture_ = 0;
    QString interruption_; // why the recording was cut short, if it was
};

} // namespace kelvarion
