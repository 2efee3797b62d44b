#pragma once

#include "capture/video_frame.h"

#include <QVariantMap>

#include <functional>
#include <memory>

namespace kelvarion {

class KelvarionAVController;

// The movie side of a capture controller: real-time and time-lapse recording. The controller
// makes one, through the factory of its CaptureSystem, each time its video-data output is set
// up; it hands it every frame on the capture queue and forwards the start-recording
// dictionaries and the stop request from the main thread. Thread: main, except
// processSampleBuffer.
class CaptureRecorder {
public:
    virtual ~CaptureRecorder() = default;

    // Every frame, on the capture queue, whatever is being recorded. Must not wait for the main
    // thread: closing the camera joins the capture queue from there. The frame carries its
    // full-size picture (through the colour chain once colour adjustment has been opened) when
    // wantsPictures() said so just before; otherwise it may carry none.
    virtual void processSampleBuffer(const VideoFramePtr& frame) = 0;
    // Capture queue: a movie is being written from the frames' pictures. Decoding a full-size
    // frame costs more than the live view's whole path, so it is done only then.
    virtual bool wantsPictures() const = 0;
    // The objects of "Kelvarion Start Recording Real-time Notification" and "Kelvarion Start
    // Recording Time-lapse Notification".
    virtual void setRecordingRealTime(const QVariantMap& settings) = 0;
    virtual void setRecordingTimeLapse(const QVariantMap& settings) = 0;
    virtual void stopRecordingNow() = 0;
    // The camera in use disappeared; its frames and stills stop coming.
    virtual void cameraDisconnected() {}
    // The camera is closing. Called on the main thread after the capture queue was joined, so no
    // frame arrives any more; the recorder is destroyed right after.
    virtual void shutDown() = 0;
};

// Makes the recorder of a controller; the controller outlives it.
using CaptureRecorderFactory =
    std::function<std::unique_ptr<CaptureRecorder>(KelvarionAVController& controller)>;

} // namespace kelvarion
