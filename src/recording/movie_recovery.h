#pragma once

#include <QString>

#include <atomic>

namespace kelvarion {

// What an abrupt end of the application (a kill, a power failure, a full disk) leaves of a
// movie, made whole at the next start: a movie still in fragments is rewritten as a plain movie
// (atomically; kept in fragments, which play, when that fails), a movie without its thumbnail
// gets one, and a movie without a single whole frame is removed. Thread: any (the start-up
// library pass runs it on its worker thread).
class MovieRecovery {
public:
    enum class Outcome {
        Ready,      // a readable movie with its thumbnail
        Removed,    // it held no frame: the file is gone
        Unreadable, // not a movie this application can read: left as it is
        Cancelled,  // `cancel` was set: left as it is
    };

    // A movie that has its thumbnail is not decoded again; only a fragmented one is rewritten.
    static Outcome recover(const QString& moviePath, const std::atomic<bool>* cancel = nullptr);
};

} // namespace kelvarion
