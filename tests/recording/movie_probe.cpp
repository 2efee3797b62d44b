/*
 * Opens a movie with libavformat and reads it through once, gathering track facts, packet times
 * and the number of frames that decode. Times come from the packets and the frame count from the
 * decoder, so a test can notice when the two disagree. The FFmpeg objects are freed by hand on
 * each way out.
 */
#include "movie_probe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace kelvarion::testing {

std::optional<MovieProbe> MovieProbe::read(const QString& path) {
    AVFormatContext* format = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // On failure libavformat frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    MovieProbe probe;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return std::nullopt;
    }
    probe.container = QString::fromLatin1(format->iformat->name);
    probe.streams = static_cast<int>(format->nb_streams);
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO)
            probe.hasAudio = true;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0)
            video = static_cast<int>(i);
    }
    // A file without video still gives a result, with its container, stream count and audio flag
    // filled in.
    if (video < 0) {
        avformat_close_input(&format);
        return probe;
    }
    AVStream* stream = format->streams[video];
    probe.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    probe.width = stream->codecpar->width;
    probe.height = stream->codecpar->height;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    // Without a decoder the packet times are still collected and decodedFrames stays 0.
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder) {
        // Brings over the codec's setup data, which for H.264 in a movie file is stored outside
        // the packets.
        avcodec_parameters_to_context(decoder, stream->codecpar);
        if (avcodec_open2(decoder, codec, nullptr) < 0)
            avcodec_free_context(&decoder);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const double unit = av_q2d(stream->time_base);
    // One packet may yield no frame or several, so this takes frames until the decoder has none
    // ready.
    auto receive = [&] {
        while (decoder && avcodec_receive_frame(decoder, frame) == 0)
            ++probe.decodedFrames;
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) {
            // With a time base of 1/600, for example, a pts of 300 becomes 0.5 s.
            const double time = packet->pts * unit;
            probe.presentationTimes.push_back(time);
            // The maximum is needed because packets come in decoding order, where the last one
            // need not be shown last.
            probe.durationSeconds = std::max(probe.durationSeconds, time + packet->duration * unit);
            if (decoder && avcodec_send_packet(decoder, packet) >= 0)
                receive();
        }
        // Releases the packet's data before the next read, for packets of other streams too.
        av_packet_unref(packet);
    }
    if (decoder) {
        // A null packet tells the decoder that the input has ended, which brings out the frames it
        // still holds.
        avcodec_send_packet(decoder, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return probe;
}

// Equal neighbours fail as well. An empty list or a single time passes, since there is no pair to
// compare.
bool MovieProbe::timesIncrease() const {
    for (std::size_t i = 1; i < presentationTimes.size(); ++i)
        if (!(presentationTimes[i] > presentationTimes[i - 1]))
            return false;
    return true;
}

} // namespace kelvarion::testing
