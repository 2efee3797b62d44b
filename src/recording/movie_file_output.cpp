/*
 * Connects libavformat's byte stream to a file descriptor through a custom AVIOContext whose
 * callbacks write and seek on that descriptor. The callbacks keep track of the offset and the
 * furthest byte, markWhole() records that end as a good cut point, and cutBackToWhole() returns to
 * it. The first error stays and makes later writes fail. A helper thread started with the context
 * syncs the descriptor, so it is joined before the descriptor is closed.
 */
#include "recording/movie_file_output.h"

#include <QFile>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

namespace {
constexpr int kBufferBytes = 64 * 1024;
} // namespace

MovieFileOutput::~MovieFileOutput() {
    stopSyncing();
    if (context_ != nullptr) {
        // The buffer is freed through the context, because libavformat may have replaced the one
        // it was given.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
}

bool MovieFileOutput::create(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    fd_ = fd;
    ownsFd_ = true;
    return openContext();
}

bool MovieFileOutput::attach(int fd) {
    fd_ = fd;
    ownsFd_ = false;
    // A descriptor already at offset 100 starts with 100 whole bytes, which a cut keeps; one that
    // cannot seek counts from 0.
    position_ = end_ = ::lseek(fd, 0, SEEK_CUR);
    if (position_ < 0)
        position_ = end_ = 0;
    wholeBytes_ = position_;
    return openContext();
}

bool MovieFileOutput::openContext() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer != nullptr)
        context_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr,
                                      &MovieFileOutput::writePacket, &MovieFileOutput::seek);
    if (context_ == nullptr) {
        av_free(buffer);
        error_ = ENOMEM;
        return false;
    }
    syncer_ = std::thread([this] { syncLoop(); });
    return true;
}

int MovieFileOutput::writePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<MovieFileOutput*>(opaque);
    if (self->error_ != 0)
        return AVERROR(self->error_);
    int done = 0;
    while (done < size) {
        // A write may take only part: of 65536 bytes, 40000 may go first and the other 25536 in
        // the next round.
        const ssize_t n = ::write(self->fd_, buffer + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            self->error_ = n < 0 ? errno : ENOSPC;
            return AVERROR(self->error_);
        }
        done += int(n);
        self->position_ += n;
        // Rewriting earlier bytes after a seek back leaves the end where it was.
        self->end_ = std::max(self->end_, self->position_);
    }
    return done;
}

std::int64_t MovieFileOutput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MovieFileOutput*>(opaque);
    if (whence == AVSEEK_SIZE)
        return self->end_;
    // AVSEEK_FORCE is a libavformat flag that lseek does not know, so it is masked out.
    const off_t to = ::lseek(self->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
    if (to < 0) {
        const int error = errno;
        if (self->error_ == 0)
            self->error_ = error;
        return AVERROR(error);
    }
    self->position_ = to;
    return to;
}

bool MovieFileOutput::markWhole(bool sync) {
    if (context_ == nullptr)
        return false;
    avio_flush(context_);
    if (error_ != 0 || context_->error < 0)
        return false;
    // The flush above has run the write callback, so the end now includes the buffered bytes.
    wholeBytes_ = end_;
    if (sync) {
        {
            std::lock_guard lock(syncMutex_);
            // Marks made during a running sync share this one flag, so a single further sync
            // serves them together.
            syncRequested_ = true;
        }
        syncWanted_.notify_one();
    }
    return true;
}

bool MovieFileOutput::cutBackToWhole() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::ftruncate(fd_, off_t(wholeBytes_)) != 0)
        return false;
    end_ = wholeBytes_;
    // Truncating does not move the file offset, so it is set separately.
    return ::lseek(fd_, off_t(wholeBytes_), SEEK_SET) >= 0;
}

void MovieFileOutput::syncLoop() {
    std::unique_lock lock(syncMutex_);
    for (;;) {
        syncWanted_.wait(lock, [this] { return syncRequested_ || syncStopping_; });
        if (syncStopping_)
            return;
        syncRequested_ = false;
        // The disk is waited for without the lock, so markWhole() can leave its request meanwhile.
        lock.unlock();
        // Failures (a device without syncing) change nothing: the data is written already.
        ::fdatasync(fd_);
        lock.lock();
    }
}

void MovieFileOutput::stopSyncing() {
    if (!syncer_.joinable())
        return;
    {
        std::lock_guard lock(syncMutex_);
        syncStopping_ = true;
    }
    syncWanted_.notify_one();
    syncer_.join();
}

int MovieFileOutput::close() {
    if (context_ != nullptr) {
        avio_flush(context_);
        if (error_ == 0 && context_->error < 0)
            error_ = AVUNERROR(context_->error);
    }
    // The thread uses the descriptor, so it must have ended before the close below.
    stopSyncing();
    if (context_ != nullptr) {
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (ownsFd_ && fd_ >= 0 && ::close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    ownsFd_ = false;
    return error_;
}

} // namespace kelvarion
