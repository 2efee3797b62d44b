#pragma once

#include "capture/raw_frame.h"

#include <QImage>
#include <QSize>

struct SwsContext;

namespace kelvarion {

class ColorFilterChain;

// Turns camera frames into pictures: Motion-JPEG through libjpeg-turbo, YUYV through libswscale,
// with the colour chain applied on the way when one is given. A JPEG is decoded a few rows at a
// time and the chain adjusts those rows while they are still in the cache. Keeps its scaler
// between frames, so one instance serves one thread. Thread: capture.
class FrameDecoder {
public:
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Format_RGB32 picture of the frame at its own size, through the chain when one is given
    // (an identity chain is skipped); null when the frame cannot be decoded (damaged data, a kind
    // without decoder, a size beyond kMaxPixels).
    QImage decode(const RawFrame& frame, const ColorFilterChain* chain = nullptr);
    // The JPEG at its own size, or scaled down by 1/scaleDenominator (1, 2, 4 or 8; any other
    // value counts as 1) while decoding.
    QImage decodeJpeg(const QByteArray& jpeg, int scaleDenominator = 1,
                      const ColorFilterChain* chain = nullptr);
    QImage decodeYuyv(const QByteArray& yuyv, int width, int height,
                      const ColorFilterChain* chain = nullptr);

    // The frame for a view that draws the whole frame within `wanted` device pixels (aspect
    // ratio kept): a JPEG is decoded at the smallest scale that still covers that size (see
    // scaleDenominatorFor), then passed through the chain and scaled smoothly to the fitted
    // size. Never larger than the frame itself; an empty `wanted` gives the frame at full size.
    QImage decodeForView(const RawFrame& frame, QSize wanted,
                         const ColorFilterChain* chain = nullptr);

    // The frame's size fitted within `wanted`, keeping its aspect ratio, never larger than the
    // frame; the frame's size when `wanted` is empty.
    static QSize viewSizeFor(QSize frame, QSize wanted);
    // The largest of 1, 2, 4 and 8 whose scaled decode (sizes rounded up) still covers
    // viewSizeFor(frame, wanted).
    static int scaleDenominatorFor(QSize frame, QSize wanted);

    // Larger frames are refused rather than allocated: no camera here sends more.
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;

private:
    SwsContext* scaler_ = nullptr;
};

} // namespace kelvarion
