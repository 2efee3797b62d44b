#pragma once

#include "capture/color_filter_chain.h"
#include "capture/video_frame.h"

#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kelvarion {

// A one-slot mailbox for the newest frame: a producer on any thread posts, the main thread takes.
// A post replaces a frame not yet taken, and only the first post after a take wakes the consumer,
// so at most one wake-up is ever queued however fast frames come. Thread: any.
class FrameMailbox : public std::enable_shared_from_this<FrameMailbox> {
public:
    static std::shared_ptr<FrameMailbox> create();

    // Runs on the main thread once per wake-up; set and cleared on the main thread.
    void setConsumer(std::function<void()> consumer);

    // Any thread. Returns true when this post queued a wake-up.
    bool post(VideoFramePtr frame);
    // Main thread: the newest frame posted since the last take (which may be a null frame, meaning
    // "no picture"), or nothing; re-arms the wake-up.
    std::optional<VideoFramePtr> take();
    bool wakeUpPending() const;

    // The size in device pixels the consumer shows frames at, published by the consumer for the
    // producer; empty while unknown. Any thread.
    void setWantedSize(const QSize& size);
    QSize wantedSize() const;
    // The colour filters the consumer shows the camera through, for the producer to apply while
    // it decodes; null: none. Any thread.
    void setContentFilters(ColorFilterChainPtr filters);
    ColorFilterChainPtr contentFilters() const;

private:
    FrameMailbox() = default;
    void deliver();

    mutable std::mutex mutex_;
    VideoFramePtr slot_;
    bool hasFrame_ = false;
    bool pending_ = false;
    QSize wantedSize_;
    ColorFilterChainPtr contentFilters_;
    std::function<void()> consumer_; // main thread only
};

} // namespace kelvarion
