/*
 * Runs a time-lapse recording as a small state machine: Idle, Recording, Ending.
 * setRecordingTimeLapse checks the start dictionary, begins a movie in the writer, asks for the
 * first still and arms a one-shot timer. Its ticks ask for further stills until
 * captureNextTimeLapseFrame calls teardownAssetWriter, which queues the closing. The writer's
 * outcome comes back through movieEnded, which returns to Idle and posts the final status.
 * generation_ ties stills and outcomes to their movie, and stillsRequested_ tells the writer how
 * many to expect.
 */
#include "recording/time_lapse_recorder.h"

#include "capture/kelvarion_time_stamp.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_status.h"
#include "recording/recording_settings.h"

#include <QFileInfo>

#include <cmath>

namespace kelvarion {

TimeLapseRecorder::TimeLapseRecorder(const RecordingContext& context)
    : context_(context)
    , timeStampFormatter_(KelvarionTimeStamp().fileFormatter())
    , timeLapseAssetWriter_(std::make_shared<TimeLapseMovieWriter>()) {
    timeLapseAssetWriter_->setOutcomeHandler(
        [this](const MovieOutcome& outcome) { movieEnded(outcome); });
}

TimeLapseRecorder::~TimeLapseRecorder() {
    finishNow();
    cancelTimer();
    // A still completion may hold the writer a little longer; it must not call back here.
    timeLapseAssetWriter_->setOutcomeHandler(nullptr);
}

void TimeLapseRecorder::post(const QVariantMap& status) const {
    context_.postMovieStatus(status);
}

// Used while the state is still Idle, so nothing has to be undone; the status carries no movie
// name or path because no file was begun.
void TimeLapseRecorder::failStart(const QString& text) const {
    systemLogFormat("Time-lapse recording not started: %@", text);
    post(MovieStatus::recordingFailed(MovieStatus::Type::TimeLapse, text, {}, {}, 0, 0));
}

void TimeLapseRecorder::setTimeLapseFramesPerSecond(float rate) {
    TimeLapseStartSettings settings;
    settings.playbackFrameRate = rate;
    // The conversion is left to the settings type so that it exists once: 5 frames per second give
    // 90000 / 5 = 18000 units.
    frameDuration_ = settings.frameDuration();
    playbackFrameRate_ = rate;
}

void TimeLapseRecorder::setRecordingTimeLapse(const QVariantMap& dictionary) {
    // Also true in Ending, so a start is refused until the previous movie's outcome has arrived.
    if (isRecording()) {
        systemLogFormat("A time-lapse recording is running; the start of another was ignored");
        return;
    }
    const TimeLapseStartSettings settings = TimeLapseStartSettings::fromMap(dictionary);
    timeLapseFrameCaptureInterval_ = settings.frameCaptureInterval;
    numberOfFramesToCapture_ = settings.numberOfFramesToCapture;
    setTimeLapseFramesPerSecond(settings.playbackFrameRate);
    timeLapseFrames_ = 0;
    // Without the record flag the dictionary only sets the interval, count and rate for later; no
    // status is posted.
    if (!settings.record)
        return;
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        failStart(problem);
        return;
    }
    const QString folder = settings.movieFolder.toLocalFile();
    if (folder.isEmpty()) {
        failStart(localizedString(QStringLiteral("Movie folder missing")));
        return;
    }
    // Camera JPEG stills need no encoder.
    const bool colorAdjustment = context_.colorAdjustmentInUse && context_.colorAdjustmentInUse();
    if (colorAdjustment && !MovieFileWriter::encoderAvailable(context_.encoderName)) {
        failStart(MovieFileWriter::missingEncoderText(context_.encoderName));
        return;
    }
    manuallyStopTimeLapseRecording_ = false;
    interruption_.clear();
    const auto [base, path] = context_.newMovie(timeStampFormatter_, folder);
    // An existing file is never written over: the start fails before any state has changed to
    // Recording.
    if (QFileInfo::exists(path)) {
        failStart(localizedFormat(QStringLiteral("Movie already exists"), path));
        return;
    }
    movieTimeStampFilename_ = base;
    timeLapseMovieUrl_ = QUrl::fromLocalFile(path);
    state_ = State::Recording;
    // Counted up before use, so the first movie is 1; the writer takes 0 to mean that no movie
    // accepts stills.
    ++generation_;
    stillsRequested_ = 0;

    TimeLapseMovieWriter::Settings writer;
    writer.generation = generation_;
    writer.path = path;
    writer.frameDuration = frameDuration_;
    writer.playbackFrameRate = playbackFrameRate_;
    writer.colorAdjustment = colorAdjustment;
    writer.encoderName = context_.encoderName;
    timeLapseAssetWriter_->begin(writer);

    // Has to follow begin, as the writer refuses stills of a generation it has not been given.
    // This still is not counted in timeLapseFrames_.
    captureTimeLapseImage();
    scheduleNextFrame();
}

void TimeLapseRecorder::scheduleNextFrame() {
    cancelTimer();
    if (!context_.scheduler)
        return;
    // Rounded to whole milliseconds: an interval of 1.5 seconds gives 1500.
    const auto ms =
        static_cast<std::int64_t>(std::llround(double(timeLapseFrameCaptureInterval_) * 1000.0));
    frameTimer_ = context_.scheduler->scheduleAfter(Scheduler::Clock(ms), [this] {
        // This timer has fired; clearing its id first keeps the cancelTimer inside
        // scheduleNextFrame from cancelling a spent one.
        frameTimer_ = 0;
        captureNextTimeLapseFrame();
    });
}

void TimeLapseRecorder::cancelTimer() {
    if (frameTimer_ != 0 && context_.scheduler)
        context_.scheduler->cancel(frameTimer_);
    frameTimer_ = 0;
}

bool TimeLapseRecorder::frameTimerPending() const {
    return frameTimer_ != 0 && context_.scheduler && context_.scheduler->isScheduled(frameTimer_);
}

void TimeLapseRecorder::captureNextTimeLapseFrame() {
    if (state_ != State::Recording)
        return;
    // With a count of 3 and an interval of 2 seconds, stills are asked for at 0, 2, 4 and 6
    // seconds. The tick at 8 finds timeLapseFrames_ at 3 and ends the movie.
    if (timeLapseFrames_ < numberOfFramesToCapture_ && !manuallyStopTimeLapseRecording_) {
        captureTimeLapseImage();
        scheduleNextFrame();
        ++timeLapseFrames_;
        post(MovieStatus::updateMovieFrameCount(timeLapseFrames_, numberOfFramesToCapture_));
        return;
    }
    teardownAssetWriter();
}

void TimeLapseRecorder::captureTimeLapseImage() {
    if (state_ != State::Recording)
        return;
    // Counts requests, not pictures. Each request should lead to one submitStill, with null if
    // there is no picture, or the closing waits until its time runs out.
    ++stillsRequested_;
    const std::uint64_t generation = generation_;
    // The completion may run late and on another thread, so it holds neither this recorder nor a
    // lasting reference to the writer. The copied generation lets the writer refuse a still of an
    // earlier movie.
    std::weak_ptr<TimeLapseMovieWriter> writer = timeLapseAssetWriter_;
    auto completion = [writer, generation](std::shared_ptr<const StillImage> still) {
        if (auto target = writer.lock())
            target->submitStill(generation, std::move(still));
    };
    if (context_.requestStill)
        context_.requestStill(std::move(completion));
    else
        completion(nullptr);
}

void TimeLapseRecorder::teardownAssetWriter() {
    if (state_ != State::Recording)
        return;
    // Changed before the closing is queued, so another tick or stop returns early and finish is
    // called once per movie.
    state_ = State::Ending;
    cancelTimer();
    timeLapseAssetWriter_->finish(generation_, stillsRequested_, context_.outstandingStillsWait);
}

void TimeLapseRecorder::cameraDisconnected() {
    if (state_ != State::Recording)
        return;
    interruption_ = localizedString(QStringLiteral("Camera disconnected while recording"));
    // The stop flag sends the direct call below to the teardown, without another still and without
    // waiting for the timer.
    setManuallyStopTimeLapseRecording(true);
    captureNextTimeLapseFrame();
}

void TimeLapseRecorder::finishNow(bool stillsCancelled) {
    if (state_ == State::Recording)
        teardownAssetWriter();
    if (state_ != State::Ending)
        return;
    // Comes before the blocking finishNow; otherwise the main thread would sit out the full wait
    // for stills that cannot come.
    if (stillsCancelled)
        timeLapseAssetWriter_->abandonOutstandingStills();
    timeLapseAssetWriter_->finishNow();
}

void TimeLapseRecorder::movieEnded(const MovieOutcome& outcome) {
    if (outcome.generation != generation_ || state_ == State::Idle)
        return;
    // Idle before the status is posted, so whoever receives it can start the next recording at
    // once. The path is copied because the URL is cleared here.
    state_ = State::Idle;
    cancelTimer();
    const QString path = timeLapseMovieUrl_.toLocalFile();
    timeLapseMovieUrl_.clear();
    if (outcome.written && interruption_.isEmpty()) {
        post(MovieStatus::createMovieThumbnail(MovieStatus::Type::TimeLapse,
                                               movieTimeStampFilename_, path, timeLapseFrames_));
        return;
    }
    // A movie closed properly after a disconnect has written set, yet is reported as failed with
    // the interruption as its text, and with its name and path because the file is kept. If the
    // writer failed too, its own text wins.
    const QString text = outcome.written ? interruption_ : outcome.failureText;
    const bool kept = outcome.written || outcome.playable;
    systemLogFormat("Time-lapse recording %@ ended early: %@", movieTimeStampFilename_, text);
    post(MovieStatus::recordingFailed(
        MovieStatus::Type::TimeLapse, text, kept ? movieTimeStampFilename_ : QString(),
        kept ? path : QString(), outcome.keptSeconds, timeLapseFrames_));
}

} // namespace kelvarion
