#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>

namespace kelvarion {

// One decoded camera frame, shared read-only between the live view, stills and the movie writer,
// decoded on the capture thread as far as its receiver needs: the live view's at the size the
// view draws it, through the view's filters; the still's and the movie's at full size, through
// the chain of stills and movies (or without a picture while no movie is written from it).
struct VideoFrame {
    QImage image;                        // QImage::Format_RGB32, colour already applied
    std::int64_t presentationTimeUs = 0; // camera timing, monotonic within a session
    std::uint64_t sequence = 0;          // frame counter of the session, from 0
    QByteArray jpeg;                     // the camera's JPEG when it sent MJPEG (else empty)
};

using VideoFramePtr = std::shared_ptr<const VideoFrame>;

} // namespace kelvarion
