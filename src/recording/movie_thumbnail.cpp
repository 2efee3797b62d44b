/*
 * Gets the first decodable picture out of a movie and stores it as a PNG. The file is opened and
 * its best video stream found, then packets are fed to the decoder until it returns one frame,
 * which is scaled and converted to RGB in a single step. Finding the thumbnail's path and writing
 * the image are separate calls, so a caller can check for an existing thumbnail before decoding
 * anything.
 */
#include "recording/movie_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace kelvarion {

namespace {

// These deleters tie each library object to a unique_ptr, so that every early return in firstFrame
// releases what was made up to then.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct DecoderFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The full-range JPEG formats are the plain ones with the full range set on the scaler.
AVPixelFormat plainFormat(AVPixelFormat format, bool* fullRange) {
    *fullRange = true;
    // Only the listed formats imply full range; the default case clears the flag again and passes
    // the format through.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        *fullRange = false;
        return format;
    }
}

std::optional<QImage> toImage(const AVFrame& frame, QSize size) {
    // An empty size asks for the picture at its own size.
    if (size.isEmpty())
        size = QSize(frame.width, frame.height);
    bool fullRange = false;
    const AVPixelFormat source = plainFormat(static_cast<AVPixelFormat>(frame.format), &fullRange);
    // A plain format can also be full range, in which case only the frame's colour range says so.
    if (frame.color_range == AVCOL_RANGE_JPEG)
        fullRange = true;
    // RGB32 has the same memory layout as the QImage format below, so the scaler writes straight
    // into the image. Area averaging suits the strong reduction to a thumbnail.
    SwsContext* scaler =
        sws_getContext(frame.width, frame.height, source, size.width(), size.height(),
                       AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return std::nullopt;
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int destinationRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    // The current settings are read first so that only the ranges change: the source's as found
    // above, the destination's to full. If they cannot be read, the scaler keeps its defaults.
    if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &destinationRange,
                                 &brightness, &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(scaler, inverse, fullRange ? 1 : 0, table, 1, brightness, contrast,
                                 saturation);
    QImage image(size, QImage::Format_RGB32);
    std::uint8_t* planes[1] = {image.bits()};
    // The scaler needs the length of a row in bytes, including any padding: 80 pixels of 4 bytes
    // make 320.
    const int strides[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

std::optional<QImage> MovieThumbnail::firstFrame(const QString& moviePath, QSize size) {
    const QByteArray file = QFile::encodeName(moviePath);
    AVFormatContext* rawFormat = nullptr;
    if (avformat_open_input(&rawFormat, file.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    const AVCodec* codec = nullptr;
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A stream for which there is no decoder is of no use here, so it counts as no video.
    if (streamIndex < 0 || codec == nullptr)
        return std::nullopt;
    std::unique_ptr<AVCodecContext, DecoderFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), format->streams[streamIndex]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet)
        return std::nullopt;

    // Set once the file has no more packets and the decoder only has to give up what it holds.
    bool draining = false;
    for (;;) {
        // Asking for a frame comes first in each round: the decoder may need several packets
        // before the first picture, and EAGAIN says that it wants another.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            return toImage(*frame, size);
        if (received != AVERROR(EAGAIN))
            return std::nullopt; // end of stream or a decoding error
        // Ends the loop should the decoder ask for more input after the end of the file.
        if (draining)
            return std::nullopt;
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            draining = true;
            // A null packet starts the flush. Without it, a very short movie could end with its
            // only frame still held back in the decoder.
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        // The result of sending is not checked: a packet that the decoder refuses is passed over
        // and the next one tried.
        if (packet->stream_index == streamIndex)
            avcodec_send_packet(decoder.get(), packet.get());
        // Packets of other streams are released here too, before the packet is used for the next
        // read.
        av_packet_unref(packet.get());
    }
}

QString MovieThumbnail::thumbnailPathFor(const QString& moviePath) {
    const QFileInfo movie(moviePath);
    // Only the last suffix is dropped: /movies/a.b.mov gives /movies/tn/a.b.png. The path is only
    // put together; no folder is created.
    return movie.dir().filePath(QStringLiteral("tn/") + movie.completeBaseName() +
                                QStringLiteral(".png"));
}

bool MovieThumbnail::writePng(const QImage& image, const QString& path) {
    if (image.isNull())
        return false;
    // The folder must exist already, or opening fails. Until commit the picture is in a temporary
    // file, so an older thumbnail survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace kelvarion
