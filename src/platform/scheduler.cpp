/*
 * Runs timed tasks in two ways behind one interface: QtScheduler gives each task a QTimer and
 * reacts when it fires, while VirtualScheduler keeps due times in a map and picks the next one as
 * its own clock is moved. In both, add() files an entry under a fresh id, and a one-shot entry
 * leaves the map before its task runs. Default-mode work that falls due in a modal session stays
 * in the map until setModalSessionActive(false).
 */
#include "platform/scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace kelvarion {

struct QtScheduler::Entry {
    std::unique_ptr<QTimer> timer;
    std::function<void()> task;
    Mode mode;
    bool repeating;
    bool deferred = false; // fell due during a modal session
};

namespace {
// Started on the first call and not restarted, so each QtScheduler measures from the same origin.
const QElapsedTimer& processClock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}
} // namespace

QtScheduler::QtScheduler() {
    processClock();
}
// Defined here because destroying the map's unique_ptr needs the complete Entry.
QtScheduler::~QtScheduler() = default;

Scheduler::TimerId QtScheduler::add(Clock interval, std::function<void()> task, Mode mode,
                                    bool repeating) {
    const TimerId id = nextId_++;
    auto entry = std::make_unique<Entry>();
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setSingleShot(!repeating);
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->task = std::move(task);
    entry->mode = mode;
    entry->repeating = repeating;
    // The timer is also the context object, so the connection ends when it is deleted. The entry
    // is captured by id, which lets fire() notice that it is gone.
    QObject::connect(entry->timer.get(), &QTimer::timeout, entry->timer.get(),
                     [this, id] { fire(id); });
    entry->timer->start(static_cast<int>(interval.count()));
    entries_.emplace(id, std::move(entry));
    return id;
}

Scheduler::TimerId QtScheduler::scheduleAfter(Clock delay, std::function<void()> task, Mode mode) {
    return add(delay, std::move(task), mode, false);
}

Scheduler::TimerId QtScheduler::scheduleRepeating(Clock interval, std::function<void()> task,
                                                  Mode mode) {
    return add(interval, std::move(task), mode, true);
}

void QtScheduler::fire(TimerId id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    Entry& entry = *it->second;
    if (modal_ && entry.mode == Mode::Default) {
        // A repeating timer keeps ticking, but the flag holds a single missed run: three ticks in
        // one session lead to one call afterwards.
        entry.deferred = true;
        if (!entry.repeating)
            entry.timer->stop();
        return;
    }
    // Copy the task: it may cancel its own timer, which destroys the entry.
    auto task = entry.task;
    if (!entry.repeating)
        entries_.erase(it);
    task();
}

void QtScheduler::cancel(TimerId id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    it->second->timer->stop();
    // The timer may be the sender of the signal being handled; delete it later.
    it->second->timer.release()->deleteLater();
    entries_.erase(it);
}

bool QtScheduler::isScheduled(TimerId id) const {
    return entries_.count(id) != 0;
}

void QtScheduler::setModalSessionActive(bool active) {
    modal_ = active;
    if (active)
        return;
    // Ids are collected first because a task may add or erase entries and so break the iteration.
    // fire() looks each id up again: one cancelled by an earlier task is skipped, and a Default
    // one is deferred again if a task starts a new session.
    std::vector<TimerId> due;
    for (auto& [id, entry] : entries_)
        if (entry->deferred) {
            entry->deferred = false;
            due.push_back(id);
        }
    for (TimerId id : due)
        fire(id);
}

Scheduler::Clock QtScheduler::now() const {
    return Clock(processClock().elapsed());
}

Scheduler::TimerId VirtualScheduler::add(Clock delay, std::function<void()> task, Mode mode,
                                         bool repeating) {
    const TimerId id = nextId_++;
    entries_.emplace(id,
                     Entry{now_ + delay, nextOrder_++, delay, repeating, mode, std::move(task)});
    return id;
}

Scheduler::TimerId VirtualScheduler::scheduleAfter(Clock delay, std::function<void()> task,
                                                   Mode mode) {
    return add(delay, std::move(task), mode, false);
}

Scheduler::TimerId VirtualScheduler::scheduleRepeating(Clock interval, std::function<void()> task,
                                                       Mode mode) {
    return add(interval, std::move(task), mode, true);
}

void VirtualScheduler::cancel(TimerId id) {
    entries_.erase(id);
}

bool VirtualScheduler::isScheduled(TimerId id) const {
    return entries_.count(id) != 0;
}

void VirtualScheduler::setModalSessionActive(bool active) {
    modal_ = active;
    if (!active)
        runDue();
}

// Runs at most one task and searches afresh on each call, since the task may have changed the map.
// Equal due times are settled by the lower order number.
bool VirtualScheduler::runNextDueBy(Clock limit) {
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& e = it->second;
        if (e.due > limit || (modal_ && e.mode == Mode::Default))
            continue;
        if (best == entries_.end() || e.due < best->second.due ||
            (e.due == best->second.due && e.order < best->second.order))
            best = it;
    }
    if (best == entries_.end())
        return false;
    // The clock only moves forward here: an entry held back by a modal session may be overdue and
    // then runs at the current time.
    if (best->second.due > now_)
        now_ = best->second.due;
    auto task = best->second.task;
    if (best->second.repeating) {
        // Counted from now, so missed runs are not made up: with interval 10, due at 10 and held
        // until 25, it runs once and is next due at 35. The minimum of 1 ms moves a zero interval
        // past the current limit in the end, so advance() can finish.
        best->second.due = now_ + std::max(best->second.interval, Clock(1));
        best->second.order = nextOrder_++;
    } else {
        entries_.erase(best);
    }
    task();
    return true;
}

void VirtualScheduler::advance(Clock by) {
    const Clock target = now_ + by;
    while (runNextDueBy(target)) {
    }
    now_ = target;
}

void VirtualScheduler::runDue() {
    while (runNextDueBy(now_)) {
    }
}

} // namespace kelvarion
