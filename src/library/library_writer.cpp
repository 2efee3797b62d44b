/*
 * Hands whole library snapshots from the store's thread to a writer thread through a single queued
 * slot, guarded by one mutex and announced through one condition variable. run() takes the job out
 * and calls write() with the lock released, so submit() is not held up by the disk. write()
 * records the outcome and wakes flush(), which may then retry a kept failure on its own thread.
 */
#include "library/library_writer.h"

#include "platform/atomic_file.h"

namespace kelvarion {

LibraryWriter::LibraryWriter(std::function<void()> onResult)
    : onResult_(std::move(onResult)) {
}

LibraryWriter::~LibraryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LibraryWriter::submit(const QString& path, const QVariantList& records, quint64 generation) {
    {
        std::lock_guard lock(mutex_);
        queued_ = Job{path, records, generation};
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void LibraryWriter::detach(QVariantList& records) const {
    std::lock_guard lock(mutex_);
    records.detach();
}

void LibraryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return queued_ || stopping_; });
        if (!queued_)
            return; // stopping, nothing left
        Job job = std::move(*queued_);
        queued_.reset();
        // Set under the same lock that empties the slot, so flush() cannot mistake this unwritten
        // job for an idle writer.
        busy_ = true;
        lock.unlock();
        write(job);
        if (onResult_)
            onResult_();
        lock.lock();
        // Off the store's thread, and under the lock that detach() takes.
        job = Job();
    }
}

void LibraryWriter::write(const Job& job) {
    QString error;
    const QByteArray bytes = xml_.write(job.records);
    const bool ok = !bytes.isEmpty() && writeFileAtomically(job.path, bytes, &error);
    if (bytes.isEmpty())
        error = QStringLiteral("nested too deeply");
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (ok) {
            status_.written = std::max(status_.written, job.generation);
            if (failed_ && failed_->generation <= job.generation)
                failed_.reset();
        } else {
            status_.failed = std::max(status_.failed, job.generation);
            status_.error = error;
            // A failure is not kept while another job waits, because that job's records already
            // include this change.
            if (!queued_ && (!failed_ || failed_->generation < job.generation))
                failed_ = job;
        }
    }
    changed_.notify_all();
}

LibraryWriter::Status LibraryWriter::flush() {
    std::optional<Job> retry;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !queued_ && !busy_; });
        // With failed generation 5 and written generation 6, the file already holds the newer
        // state, so nothing is retried.
        if (!failed_ || failed_->generation <= status_.written)
            return status_;
        retry = std::move(failed_);
        failed_.reset();
        busy_ = true;
    }
    write(*retry);
    return status();
}

LibraryWriter::Status LibraryWriter::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

} // namespace kelvarion
