/*
 * Waits by putting the calling thread to sleep; zero or negative durations return at once.
 */
#include "platform/pauser.h"

#include <thread>

namespace kelvarion {

void SleepingPauser::pause(std::chrono::microseconds duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

Pauser& defaultPauser() {
    static SleepingPauser pauser;
    return pauser;
}

} // namespace kelvarion
