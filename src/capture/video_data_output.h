#pragma once

#include "capture/frame_decoder.h"
#include "capture/raw_frame.h"
#include "capture/serial_queue.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvarion {

// One frame as the video-data output hands it over: the camera's frame, not yet decoded, and
// the capture queue's decoder, with which the delegate makes only the pictures it needs (the
// live view's size, full size for stills and movies).
struct SampleBuffer {
    RawFramePtr raw;
    FrameDecoder& decoder;
};

class VideoDataOutput;

// Gets every frame of a video-data output on the output's capture queue. Thread: capture.
class VideoDataOutputDelegate {
public:
    // False when the frame did not decode.
    virtual bool captureOutput(VideoDataOutput& output, SampleBuffer& sample) = 0;

protected:
    ~VideoDataOutputDelegate() = default;
};

// Hands the session's frames to its delegate on its own capture queue, a serial queue. Late frames
// are not discarded: they wait for the delegate, up to kMaxWaitingFrames; beyond that the camera's
// frame is lost, as when a capture pipeline runs out of buffers. Thread: main; frames arrive on the
// device's thread, the delegate is called on the capture queue.
class VideoDataOutput {
public:
    VideoDataOutput() = default;
    ~VideoDataOutput(); // stopDelivering()
    VideoDataOutput(const VideoDataOutput&) = delete;
    VideoDataOutput& operator=(const VideoDataOutput&) = delete;

    // The delegate and a new capture queue with this label. Set once, before frames arrive.
    void setSampleBufferDelegate(VideoDataOutputDelegate* delegate, const QString& queueLabel);
    SerialQueue* captureQueue() const { return queue_.get(); }

    // With YES only the newest frame waits for the delegate.
    void setAlwaysDiscardsLateVideoFrames(bool discard) { discardsLate_ = discard; }
    bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }

    // A frame from the session; called on the device's streaming thread.
    void enqueueFrame(RawFramePtr frame);
    // No delegate call happens once this returns: waiting frames are dropped and the capture
    // queue is joined. Not from the capture queue itself.
    void stopDelivering();

    // Frames lost because too many were waiting, and frames that did not decode.
    std::uint64_t droppedFrameCount() const { return dropped_; }
    std::uint64_t undecodableFrameCount() const { return undecodable_; }

    static constexpr int kMaxWaitingFrames = 4;

private:
    void deliver(const RawFramePtr& frame);

    VideoDataOutputDelegate* delegate_ = nullptr;
    std::atomic<bool> discardsLate_{false};
    std::atomic<int> waiting_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> undecodable_{0};
    FrameDecoder decoder_; // capture queue only
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace kelvarion
