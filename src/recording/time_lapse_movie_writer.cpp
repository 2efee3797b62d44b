/*
 * Collects stills from any thread and writes them one after another into a movie file on a serial
 * queue. begin starts accepting a generation at once and queues the reset of the file state;
 * submitStill fills the inbox and queues a drain, which opens the file at the first usable still
 * and appends. finish queues the closing, which waits for missing stills on that same queue.
 * Endings go through reportOutcome into a slot, from which deliverOutcome feeds the handler.
 * mutex_ guards the inbox, the counters and the accepted generation.
 */
#include "recording/time_lapse_movie_writer.h"

#include "capture/capture_system.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

namespace kelvarion {

TimeLapseMovieWriter::TimeLapseMovieWriter()
    : queue_(CaptureSystem::queueLabel(".TimeLapseWriterQueue")) {
}

TimeLapseMovieWriter::~TimeLapseMovieWriter() {
    // A queued finish may be waiting for stills; without this the destructor would block until its
    // deadline.
    abandonOutstandingStills();
    // What is queued runs before the queue stops: stopping drops it.
    queue_.waitUntilIdle();
}

void TimeLapseMovieWriter::begin(const Settings& settings) {
    {
        std::lock_guard lock(mutex_);
        // Set here and not in the queued block, so a still submitted right after begin is
        // accepted. Its drain is queued behind the block below and therefore sees the new
        // settings_.
        acceptingGeneration_ = settings.generation;
        inbox_.clear();
        stillsArrived_ = 0;
        stillsAbandoned_ = false;
    }
    queue_.async([this, settings] {
        if (file_.isOpen())
            file_.finish(); // an ended movie never leaves its file open; never two at once
        settings_ = settings;
        nextPresentationTime_ = 0;
        framesAppended_ = 0;
        passthroughTrack_ = false;
        ended_ = false;
    });
}

void TimeLapseMovieWriter::submitStill(std::uint64_t generation,
                                       std::shared_ptr<const StillImage> still) {
    {
        std::lock_guard lock(mutex_);
        // 0 has to be refused by itself, because a closed movie also has acceptingGeneration_ 0
        // and the two would compare equal.
        if (generation == 0 || generation != acceptingGeneration_)
            return; // the movie has ended: never a new file over the finished one
        inbox_.push_back(std::move(still));
        // Null stills are queued and counted too: finishMovie compares this number with the stills
        // asked for, and would otherwise wait for one that has already failed.
        ++stillsArrived_;
    }
    stillArrived_.notify_all();
    queue_.async([this, generation] { drain(generation); });
}

void TimeLapseMovieWriter::abandonOutstandingStills() {
    {
        std::lock_guard lock(mutex_);
        stillsAbandoned_ = true;
    }
    stillArrived_.notify_all();
}

void TimeLapseMovieWriter::finish(std::uint64_t generation, std::uint64_t expectedStills,
                                  std::chrono::milliseconds wait) {
    queue_.async([this, generation, expectedStills, wait] {
        finishMovie(generation, expectedStills, wait);
    });
}

void TimeLapseMovieWriter::finishNow() {
    queue_.waitUntilIdle();
    deliverOutcome();
}

void TimeLapseMovieWriter::drain(std::uint64_t generation) {
    // A drain left over from an earlier movie leaves the inbox alone; the stills in it belong to
    // the current one.
    if (generation != settings_.generation)
        return;
    std::deque<std::shared_ptr<const StillImage>> stills;
    {
        std::lock_guard lock(mutex_);
        // The whole inbox is taken in one swap, so writing happens without the lock and
        // submitStill is not held up. A later drain may find nothing, which is harmless.
        stills.swap(inbox_);
    }
    for (const auto& still : stills)
        if (still)
            appendStill(*still);
}

void TimeLapseMovieWriter::appendStill(const StillImage& still) {
    // A failure in the middle of a batch ends the movie; the rest of the batch falls through here
    // and cannot open the file again.
    if (ended_)
        return;
    if (!file_.isOpen() && !setupAssetWriterForURL(settings_.path, still))
        return;
    MovieFileWriter::Append result = MovieFileWriter::Append::Dropped;
    if (passthroughTrack_)
        result = file_.appendJpeg(still.jpegData(), nextPresentationTime_, settings_.frameDuration);
    else
        result = file_.appendImage(still.image(), nextPresentationTime_, settings_.frameDuration);
    // With 18000 units per frame, stills 1 and 3 get the times 0 and 18000 when still 2 is
    // dropped.
    switch (result) {
    case MovieFileWriter::Append::Written:
        // The time line moves on only for a frame that was written: later frames close the gap.
        nextPresentationTime_ += settings_.frameDuration;
        ++framesAppended_;
        return;
    case MovieFileWriter::Append::Dropped:
        systemLogFormat("A time-lapse still was dropped from %@", settings_.path);
        return;
    case MovieFileWriter::Append::Failed:
        failMovie(file_.errorText());
        return;
    }
}

bool TimeLapseMovieWriter::setupAssetWriterForURL(const QString& path,
                                                  const StillImage& firstStill) {
    MovieTrackFormat format;
    int width = 0;
    int height = 0;
    // Chosen when the file is opened and kept for all its frames, since the codec belongs to the
    // track and not to the single still.
    passthroughTrack_ = !settings_.colorAdjustment;
    if (passthroughTrack_) {
        format.codec = MovieTrackFormat::Codec::Jpeg;
        if (!MovieFileWriter::jpegSize(firstStill.jpegData(), &width, &height)) {
            systemLogFormat("A time-lapse still has no JPEG data (%@)", path);
            return false; // this still is dropped; the next one tries again
        }
    } else {
        format.codec = MovieTrackFormat::Codec::H264;
        const QImage image = firstStill.image();
        if (image.isNull())
            return false;
        width = image.width();
        height = image.height();
    }
    format.width = width;
    format.height = height;
    format.nominalFrameRate = settings_.playbackFrameRate;
    format.encoderName = settings_.encoderName;
    if (file_.open(path, format))
        return true;
    // The file cannot be made (no encoder, an unwritable folder): the recording cannot go on.
    systemLogFormat("AVAssetWriter initWithURL failed with error %@", file_.errorText());
    failMovie(file_.errorText());
    return false;
}

void TimeLapseMovieWriter::failMovie(QString text) {
    // Two gates close: ended_ stops work already on the queue, including a finishMovie still to
    // come, and generation 0 makes submitStill refuse new stills.
    ended_ = true;
    {
        std::lock_guard lock(mutex_);
        acceptingGeneration_ = 0;
        inbox_.clear();
    }
    bool playable = false;
    std::int64_t frames = 0;
    if (file_.isOpen()) {
        const QString path = file_.path();
        file_.finish();
        frames = file_.framesKept();
        playable = frames > 0;
        if (!playable)
            MovieFileWriter::removeEmptyMovie(path);
    }
    reportOutcome({settings_.generation, false, text, playable, frames, keptSeconds()});
}

void TimeLapseMovieWriter::finishMovie(std::uint64_t generation, std::uint64_t expectedStills,
                                       std::chrono::milliseconds wait) {
    if (generation != settings_.generation || ended_)
        return; // a failure ended this movie and was told already
    // The time allowed starts when this block runs, so work queued ahead of it does not use it up.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        drain(generation);
        if (ended_)
            return;
        // Taken only after drain, which locks the same non-recursive mutex. A still may slip in
        // between the two; the inbox is then not empty, the wait returns at once and the loop
        // drains again.
        std::unique_lock lock(mutex_);
        if ((stillsArrived_ >= expectedStills || stillsAbandoned_) && inbox_.empty())
            break;
        const bool arrived = stillArrived_.wait_until(
            lock, deadline, [this] { return !inbox_.empty() || stillsAbandoned_; });
        // A timeout means the inbox is still empty and too few stills came, so the subtraction
        // below cannot wrap.
        if (!arrived) {
            systemLogFormat("Gave up waiting for %llu time-lapse stills of %@",
                            static_cast<unsigned long long>(expectedStills - stillsArrived_),
                            settings_.path);
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        acceptingGeneration_ = 0;
    }
    drain(generation); // what came in before the door closed
    // The last drain can fail the movie as well, and failMovie has then reported it; going on
    // would give a second outcome.
    if (ended_)
        return;
    ended_ = true;
    if (!file_.isOpen()) { // not one still was written
        reportOutcome(
            {generation, false, localizedString(QStringLiteral("Movie has no frames")), false, 0});
        return;
    }
    if (!file_.finish()) {
        // A failed close can still leave a playable file with the frames kept so far; only a file
        // without frames is removed.
        const std::int64_t frames = file_.framesKept();
        if (frames == 0)
            MovieFileWriter::removeEmptyMovie(file_.path());
        reportOutcome({generation, false, file_.errorText(), frames > 0, frames, keptSeconds()});
        return;
    }
    reportOutcome({generation, true, {}, true, framesAppended_, keptSeconds()});
}

double TimeLapseMovieWriter::keptSeconds() const {
    return double(file_.keptEndTime()) / MovieFileWriter::kTimescale;
}

void TimeLapseMovieWriter::reportOutcome(MovieOutcome outcome) {
    outcomeSlot_.put(std::move(outcome), &context_, [this] { deliverOutcome(); });
}

// Reached from the call handed over by reportOutcome and from finishNow, so an empty slot is
// normal here and nothing is told then.
void TimeLapseMovieWriter::deliverOutcome() {
    const std::optional<MovieOutcome> outcome = outcomeSlot_.take();
    if (outcome && outcomeHandler_)
        outcomeHandler_(*outcome);
}

} // namespace kelvarion
