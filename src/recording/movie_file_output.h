#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct AVIOContext;

namespace kelvarion {

// The file under a movie that libavformat writes: every byte goes to the file descriptor as soon
// as libavformat flushes, nothing waits in a buffer of our own, and each point where the file
// holds whole fragments can be marked. A failed write (a full disk) is remembered with its errno;
// the file can then be cut back to the last mark, so it ends with a whole fragment. Each mark
// also asks a helper thread to sync the file to the disk, so the writer never waits for the
// disk while a power failure loses little. Thread: writer (one thread at a time); the syncing
// on its own thread.
class MovieFileOutput {
public:
    MovieFileOutput() = default;
    // Closes the file (without syncing) if it is still open.
    ~MovieFileOutput();
    MovieFileOutput(const MovieFileOutput&) = delete;
    MovieFileOutput& operator=(const MovieFileOutput&) = delete;

    // Creates (or truncates) the file at path; false with errno in error().
    bool create(const QString& path);
    // Writes through a descriptor someone else owns and closes (a temporary file being saved).
    bool attach(int fd);

    // The context to hand to libavformat (AVFMT_FLAG_CUSTOM_IO); null before create/attach.
    AVIOContext* context() const { return context_; }
    bool isOpen() const { return fd_ >= 0; }

    // Flushes libavformat's bytes to the file and marks the end as whole; with sync, the file is
    // synced to the disk in the background. False when a write failed.
    bool markWhole(bool sync);
    // Bytes of the file up to the last mark.
    std::int64_t wholeBytes() const { return wholeBytes_; }
    // Cuts a regular file back to the last mark (after a failed write); false when it cannot.
    bool cutBackToWhole();

    // errno of the first failed write or seek, 0 when none failed.
    int error() const { return error_; }

    // Flushes, waits for the syncing, frees the context and closes an owned descriptor. Returns
    // errno of the first failure (write or close), 0 when none.
    int close();

private:
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    bool openContext();
    void syncLoop();
    void stopSyncing();

    int fd_ = -1;
    bool ownsFd_ = false;
    AVIOContext* context_ = nullptr;
    int error_ = 0;
    std::int64_t position_ = 0;
    std::int64_t end_ = 0;
    std::int64_t wholeBytes_ = 0;

    std::mutex syncMutex_;
    std::condition_variable syncWanted_;
    bool syncRequested_ = false;
    bool syncStopping_ = false;
    std::thread syncer_;
};

} // namespace kelvarion
