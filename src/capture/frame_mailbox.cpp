#include "capture/frame_mailbox.h"

#include "platform/main_thread.h"

namespace kelvarion {

std::shared_ptr<FrameMailbox> FrameMailbox::create() {
    return std::shared_ptr<FrameMailbox>(new FrameMailbox());
}

void FrameMailbox::setConsumer(std::function<void()> consumer) {
    consumer_ = std::move(consumer);
}

bool FrameMailbox::post(VideoFramePtr frame) {
    VideoFramePtr replaced;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        replaced = std::move(slot_);
        slot_ = std::move(frame);
        hasFrame_ = true;
        wake = !pending_;
        pending_ = true;
    }
    // The replaced frame is released outside the lock.
    replaced.reset();
    if (wake) {
        // The wake-up holds the mailbox weakly: a mailbox gone before it runs is simply skipped.
        std::weak_ptr<FrameMailbox> weak = weak_from_this();
        mainthread::runOnMain([weak] {
            if (auto self = weak.lock())
                self->deliver();
        });
    }
    return wake;
}

std::optional<VideoFramePtr> FrameMailbox::take() {
    std::lock_guard lock(mutex_);
    pending_ = false;
    if (!hasFrame_)
        return std::nullopt;
    hasFrame_ = false;
    return std::move(slot_);
}

bool FrameMailbox::wakeUpPending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void FrameMailbox::setWantedSize(const QSize& size) {
    std::lock_guard lock(mutex_);
    wantedSize_ = size;
}

QSize FrameMailbox::wantedSize() const {
    std::lock_guard lock(mutex_);
    return wantedSize_;
}

void FrameMailbox::setContentFilters(ColorFilterChainPtr filters) {
    {
        std::lock_guard lock(mutex_);
        contentFilters_.swap(filters);
    }
    // The previous chain, if this was its last holder, goes here, outside the lock.
}

ColorFilterChainPtr FrameMailbox::contentFilters() const {
    std::lock_guard lock(mutex_);
    return contentFilters_;
}

void FrameMailbox::deliver() {
    if (consumer_) {
        consumer_();
        return;
    }
    take();
}

} // namespace kelvarion
