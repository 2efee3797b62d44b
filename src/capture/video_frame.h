#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>

namespace kelvarion {

// One decoded camera frame, shared read-only between the live view, stills and the movie writer.
// Decoded once on the capture thread.
struct VideoFrame {
    QImage image;                        // QImage::Format_RGB32, colour chain already applied
    std::int64_t presentationTimeUs = 0; // camera timing, monotonic within a session
    std::uint64_t sequence = 0;          // frame counter of the session, from 0
    QByteArray jpeg;                     // the camera's JPEG when it sent MJPEG (else empty)
};

using VideoFramePtr = std::shared_ptr<const VideoFrame>;

} // namespace kelvarion
