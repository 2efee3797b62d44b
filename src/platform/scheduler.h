#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace kelvarion {

// One-shot and repeating timers of the main thread. Default-mode timers do not fire while a modal
// session runs on the main window (they fire once it ends); common-mode timers always fire.
// Thread: main.
class Scheduler {
public:
    using TimerId = std::uint64_t;
    using Clock = std::chrono::milliseconds;
    enum class Mode { Default, Common };

    virtual ~Scheduler() = default;

    virtual TimerId scheduleAfter(Clock delay, std::function<void()> task,
                                  Mode mode = Mode::Default) = 0;
    virtual TimerId scheduleRepeating(Clock interval, std::function<void()> task,
                                      Mode mode = Mode::Default) = 0;
    // Cancelling an unknown or finished timer does nothing.
    virtual void cancel(TimerId id) = 0;
    virtual bool isScheduled(TimerId id) const = 0;
    virtual void setModalSessionActive(bool active) = 0;
    virtual bool modalSessionActive() const = 0;
    // Time since an arbitrary origin.
    virtual Clock now() const = 0;
};

// Timers driven by the Qt event loop. Thread: main.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    TimerId scheduleAfter(Clock delay, std::function<void()> task,
                          Mode mode = Mode::Default) override;
    TimerId scheduleRepeating(Clock interval, std::function<void()> task,
                              Mode mode = Mode::Default) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;
    void setModalSessionActive(bool active) override;
    bool modalSessionActive() const override { return modal_; }
    Clock now() const override;

private:
    struct Entry;
    TimerId add(Clock interval, std::function<void()> task, Mode mode, bool repeating);
    void fire(TimerId id);

    std::map<TimerId, std::unique_ptr<Entry>> entries_;
    TimerId nextId_ = 1;
    bool modal_ = false;
};

// Virtual time for tests: nothing happens until advance() moves the clock. Timers that fall due
// together run in the order they were scheduled.
class VirtualScheduler final : public Scheduler {
public:
    TimerId scheduleAfter(Clock delay, std::function<void()> task,
                          Mode mode = Mode::Default) override;
    TimerId scheduleRepeating(Clock interval, std::function<void()> task,
                              Mode mode = Mode::Default) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;
    void setModalSessionActive(bool active) override;
    bool modalSessionActive() const override { return modal_; }
    Clock now() const override { return now_; }

    // Moves the clock forward, running every timer that falls due on the way, at its due time.
    void advance(Clock by);
    // Runs timers due now without moving the clock.
    void runDue();
    std::size_t pendingCount() const { return entries_.size(); }

private:
    struct Entry {
        Clock due;
        std::uint64_t order;
        Clock interval;
        bool repeating;
        Mode mode;
        std::function<void()> task;
    };
    TimerId add(Clock delay, std::function<void()> task, Mode mode, bool repeating);
    bool runNextDueBy(Clock limit);

    std::map<TimerId, Entry> entries_;
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    Clock now_{0};
    bool modal_ = false;
};

} // namespace kelvarion
