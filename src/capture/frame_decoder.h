#pragma once

#include "capture/raw_frame.h"

#include <QImage>

struct SwsContext;

namespace kelvarion {

// Turns camera frames into pictures: Motion-JPEG through TurboJPEG, YUYV through libswscale.
// Keeps its decoder state between frames, so one instance serves one thread. Thread: capture.
class FrameDecoder {
public:
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Format_RGB32 picture of the frame; null when the frame cannot be decoded (damaged data,
    // a kind without decoder, a size beyond kMaxPixels).
    QImage decode(const RawFrame& frame);
    // The JPEG at its own size, or scaled down by 1/scaleDenominator (1, 2, 4 or 8) while
    // decoding.
    QImage decodeJpeg(const QByteArray& jpeg, int scaleDenominator = 1);
    QImage decodeYuyv(const QByteArray& yuyv, int width, int height);

    // Larger frames are refused rather than allocated: no camera here sends more.
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;

private:
    void* turbo_ = nullptr; // tjhandle
    SwsContext* scaler_ = nullptr;
};

} // namespace kelvarion
