#pragma once

#include <QString>

#include <cstdint>

namespace kelvarion {

// How the writing of one movie ended; made on a writer thread, handed to the main thread.
struct MovieOutcome {
    std::uint64_t generation = 0; // the movie it belongs to
    bool written = false;         // finished and playable
    QString failureText;          // set when not written
    bool playable = false; // on a failure: the file holds a playable movie of what was written
    std::int64_t framesWritten = 0;
    double keptSeconds = 0; // length of the movie the file holds, written or not
};

} // namespace kelvarion
