#pragma once

#include "capture/capture_recorder.h"
#include "capture/video_frame.h"
#include "recording/real_time_recorder.h"
#include "recording/recording_context.h"
#include "recording/time_lapse_recorder.h"

#include <QVariantMap>

#include <memory>

namespace kelvarion {

// The movie side of one capture controller: its real-time and its time-lapse recording, one of
// them at a time. Destruction (and shutDown) finishes a running movie and posts its status first.
// Thread: main; processSampleBuffer on the capture thread.
class MovieRecording final : public CaptureRecorder {
public:
    explicit MovieRecording(const RecordingContext& context);
    ~MovieRecording() override;
    MovieRecording(const MovieRecording&) = delete;
    MovieRecording& operator=(const MovieRecording&) = delete;

    // The factory for the capture system: recordings of a controller, with its stills, its
    // active format and its colour chain, timed by the scheduler. `base` gives the rest.
    static CaptureRecorderFactory factory(Scheduler& scheduler, RecordingContext base = {});

    // CaptureRecorder.
    void processSampleBuffer(const VideoFramePtr& frame) override {
        realTime_->processSampleBuffer(frame);
    }
    // Only the real-time movie is written from every frame; time-lapse movies take stills.
    bool wantsPictures() const override { return realTime_->wantsPictures(); }
    void setRecordingRealTime(const QVariantMap& settings) override;
    void setRecordingTimeLapse(const QVariantMap& settings) override;
    void stopRecordingNow() override { realTime_->stopRecordingNow(); }
    void shutDown() override;
    void cameraDisconnected() override;

    bool isRecording() const { return realTime_->isRecording() || timeLapse_->isRecording(); }
    // Ends whatever runs and posts its status now (quitting).
    void finishBeforeQuit();

    RealTimeRecorder& realTime() { return *realTime_; }
    TimeLapseRecorder& timeLapse() { return *timeLapse_; }

private:
    std::unique_ptr<RealTimeRecorder> realTime_;
    std::unique_ptr<TimeLapseRecorder> timeLapse_;
};

} // namespace kelvarion
