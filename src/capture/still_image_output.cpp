/*
 * Turns video frames into stills for whoever asked. Requests collect in pending_ until
 * offerFrame() takes the whole batch, wraps the frame in one shared StillImage and queues a
 * closure per request; completeWith() queues the same kind of closure for a still that already
 * exists. Each closure carries the generation flag current when it was queued, and
 * cancelPendingCaptures() clears that flag to silence it.
 */
#include "capture/still_image_output.h"

#include "capture/frame_decoder.h"
#include "capture/jpeg_codec.h"

namespace kelvarion {

StillImage::StillImage(VideoFramePtr frame, RawFramePtr raw, bool adjusted)
    : frame_(std::move(frame))
    , raw_(std::move(raw))
    , camera_(adjusted && raw_ ? std::make_shared<CameraPicture>() : nullptr) {
}

QImage StillImage::cameraImage() const {
    if (!camera_)
        return image();
    // Copies of a still share camera_, so the decoding happens once for all of them; a concurrent
    // caller blocks here until the image is ready.
    std::call_once(camera_->decoded, [this] {
        FrameDecoder decoder;
        camera_->image = decoder.decode(*raw_);
    });
    return camera_->image;
}

QByteArray StillImage::jpegData() const {
    if (!raw_)
        return {};
    switch (raw_->kind) {
    case PixelKind::Mjpeg:
        return jpegWithStandardHuffmanTables(raw_->bytes);
    case PixelKind::Yuyv:
        return encodeYuyvAsJpeg(raw_->bytes, raw_->width, raw_->height);
    default:
        return {};
    }
}

StillImageOutput::StillImageOutput(std::shared_ptr<SerialQueue> completionQueue)
    : completionQueue_(std::move(completionQueue))
    , generation_(std::make_shared<std::atomic<bool>>(true)) {
}

StillImageOutput::~StillImageOutput() {
    cancelPendingCaptures();
}

void StillImageOutput::captureStillImageAsynchronously(Completion completion) {
    if (!completion)
        return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(completion));
    hasPending_.store(true, std::memory_order_release);
}

void StillImageOutput::offerFrame(const VideoFramePtr& frame, const RawFramePtr& raw,
                                  bool adjusted) {
    // Runs for every offered frame, so the atomic flag spares the mutex when nobody is waiting.
    if (!hasPending_.load(std::memory_order_acquire) || !frame)
        return;
    std::vector<Completion> served;
    Generation generation;
    {
        std::lock_guard lock(mutex_);
        // Takes all requests at once: three waiting requests get the same still from this frame,
        // and one made after the swap waits for the next.
        served.swap(pending_);
        hasPending_.store(false, std::memory_order_release);
        generation = generation_;
    }
    if (!completionQueue_)
        return;
    auto still = std::make_shared<const StillImage>(frame, raw, adjusted);
    for (Completion& completion : served)
        completionQueue_->async([completion = std::move(completion), still, generation] {
            // Tested when the closure runs, not when it is queued, so a cancellation in between
            // still suppresses the completion.
            if (generation->load())
                completion(*still);
        });
}

void StillImageOutput::completeWith(std::shared_ptr<const StillImage> still,
                                    Completion completion) {
    if (!still || !completion || !completionQueue_)
        return;
    Generation generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    completionQueue_->async(
        [completion = std::move(completion), still = std::move(still), generation] {
            if (generation->load())
                completion(*still);
        });
}

void StillImageOutput::cancelPendingCaptures() {
    // Declared outside the locked block so that the completions, and whatever they capture, are
    // destroyed after the mutex is released.
    std::vector<Completion> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
        hasPending_.store(false, std::memory_order_release);
        // Closures already queued hold the old flag and see false; the fresh flag lets requests
        // made after the cancellation go through.
        generation_->store(false);
        generation_ = std::make_shared<std::atomic<bool>>(true);
    }
}

} // namespace kelvarion
