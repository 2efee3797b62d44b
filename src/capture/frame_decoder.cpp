#include "capture/frame_decoder.h"

#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kelvarion {

namespace {
// Format_RGB32 keeps 0xffRRGGBB in native byte order: B, G, R, A in memory here.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int kTurboPixelFormat = TJPF_BGRA;
constexpr AVPixelFormat kScalerPixelFormat = AV_PIX_FMT_BGRA;
#else
constexpr int kTurboPixelFormat = TJPF_ARGB;
constexpr AVPixelFormat kScalerPixelFormat = AV_PIX_FMT_ARGB;
#endif

bool acceptableSize(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height <= FrameDecoder::kMaxPixels;
}
} // namespace

FrameDecoder::FrameDecoder()
    : turbo_(tjInitDecompress()) {
}

FrameDecoder::~FrameDecoder() {
    if (turbo_)
        tjDestroy(static_cast<tjhandle>(turbo_));
    sws_freeContext(scaler_);
}

QImage FrameDecoder::decode(const RawFrame& frame) {
    switch (frame.kind) {
    case PixelKind::Mjpeg:
        return decodeJpeg(frame.bytes);
    case PixelKind::Yuyv:
        return decodeYuyv(frame.bytes, frame.width, frame.height);
    default:
        return {};
    }
}

QImage FrameDecoder::decodeJpeg(const QByteArray& jpeg, int scaleDenominator) {
    auto* handle = static_cast<tjhandle>(turbo_);
    if (!handle || jpeg.isEmpty())
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0)
        return {};
    if (!acceptableSize(width, height))
        return {};
    if (scaleDenominator != 1 && scaleDenominator != 2 && scaleDenominator != 4 &&
        scaleDenominator != 8)
        scaleDenominator = 1;
    const int outWidth = TJSCALED(width, (tjscalingfactor{1, scaleDenominator}));
    const int outHeight = TJSCALED(height, (tjscalingfactor{1, scaleDenominator}));
    QImage image(outWidth, outHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int result = tjDecompress2(handle, data, size, image.bits(), outWidth,
                                     int(image.bytesPerLine()), outHeight, kTurboPixelFormat, 0);
    // A warning (a damaged but decodable frame) still gives a picture.
    if (result != 0 && tjGetErrorCode(handle) != TJERR_WARNING)
        return {};
    return image;
}

QImage FrameDecoder::decodeYuyv(const QByteArray& yuyv, int width, int height) {
    if (!acceptableSize(width, height) || width % 2 != 0 ||
        yuyv.size() < qsizetype(width) * height * 2)
        return {};
    scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_YUYV422, width, height,
                                   kScalerPixelFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(yuyv.constData()), nullptr,
                                nullptr, nullptr};
    const int sourceStride[4] = {width * 2, 0, 0, 0};
    uint8_t* target[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler_, source, sourceStride, 0, height, target, targetStride) != height)
        return {};
    return image;
}

} // namespace kelvarion
