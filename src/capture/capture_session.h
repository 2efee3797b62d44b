#pragma once

#include "capture/capture_device.h"
#include "capture/video_data_output.h"

#include <memory>
#include <vector>

namespace kelvarion {

// Connects one capture device (its input) to the video-data outputs: while the session runs and
// has both, the device streams its active format and every frame goes to the outputs. Changes
// made between beginConfiguration() and commitConfiguration() take effect at the commit. Posts
// "Capture Session Did Start Running Notification", "... Did Stop Running ..." and, when the
// device cannot stream, "Capture Session Runtime Error Notification". Thread: main.
class CaptureSession {
public:
    CaptureSession() = default;
    ~CaptureSession(); // stops the stream
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    void beginConfiguration();
    void commitConfiguration();

    // The device as the session's input: false when it cannot be opened for capture (the
    // session then has no input).
    bool addInput(CaptureDevicePtr device);
    void removeInput();
    const CaptureDevicePtr& inputDevice() const { return input_; }

    // One video-data output per session.
    bool canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const;
    void addOutput(std::shared_ptr<VideoDataOutput> output);
    const std::vector<std::shared_ptr<VideoDataOutput>>& outputs() const { return outputs_; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }
    // True while the input device streams to the outputs.
    bool isStreaming() const { return streamingDevice_ != nullptr; }

private:
    void update();
    void stopStream();

    int configurationDepth_ = 0;
    bool running_ = false;
    bool outputsChanged_ = false;
    CaptureDevicePtr input_;
    CaptureDevicePtr streamingDevice_;
    std::vector<std::shared_ptr<VideoDataOutput>> outputs_;
};

} // namespace kelvarion
