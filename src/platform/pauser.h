#pragma once

#include <chrono>

namespace kelvarion {

// Pauses between USB requests and other deliberate waits. The application sleeps the calling
// thread; tests record the pauses instead of sleeping. Thread: the caller's.
class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void pause(std::chrono::microseconds duration) = 0;
};

class SleepingPauser final : public Pauser {
public:
    void pause(std::chrono::microseconds duration) override;
};

// The pauser the application uses unless a caller is given another.
Pauser& defaultPauser();

} // namespace kelvarion
