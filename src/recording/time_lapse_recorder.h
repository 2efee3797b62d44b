#pragma once

#include "capture/date_formatter.h"
#include "platform/scheduler.h"
#include "recording/recording_context.h"
#include "recording/time_lapse_movie_writer.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace kelvarion {

// The capture controller's time-lapse recording: a still at once and then one per interval on
// the main-thread frame timer, count + 1 stills in all, written by the time-lapse movie writer as
// consecutive frames of the playback rate: the camera's JPEGs as they are, or H.264 of the adjusted
// pictures once colour adjustment has been opened. Every started recording ends with one status:
// "CreateMovieThumbnail" when the movie was finished, "RecordingFailed" otherwise.
// Thread: main (the stills' completions only reach the writer).
class TimeLapseRecorder {
public:
    explicit TimeLapseRecorder(const RecordingContext& context);
    // Finishes a running recording and posts its status first.
    ~TimeLapseRecorder();
    TimeLapseRecorder(const TimeLapseRecorder&) = delete;
    TimeLapseRecorder& operator=(const TimeLapseRecorder&) = delete;

    // The start dictionary. A start while a recording runs is ignored.
    void setRecordingTimeLapse(const QVariantMap& settings);
    // The frame timer's tick: the next still, or the end once the count is reached or a stop
    // was asked for. A tick after the end changes nothing.
    void captureNextTimeLapseFrame();
    void setManuallyStopTimeLapseRecording(bool stop) { manuallyStopTimeLapseRecording_ = stop; }
    // frameDuration = 1 / rate seconds in units of 1/90000 s, rounded.
    void setTimeLapseFramesPerSecond(float rate);
    void captureTimeLapseImage();
    void teardownAssetWriter();

    // Started and its status not yet posted.
    bool isRecording() const { return state_ != State::Idle; }
    // The camera went away: the movie is finished with the stills taken, and the end is
    // reported as a failure that names the cause.
    void cameraDisconnected();
    // Ends a running recording and posts its status now, once the writer finished the movie
    // (quitting, closing the camera). stillsCancelled: no still asked for will come any more.
    void finishNow(bool stillsCancelled = false);

    std::int64_t frameDuration() const { return frameDuration_; }
    std::int32_t timeLapseFrames() const { return timeLapseFrames_; }
    const QString& movieTimeStampFilename() const { return movieTimeStampFilename_; }
    const QUrl& timeLapseMovieUrl() const { return timeLapseMovieUrl_; }
    bool frameTimerPending() const;

private:
    enum class State { Idle, Recording, Ending };

    void post(const QVariantMap& status) const;
    void failStart(const QString& text) const;
    void scheduleNextFrame();
    void cancelTimer();
    void movieEnded(const MovieOutcome& outcome);

    RecordingContext context_;
    DateFormatter timeStampFormatter_;
    std::shared_ptr<TimeLapseMovieWriter> timeLapseAssetWriter_;
    State state_ = State::Idle;
    QUrl timeLapseMovieUrl_;
    QString movieTimeStampFilename_;
    std::int64_t frameDuration_ = 18000;
    float timeLapseFrameCaptureInterval_ = 1.0f;
    float playbackFrameRate_ = 5.0f;
    std::int32_t numberOfFramesToCapture_ = 0;
    std::int32_t timeLapseFrames_ = 0;
    bool manuallyStopTimeLapseRecording_ = false;
    Scheduler::TimerId frameTimer_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t stillsRequested_ = 0;
    QString interruption_;
};

} // namespace kelvarion
