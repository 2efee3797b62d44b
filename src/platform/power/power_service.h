#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvarion {

// System power notifications: the messages a registered client gets, and its answers.
// Thread: main (the callback is delivered on the main thread too).
class PowerService {
public:
    enum class Message {
        CanSystemSleep,     // idle sleep is proposed; answered with cancelPowerChange
        SystemWillSleep,    // sleep is coming; answered with allowPowerChange
        SystemHasPoweredOn, // the system woke up
        Other,
    };
    // argument identifies the power change an answer refers to.
    using Callback = std::function<void(Message message, std::intptr_t argument)>;

    virtual ~PowerService() = default;

    // False when the registration failed; nothing is delivered then.
    virtual bool registerForSystemPower(Callback callback) = 0;
    virtual void deregisterForSystemPower() = 0;
    virtual void allowPowerChange(std::intptr_t argument) = 0;
    virtual void cancelPowerChange(std::intptr_t argument) = 0;
};

// Power messages delivered by hand, with the answers recorded. For tests. Thread: main.
class FakePowerService final : public PowerService {
public:
    bool registerForSystemPower(Callback callback) override {
        ++registrationAttempts;
        if (!registrationSucceeds)
            return false;
        callback_ = std::move(callback);
        return true;
    }
    void deregisterForSystemPower() override {
        callback_ = nullptr;
        ++deregistrations;
    }
    void allowPowerChange(std::intptr_t argument) override { allowed.push_back(argument); }
    void cancelPowerChange(std::intptr_t argument) override { cancelled.push_back(argument); }

    bool registered() const { return static_cast<bool>(callback_); }
    // Delivers a message as the system would; does nothing while unregistered.
    void deliver(Message message, std::intptr_t argument = 0) {
        if (callback_)
            callback_(message, argument);
    }

    bool registrationSucceeds = true;
    int registrationAttempts = 0;
    int deregistrations = 0;
    std::vector<std::intptr_t> allowed;
    std::vector<std::intptr_t> cancelled;

private:
    Callback callback_;
};

} // namespace kelvarion
