/*
 * Records camera frames into one movie file at a time. The main thread queues the opening and the
 * finish, the capture thread queues the frames between them, and the writer's serial queue runs
 * these jobs one after another, so the file state needs no lock. A generation number ties each job
 * and outcome to its movie, so late ones are ignored. The end travels back through outcomeSlot_ to
 * deliverOutcome(), and until that has run startWriting() refuses another movie.
 */
#include "recording/kelvarion_movie_writer.h"

#include "capture/capture_system.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

namespace kelvarion {

KelvarionMovieWriter::KelvarionMovieWriter(QString encoderName)
    : encoderName_(std::move(encoderName))
    , queue_(CaptureSystem::queueLabel(".MovieWriterQueue")) {
}

KelvarionMovieWriter::~KelvarionMovieWriter() {
    delegate_ = nullptr;
    if (active_ && !finishRequested_)
        stopWriting();
    // The finish must run before the queue stops: stopping drops what is still queued.
    queue_.waitUntilIdle();
}

void KelvarionMovieWriter::setVideoWidth(int width, int height) {
    videoWidth_ = width;
    videoHeight_ = height;
}

bool KelvarionMovieWriter::startWriting() {
    if (active_) {
        systemLogFormat("A movie is still being written to %@; %@ was not started",
                        activeUrl_.toLocalFile(), movieFilename_.toLocalFile());
        return false;
    }
    active_ = true;
    finishRequested_ = false;
    activeUrl_ = movieFilename_;
    stopRequested_ = false;
    // Path and size are copied here, so later setter calls affect only the next movie. Generations
    // start at 1, which leaves 0 free to mean that no movie accepts frames.
    MovieSettings settings{++generations_, movieFilename_.toLocalFile(), videoWidth_, videoHeight_};
    queue_.async([this, settings] { openMovie(settings); });
    return true;
}

void KelvarionMovieWriter::stopWriting() {
    isWriting_ = false;
    if (!active_ || finishRequested_)
        return;
    finishRequested_ = true;
    // Raised before the flags are cleared, while openMovie() sets the flags before it checks this
    // one. Whichever thread comes last, isWriting_ ends up false.
    stopRequested_ = true;
    isWriting_ = false;
    acceptingGeneration_ = 0;
    const std::uint64_t generation = generations_;
    queue_.async([this, generation] { finishMovie(generation); });
}

void KelvarionMovieWriter::processSampleBuffer(const VideoFramePtr& frame) {
    if (!frame || !isWriting_)
        return;
    // Taken at hand-over, so a frame still queued when its movie ends can't land in the next file.
    const std::uint64_t generation = acceptingGeneration_;
    if (generation == 0)
        return;
    // fetch_add returns the count before the add: with four frames waiting, the fifth sees 4,
    // takes its increment back and is dropped.
    if (queuedFrames_.fetch_add(1) >= kMaximumQueuedFrames) {
        queuedFrames_.fetch_sub(1);
        ++framesDropped_;
        return;
    }
    queue_.async([this, frame, generation] {
        // The place is given back before the write, so the frame being written doesn't count
        // towards the limit.
        queuedFrames_.fetch_sub(1);
        appendFrame(frame, generation);
    });
}

void KelvarionMovieWriter::openMovie(const MovieSettings& settings) {
    if (!MovieFileWriter::encoderAvailable(encoderName_)) {
        systemLogFormat("Could not create the AVAssetWriter: %@",
                        MovieFileWriter::missingEncoderText(encoderName_));
        reportOutcome({settings.generation, false,
                       MovieFileWriter::missingEncoderText(encoderName_), false, 0});
        return;
    }
    MovieTrackFormat format;
    format.codec = MovieTrackFormat::Codec::H264;
    format.width = settings.width;
    format.height = settings.height;
    format.encoderName = encoderName_;
    if (!file_.open(settings.path, format)) {
        reportOutcome({settings.generation, false, file_.errorText(), false, 0});
        return;
    }
    fileGeneration_ = settings.generation;
    framesWritten_ = 0;
    firstTimeUs_ = -1;
    lastTimeUs_ = -1;
    lastMovieTime_ = -1;
    lastInterval_ = MovieFileWriter::kTimescale / 30;
    acceptingGeneration_ = settings.generation;
    isWriting_ = true;
    // A stop that came while the file was being made wins.
    if (stopRequested_) {
        isWriting_ = false;
        acceptingGeneration_ = 0;
    }
}

void KelvarionMovieWriter::appendFrame(const VideoFramePtr& frame, std::uint64_t generation) {
    // After the finish, or meant for another movie: not written.
    if (!file_.isOpen() || generation != fileGeneration_ || frame->image.isNull())
        return;
    const std::int64_t timeUs = frame->presentationTimeUs;
    if (firstTimeUs_ < 0)
        firstTimeUs_ = timeUs;
    if (timeUs <= lastTimeUs_)
        return; // the camera's clock went back: keep the time line increasing
    // Adding 50 rounds to the nearest tick: 33333 µs gives (299997 + 50) / 100 = 3000.
    const std::int64_t movieTime = ((timeUs - firstTimeUs_) * 9 + 50) / 100; // µs to 1/90000 s
    // Two times under a tick apart can round to the same value; the previous interval then stays,
    // so it is never zero. After a dropped frame the interval spans the gap, as lastMovieTime_
    // moves only on a written one.
    if (lastMovieTime_ >= 0 && movieTime > lastMovieTime_)
        lastInterval_ = movieTime - lastMovieTime_;
    switch (file_.appendImage(frame->image, movieTime, lastInterval_)) {
    case MovieFileWriter::Append::Written:
        lastTimeUs_ = timeUs;
        lastMovieTime_ = movieTime;
        ++framesWritten_;
        return;
    case MovieFileWriter::Append::Dropped:
        return;
    case MovieFileWriter::Append::Failed:
        break;
    }
    // Writing failed (a full disk, a removed drive): stop taking frames; the file keeps its
    // whole fragments, a movie of all but the last moments.
    isWriting_ = false;
    acceptingGeneration_ = 0;
    // Error text and path are read before finish(), so the report keeps the failure that ended the
    // movie.
    const QString text = file_.errorText();
    const QString path = file_.path();
    file_.finish();
    const std::int64_t frames = file_.framesKept();
    if (frames == 0)
        MovieFileWriter::removeEmptyMovie(path);
    reportOutcome({generation, false, text, frames > 0, frames, keptSeconds()});
}

double KelvarionMovieWriter::keptSeconds() const {
    return double(file_.keptEndTime()) / MovieFileWriter::kTimescale;
}

void KelvarionMovieWriter::finishMovie(std::uint64_t generation) {
    // Nothing open for this movie: its failure was told already.
    if (!file_.isOpen() || generation != fileGeneration_)
        return;
    const QString path = file_.path();
    const bool ok = file_.finish();
    const std::int64_t frames = file_.framesKept();
    if (!ok) {
        if (frames == 0)
            MovieFileWriter::removeEmptyMovie(path);
        reportOutcome({generation, false, file_.errorText(), frames > 0, frames, keptSeconds()});
        return;
    }
    // A clean finish without a single frame still counts as a failure, and the empty file is
    // removed.
    if (frames == 0) {
        MovieFileWriter::removeEmptyMovie(path);
        systemLogFormat("No frames were written to %@", path);
        reportOutcome(
            {generation, false, localizedString(QStringLiteral("Movie has no frames")), false, 0});
        return;
    }
    reportOutcome({generation, true, {}, true, frames, keptSeconds()});
}

void KelvarionMovieWriter::reportOutcome(MovieOutcome outcome) {
    outcomeSlot_.put(std::move(outcome), &context_, [this] { deliverOutcome(); });
}

void KelvarionMovieWriter::deliverOutcome() {
    const std::optional<MovieOutcome> outcome = outcomeSlot_.take();
    // After finishNow() has delivered directly, the call posted by reportOutcome() still arrives
    // and must do nothing.
    if (!outcome || outcome->generation != generations_ || !active_)
        return;
    // State is settled and the URL copied before the delegate is called, so it may start the next
    // movie from its callback, which overwrites activeUrl_.
    active_ = false;
    finishRequested_ = false;
    keptSecondsOfLastMovie_ = outcome->keptSeconds;
    const QUrl url = activeUrl_;
    if (delegate_ == nullptr)
        return;
    if (outcome->written)
        delegate_->didWriteMovieAtURL(url);
    else
        delegate_->didFailWritingMovieAtURL(url, outcome->failureText, outcome->playable);
}

void KelvarionMovieWriter::finishNow() {
    if (!active_)
        return;
    stopWriting();
    // Once the queue is idle, any outcome is already in the slot for the direct call below.
    queue_.waitUntilIdle();
    deliverOutcome();
}

} // namespace kelvarion
