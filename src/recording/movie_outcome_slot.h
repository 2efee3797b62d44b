#pragma once

#include "recording/movie_outcome.h"

#include <functional>
#include <mutex>
#include <optional>

class QObject;

namespace kelvarion {

// Carries a movie writer's outcome from its writer thread to the main thread: the outcome waits
// here until the main thread takes it, from the queued delivery or at once when finishing.
// Thread: any.
class MovieOutcomeSlot {
public:
    // Writer thread: keeps the outcome and queues deliver on the main thread on behalf of the
    // writer's context; a writer gone by then is not called.
    void put(MovieOutcome outcome, QObject* context, std::function<void()> deliver);
    // Main thread: the outcome kept, taken out; nullopt when there is none.
    std::optional<MovieOutcome> take();

private:
    std::mutex mutex_;
    std::optional<MovieOutcome> pending_;
};

} // namespace kelvarion
