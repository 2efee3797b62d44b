#pragma once

#include "capture/serial_queue.h"
#include "capture/still_image_output.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_outcome.h"
#include "recording/movie_outcome_slot.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kelvarion {

// The movie file of a time-lapse recording: each still becomes the next frame, exactly one frame
// duration after the one before, whatever the real interval was. The file is made at the first
// still: the stills' camera JPEGs are stored as they are, or, when colour adjustment is in use,
// the adjusted pictures are encoded as H.264. The finish waits, on the writer thread and for a
// bounded time, for the stills still on their way, appends them, and then closes the file; a still
// that comes later is dropped. Thread: main (begin, finish, delivery); submitStill from any thread;
// the file on the writer thread.
class TimeLapseMovieWriter {
public:
    struct Settings {
        std::uint64_t generation = 0;
        QString path;
        std::int64_t frameDuration = 18000; // 1/90000 s
        double playbackFrameRate = 5.0;
        bool colorAdjustment = false; // encode the adjusted pictures
        QString encoderName = QStringLiteral("libx264");
    };

    TimeLapseMovieWriter();
    // Joins the writer thread after what is queued; no outcome is delivered any more.
    ~TimeLapseMovieWriter();
    TimeLapseMovieWriter(const TimeLapseMovieWriter&) = delete;
    TimeLapseMovieWriter& operator=(const TimeLapseMovieWriter&) = delete;

    // Main thread: receives each movie's one outcome on the main thread.
    void setOutcomeHandler(std::function<void(const MovieOutcome&)> handler) {
        outcomeHandler_ = std::move(handler);
    }
    // Main thread: the next movie; its stills are accepted from now on.
    void begin(const Settings& settings);
    // Any thread: one still of the movie `generation` (null when the camera gave none).
    void submitStill(std::uint64_t generation, std::shared_ptr<const StillImage> still);
    // Main thread: the stills not yet come never will (the camera closed); the finish stops
    // waiting for them.
    void abandonOutstandingStills();
    // Main thread: closes the movie once `expectedStills` stills arrived or `wait` passed.
    void finish(std::uint64_t generation, std::uint64_t expectedStills,
                std::chrono::milliseconds wait);
    // Main thread: waits for the writer thread, then delivers a pending outcome now (quitting,
    // closing the camera).
    void finishNow();

private:
    // Writer thread.
    void drain(std::uint64_t generation);
    void appendStill(const StillImage& still);
    bool setupAssetWriterForURL(const QString& path, const StillImage& firstStill);
    void finishMovie(std::uint64_t generation, std::uint64_t expectedStills,
                     std::chrono::milliseconds wait);
    void failMovie(QString text); // a copy: the file's own text changes as it closes
    void reportOutcome(MovieOutcome outcome);
    double keptSeconds() const;
    // Main thread.
    void deliverOutcome();

    std::function<void(const MovieOutcome&)> outcomeHandler_; // main thread

    // Shared with the still threads.
    std::mutex mutex_;
    std::condition_variable stillArrived_;
    std::uint64_t acceptingGeneration_ = 0; // 0: no movie takes stills
    std::deque<std::shared_ptr<const StillImage>> inbox_;
    std::uint64_t stillsArrived_ = 0;
    bool stillsAbandoned_ = false;
    MovieOutcomeSlot outcomeSlot_;

    // Writer thread.
    Settings settings_;
    MovieFileWriter file_;
    std::int64_t nextPresentationTime_ = 0;
    std::int64_t framesAppended_ = 0;
    bool passthroughTrack_ = false; // the camera's JPEG frames are stored as they are
    bool ended_ = false;            // failed or finished: nothing more goes into this movie

    // Context of the hand-overs to the main thread: they find the writer gone with it.
    QObject context_;
    SerialQueue queue_; // last: its thread stops before the state above goes
};

} // namespace kelvarion
