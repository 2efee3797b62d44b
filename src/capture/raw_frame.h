#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace kelvarion {

// What a camera's format carries: Motion-JPEG, packed YUV 4:2:2 (YUYV), or a format this
// application lists but cannot decode.
enum class PixelKind { Mjpeg, Yuyv, OtherUncompressed, OtherCompressed };

inline bool isUncompressed(PixelKind kind) {
    return kind == PixelKind::Yuyv || kind == PixelKind::OtherUncompressed;
}

// The kinds the frame path decodes into pictures (FrameDecoder, StillImage): only formats of
// these kinds can be shown, recorded or taken as pictures.
inline bool isDecodable(PixelKind kind) {
    return kind == PixelKind::Mjpeg || kind == PixelKind::Yuyv;
}

// One frame as the camera sent it, before decoding. Shared read-only between the capture
// thread and the still completion. Thread: any (immutable).
struct RawFrame {
    PixelKind kind = PixelKind::Mjpeg;
    int width = 0;
    int height = 0;
    QByteArray bytes;                    // the JPEG, or width x height x 2 bytes of YUYV
    std::int64_t presentationTimeUs = 0; // monotonic within a session
    std::uint64_t sequence = 0;          // frame counter of the stream, from 0
};

using RawFramePtr = std::shared_ptr<const RawFrame>;

} // namespace kelvarion
