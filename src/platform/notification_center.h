#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvarion {

// A named message with one object: a string tag, a number, a QImage, a pointer to a controller
// (QVariant::fromValue<QObject*>) or a QVariantMap with fixed string keys; or none.
struct Notification {
    QString name;
    QVariant object;
};

// Thread: any. Posts are delivered synchronously on the posting thread, to the observers of the
// name in registration order. Observers may post, add or remove observers while a post runs; an
// observer removed during a post is not called afterwards.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    Token addObserver(const QString& name, Handler handler);
    void removeObserver(Token token);
    void removeAllObservers();
    void post(const QString& name, const QVariant& object = {}) const;

    std::size_t observerCount() const;

private:
    struct Observer;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    Token nextToken_ = 1;
};

// Removes its observer when destroyed; keeps observers from outliving the object they call.
class ObserverRegistration {
public:
    ObserverRegistration() = default;
    ObserverRegistration(NotificationCenter& center, const QString& name,
                         NotificationCenter::Handler handler)
        : center_(&center)
        , token_(center.addObserver(name, std::move(handler))) {}
    ~ObserverRegistration() { reset(); }
    ObserverRegistration(ObserverRegistration&& other) noexcept { *this = std::move(other); }
    ObserverRegistration& operator=(ObserverRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            center_ = other.center_;
            token_ = other.token_;
            other.center_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (center_)
            center_->removeObserver(token_);
        center_ = nullptr;
    }

private:
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

} // namespace kelvarion
