#pragma once

#include "capture/video_format.h"

#include <optional>
#include <vector>

namespace kelvarion {

class KelvarionAVController;

// The capture controller as camera set-up drives it (KelvarionAVController). Thread: main.
class SetUpCaptureController {
public:
    virtual ~SetUpCaptureController() = default;
    // Gives the live view its frames and starts the capture session.
    virtual void setMicroscopeView() = 0;
    // Nothing when the camera reports no formats.
    virtual std::optional<std::vector<VideoFormat>> getVideoFormats() const = 0;
    virtual std::optional<VideoFormat> getCurrentFormat() const = 0;
    virtual void changeVideoFormat(qint64 formatIndex) = 0;
    virtual qint64 currentVideoDeviceIndex() const = 0;
    virtual void closeVideoDevice() = 0;
    virtual void freezeImage() = 0;
    virtual void setDrawLiveTimeStamp(bool draw) = 0;
    virtual void captureImage() = 0;
    // The capture engine underneath (colour adjustment, recordings); none in a stand-in.
    virtual KelvarionAVController* avController() const { return nullptr; }
};

} // namespace kelvarion
