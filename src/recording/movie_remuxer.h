#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

namespace kelvarion {

// Turns a fragmented movie (as the movie writers leave it while they write) into a plain
// QuickTime movie: the same video packets with their times and durations, one index at the end.
// The new file replaces the old one atomically; a fragment cut off at the end of the old file is
// left out. Thread: any.
class MovieRemuxer {
public:
    struct Result {
        bool ok = false;         // the file is now a plain movie of `frames` frames
        bool opened = false;     // the old file was read as a movie with a video track
        bool empty = false;      // it was read to its end and holds not one whole frame
        std::int64_t frames = 0; // whole frames read from the old file
        double seconds = 0;      // the end of the last of them
        QString errorText;       // why not, when not ok
    };

    // True when the file is a fragmented movie: its "moov" box holds an "mvex" box. Reads only
    // box headers, bounded; any other file (or none) is not.
    static bool isFragmented(const QString& path);

    // Rewrites the movie at path as a plain movie. With no whole frame in it, nothing is written
    // (frames 0). `cancel`, when set, stops the work early and keeps the old file.
    static Result toPlainMovie(const QString& path, const std::atomic<bool>* cancel = nullptr);
};

} // namespace kelvarion
