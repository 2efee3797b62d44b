/*
 * Hands an outcome from one thread to another under a mutex; taking it empties the slot, so a
 * second take gets nothing.
 */
#include "recording/movie_outcome_slot.h"

#include "platform/main_thread.h"

namespace kelvarion {

void MovieOutcomeSlot::put(MovieOutcome outcome, QObject* context, std::function<void()> deliver) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(outcome);
    }
    // The outcome is stored and the lock released first, so that deliver can call take.
    mainthread::runOnMain(context, std::move(deliver));
}

std::optional<MovieOutcome> MovieOutcomeSlot::take() {
    std::optional<MovieOutcome> outcome;
    {
        std::lock_guard lock(mutex_);
        outcome.swap(pending_);
    }
    return outcome;
}

} // namespace kelvarion
