/*
 * Frames are counted in waiting_ on the device's thread and uncounted on the capture queue just
 * before delivery, so the limit covers frames that wait, not the one in the delegate's hands.
 */
#include "capture/video_data_output.h"

namespace kelvarion {

VideoDataOutput::~VideoDataOutput() {
    stopDelivering();
}

void VideoDataOutput::setSampleBufferDelegate(VideoDataOutputDelegate* delegate,
                                              const QString& queueLabel) {
    delegate_ = delegate;
    queue_ = std::make_unique<SerialQueue>(queueLabel);
}

void VideoDataOutput::enqueueFrame(RawFramePtr frame) {
    if (!queue_ || !frame)
        return;
    const int limit = discardsLate_ ? 1 : kMaxWaitingFrames;
    // fetch_add returns the count before this frame: with the limit at 4, a frame that finds 4
    // waiting takes its own count back and is lost.
    if (waiting_.fetch_add(1) >= limit) {
        waiting_.fetch_sub(1);
        ++dropped_;
        return;
    }
    if (!queue_->async([this, frame = std::move(frame)] {
            waiting_.fetch_sub(1);
            deliver(frame);
        }))
        waiting_.fetch_sub(1);
}

void VideoDataOutput::deliver(const RawFramePtr& frame) {
    SampleBuffer sample{frame, decoder_};
    if (delegate_ && !delegate_->captureOutput(*this, sample))
        ++undecodable_;
}

void VideoDataOutput::stopDelivering() {
    if (queue_)
        queue_->stop();
}

} // namespace kelvarion
