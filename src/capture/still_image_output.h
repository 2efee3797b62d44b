#pragma once

#include "capture/raw_frame.h"
#include "capture/serial_queue.h"
#include "capture/video_frame.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvarion {

// A still picture: the frame taken for it, at full size. Thread: any (immutable; copies share
// the camera's picture once it is made).
class StillImage {
public:
    // adjusted: a colour chain changed the frame's picture, so the camera's own picture is
    // decoded anew from the camera's frame when it is asked for.
    StillImage(VideoFramePtr frame, RawFramePtr raw, bool adjusted = false);

    const VideoFramePtr& frame() const { return frame_; }
    // The frame's picture, adjusted by the colour chain of stills and movies.
    QImage image() const { return frame_ ? frame_->image : QImage(); }
    // The picture as the camera gave it, without the colour chain; an adjusted still decodes it
    // on the first call, on the caller's thread.
    QImage cameraImage() const;
    // The camera's own picture as a JPEG file: a Motion-JPEG frame as it came (with the standard
    // Huffman tables when it had none), a YUV frame encoded with TurboJPEG. Empty on failure.
    QByteArray jpegData() const;

private:
    struct CameraPicture {
        std::once_flag decoded;
        QImage image;
    };

    VideoFramePtr frame_;
    RawFramePtr raw_;
    std::shared_ptr<CameraPicture> camera_; // only for an adjusted still
};

// Takes still pictures from the running video: the next frame after a request becomes the still,
// and the request's completion runs with it on the still-completion queue. Thread: requests and
// cancelling on main; frames are offered on the capture queue.
class StillImageOutput {
public:
    using Completion = std::function<void(const StillImage& still)>;

    explicit StillImageOutput(std::shared_ptr<SerialQueue> completionQueue);
    ~StillImageOutput(); // cancelPendingCaptures()
    StillImageOutput(const StillImageOutput&) = delete;
    StillImageOutput& operator=(const StillImageOutput&) = delete;

    void captureStillImageAsynchronously(Completion completion);
    // Capture queue: serves the requests waiting for a frame (at full size; adjusted: through a
    // colour chain).
    void offerFrame(const VideoFramePtr& frame, const RawFramePtr& raw, bool adjusted = false);
    // Main thread: completes one request with a still taken before (the frozen frame), on the
    // completion queue like any other; closing drops it as it drops the others.
    void completeWith(std::shared_ptr<const StillImage> still, Completion completion);
    // Requests not yet served and completions not yet started are dropped; a completion that is
    // already running finishes.
    void cancelPendingCaptures();
    bool hasPendingCaptures() const { return hasPending_.load(std::memory_order_acquire); }

private:
    using Generation = std::shared_ptr<std::atomic<bool>>; // false once cancelled

    std::shared_ptr<SerialQueue> completionQueue_;
    mutable std::mutex mutex_;
    std::vector<Completion> pending_;
    Generation generation_;
    std::atomic<bool> hasPending_{false};
};

} // namespace kelvarion
