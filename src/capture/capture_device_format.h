#pragma once

#include "capture/raw_frame.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kelvarion {

// Frame rates a format supports, in frames per second.
struct FrameRateRange {
    double minFrameRate = 0;
    double maxFrameRate = 0;
    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// One format of a capture device: kind, frame size and frame rates. Thread: any (a value).
struct CaptureDeviceFormat {
    PixelKind kind = PixelKind::Mjpeg;
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> frameRateRanges;
    // The rate the camera streams at when none is asked for; 0 for the first range's highest.
    double defaultFrameRate = 0;

    friend bool operator==(const CaptureDeviceFormat&, const CaptureDeviceFormat&) = default;
};

// "MJPEG" or "YUV": decided by the format's kind, uncompressed formats being "YUV".
QString videoCompression(const CaptureDeviceFormat& format);

// The highest rate of the first frame-rate range; 0 when the format lists none.
double highestRateOfFirstRange(const CaptureDeviceFormat& format);

// The rate a stream of this format runs at: the default rate, else the first range's highest.
double streamingFrameRate(const CaptureDeviceFormat& format);

} // namespace kelvarion
