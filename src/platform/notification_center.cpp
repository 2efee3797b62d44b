/*
 * Delivers named messages to handlers on the posting thread. One mutex guards the observer list
 * and the token counter, while a post works on shared pointers copied from the list, so an entry
 * removed meanwhile stays alive until that post ends. An atomic flag in the entry tells a running
 * post to skip it.
 */
#include "platform/notification_center.h"

#include <algorithm>
#include <atomic>

namespace kelvarion {

struct NotificationCenter::Observer {
    Token token;
    QString name;
    Handler handler;
    // Set under the center's lock but read by post() without it, hence atomic.
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler) {
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    // Tokens count up from 1 and are not reused, so removing with an old token finds nothing.
    observer->token = nextToken_++;
    observers_.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [token](const auto& o) { return o->token == token; });
    if (it == observers_.end())
        return;
    (*it)->removed = true;
    observers_.erase(it);
}

void NotificationCenter::removeAllObservers() {
    std::lock_guard lock(mutex_);
    for (auto& observer : observers_)
        observer->removed = true;
    observers_.clear();
}

void NotificationCenter::post(const QString& name, const QVariant& object) const {
    // Deliver from a snapshot taken under the lock, so handlers may change the registry freely.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_)
            if (observer->name == name)
                targets.push_back(observer);
    }
    const Notification notification{name, object};
    // The flag is read just before the call, so a handler can still stop a later observer in this
    // same post.
    for (const auto& observer : targets)
        if (!observer->removed)
            observer->handler(notification);
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

} // namespace kelvarion
