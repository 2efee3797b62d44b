#pragma once

#include "capture/serial_queue.h"
#include "capture/video_frame.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_outcome.h"
#include "recording/movie_outcome_slot.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace kelvarion {

// Told on the main thread how each movie ended; exactly one call per started movie.
class KelvarionMovieWriterDelegate {
public:
    virtual void didWriteMovieAtURL(const QUrl& url) = 0;
    // The movie could not be written or was cut short by a failure; moviePlayable says whether
    // the file holds a playable movie of what was written until then.
    virtual void didFailWritingMovieAtURL(const QUrl& url, const QString& failureText,
                                          bool moviePlayable) = 0;

protected:
    ~KelvarionMovieWriterDelegate() = default;
};

// The real-time movie writer: frames handed over on the capture thread are queued, with the
// creation and the finish of the movie file, on the writer's own thread, so no frame is ever
// written after the movie was finished. The movie keeps the camera's timing from its first
// accepted frame. When the queue is full a frame is dropped rather than waited for.
// Thread: main (set-up, start, stop); processSampleBuffer on the capture thread; the file on the
// writer thread.
class KelvarionMovieWriter {
public:
    static constexpr int kMaximumQueuedFrames = 4;

    explicit KelvarionMovieWriter(QString encoderName = QStringLiteral("libx264"));
    // Finishes a running movie without telling the delegate and joins the writer thread.
    ~KelvarionMovieWriter();
    KelvarionMovieWriter(const KelvarionMovieWriter&) = delete;
    KelvarionMovieWriter& operator=(const KelvarionMovieWriter&) = delete;

    void setVideoWidth(int width, int height);
    void setDelegate(KelvarionMovieWriterDelegate* delegate) { delegate_ = delegate; }
    void setOutputUrl(const QUrl& url) { movieFilename_ = url; }
    QUrl outputURL() const { return movieFilename_; }

    // Prepares a movie at the output URL. False, changing nothing, while the previous movie has
    // not ended yet: one movie at a time.
    bool startWriting();
    // Finishes the movie; a second request for the same movie changes nothing.
    void stopWriting();
    // Capture thread: writes the frame while writing, else ignores it.
    void processSampleBuffer(const VideoFramePtr& frame);

    bool isWriting() const { return isWriting_; }
    // A movie was started and its end not yet told to the delegate.
    bool movieInProgress() const { return active_; }
    std::uint64_t framesDropped() const { return framesDropped_; }
    // Frames of the current or last movie handed to its file.
    std::uint64_t framesWritten() const { return framesWritten_; }
    int framesQueued() const { return queuedFrames_; }
    // Main thread: the length of the movie the last ended movie's file holds.
    double keptSecondsOfLastMovie() const { return keptSecondsOfLastMovie_; }

    // Stops a running movie, waits for the writer thread to finish it and tells the delegate now
    // instead of through the event loop (quitting, closing the camera).
    void finishNow();

private:
    struct MovieSettings {
        std::uint64_t generation = 0;
        QString path;
        int width = 640;
        int height = 480;
    };

    // Writer thread.
    void openMovie(const MovieSettings& settings);
    void appendFrame(const VideoFramePtr& frame, std::uint64_t generation);
    void finishMovie(std::uint64_t generation);
    void reportOutcome(MovieOutcome outcome);
    double keptSeconds() const;
    // Main thread.
    void deliverOutcome();

    const QString encoderName_;
    KelvarionMovieWriterDelegate* delegate_ = nullptr;
    QUrl movieFilename_;
    int videoWidth_ = 640;
    int videoHeight_ = 480;
    // Main thread.
    bool active_ = false;
    bool finishRequested_ = false;
    std::uint64_t generations_ = 0;
    QUrl activeUrl_;
    double keptSecondsOfLastMovie_ = 0;

    // Shared with the capture and writer threads.
    std::atomic<bool> isWriting_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> acceptingGeneration_{0};
    std::atomic<int> queuedFrames_{0};
    std::atomic<std::uint64_t> framesDropped_{0};
    std::atomic<std::uint64_t> framesWritten_{0};
    MovieOutcomeSlot outcomeSlot_;

    // Writer thread.
    MovieFileWriter file_;
    std::uint64_t fileGeneration_ = 0;
    std::int64_t firstTimeUs_ = -1; // the first accepted frame's time: the movie starts there
    std::int64_t lastTimeUs_ = -1;
    std::int64_t lastMovieTime_ = -1;
    std::int64_t lastInterval_ = MovieFileWriter::kTimescale / 30;

    // Context of the hand-overs to the main thread: they find the writer gone with it.
    QObject context_;
    SerialQueue queue_; // last: its thread stops before the state above goes
};

} // namespace kelvarion
