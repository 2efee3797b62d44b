#pragma once

#include "platform/plist_xml.h"

#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvarion {

// Writes one library file on a thread of its own, so the interface never waits for the disk. Each
// job is the whole record array; a job handed over while another waits replaces it (the newest
// state holds every change before it). A write that failed is kept and tried again by flush(),
// unless a newer job supersedes it. Thread: submit/flush/status from the store's thread (main);
// the writes run on the writer thread, started with the first job.
class LibraryWriter {
public:
    struct Status {
        quint64 written = 0; // the newest generation on disk
        quint64 failed = 0;  // the newest generation whose write failed
        QString error;       // the reason of that failure
    };

    // onResult runs on the writer thread after every write.
    explicit LibraryWriter(std::function<void()> onResult = {});
    // Finishes the job handed over, then stops.
    ~LibraryWriter();
    LibraryWriter(const LibraryWriter&) = delete;
    LibraryWriter& operator=(const LibraryWriter&) = delete;

    void submit(const QString& path, const QVariantList& records, quint64 generation);
    // Before the store changes its list: the list becomes the store's own. The writer lets go of
    // its copies under its lock, and the list's shared count is read without ordering, so the
    // lock is what orders the writer's last read before the change.
    void detach(QVariantList& records) const;
    // Waits until the last job is done; when it failed, writes it once more on this thread.
    Status flush();
    Status status() const;

private:
    struct Job {
        QString path;
        QVariantList records;
        quint64 generation = 0;
    };

    void run();
    void write(const Job& job);

    std::function<void()> onResult_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> queued_;
    std::optional<Job> failed_;
    bool busy_ = false;
    bool stopping_ = false;
    Status status_;
    // Used by one write at a time (the writer thread's, or flush()'s while it is idle).
    plist::XmlArrayCache xml_;
    std::thread thread_;
};

} // namespace kelvarion
