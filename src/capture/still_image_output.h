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

// A still picture: the frame taken for it. Thread: any (immutable).
class StillImage {
public:
    // cameraImage: the frame's picture before the colour chain; null when the chain left the
    // frame as it was.
    StillImage(VideoFramePtr frame, RawFramePtr raw, QImage cameraImage = {})
        : frame_(std::move(frame))
        , raw_(std::move(raw))
        , cameraImage_(std::move(cameraImage)) {}

    const VideoFramePtr& frame() const { return frame_; }
    // The frame's picture, adjusted by the colour chain as the live video is.
    QImage image() const { return frame_ ? frame_->image : QImage(); }
    // The picture as the camera gave it, without the colour chain.
    QImage cameraImage() const { return cameraImage_.isNull() ? image() : cameraImage_; }
    // The camera's own picture as a JPEG file: a Motion-JPEG frame as it came (with the standard
    // Huffman tables when it had none), a YUV frame encoded with TurboJPEG. Empty on failure.
    QByteArray jpegData() const;

private:
    VideoFramePtr frame_;
    RawFramePtr raw_;
    QImage cameraImage_;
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
    // Capture queue: serves the requests waiting for a frame.
    void offerFrame(const VideoFramePtr& frame, const RawFramePtr& raw,
                    const QImage& cameraImage = {});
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
