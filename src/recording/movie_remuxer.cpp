/*
 * Tells from the box headers whether a movie is still in fragments, and copies its video packets,
 * without decoding them, into a plain movie. The copy goes through a save file beside the
 * original, so the original stays readable as input and is replaced only by the final commit. Each
 * packet waits until the next one shows its duration, and reading stops at the first packet that
 * was cut off. The result separates a file that could not be opened, one without frames and one
 * that could not be written, since recovery deletes only in the second case.
 */
#include "recording/movie_remuxer.h"

#include "platform/file_error.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_file_output.h"
#include "recording/movie_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace kelvarion {

namespace {

// Bounds each walk over boxes, so that a damaged file made of tiny boxes cannot keep the loop busy
// for long.
constexpr int kMaximumBoxes = 4096;

// Offsets are absolute in the file, and end is one past the last byte, so it is also where the
// next box starts.
struct Box {
    std::array<char, 4> type{};
    qint64 begin = 0; // of its contents
    qint64 end = 0;
};

// The box whose header starts at offset, bounded by limit; nullopt when there is none whole.
std::optional<Box> readBox(QFile& file, qint64 offset, qint64 limit) {
    if (limit - offset < 8 || !file.seek(offset))
        return std::nullopt;
    unsigned char header[16];
    if (file.read(reinterpret_cast<char*>(header), 8) != 8)
        return std::nullopt;
    // The size is big-endian and counts the header too. Bytes 00 00 00 18 at offset 100 mean 24
    // bytes: the contents run from 108 to 124.
    quint64 size = (quint64(header[0]) << 24) | (quint64(header[1]) << 16) |
                   (quint64(header[2]) << 8) | quint64(header[3]);
    qint64 headerSize = 8;
    // Size 1 means that the real size follows the type as a 64-bit number, which makes the header
    // 16 bytes long; size 0 means that the box runs to the limit.
    if (size == 1) {
        if (limit - offset < 16 || file.read(reinterpret_cast<char*>(header) + 8, 8) != 8)
            return std::nullopt;
        size = 0;
        for (int i = 8; i < 16; ++i)
            size = (size << 8) | header[i];
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(limit - offset);
    }
    // The lower bound makes every box move the walk forward; the upper one keeps end within the
    // limit and the later cast to qint64 in range.
    if (size < quint64(headerSize) || size > quint64(limit - offset))
        return std::nullopt;
    Box box;
    std::copy(header + 4, header + 8, box.type.begin());
    box.begin = offset + headerSize;
    box.end = offset + qint64(size);
    return box;
}

// The array of five holds four letters and the terminating zero; only the four are compared.
bool isType(const Box& box, const char (&type)[5]) {
    return std::equal(box.type.begin(), box.type.end(), type);
}

QString errorString(int error) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

// Closes the input file and frees the context with it.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Frees the context only: its I/O context belongs to the MovieFileOutput and is closed there.
struct OutputFreer {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The index entry the demuxer read this packet from, to tell a whole packet from one that the
// end of the file cut off.
bool isWhole(AVStream* stream, const AVPacket* packet) {
    if (packet->flags & AV_PKT_FLAG_CORRUPT)
        return false;
    // The search starts at the newest entry and looks at 4096 at most, so a long movie does not
    // cost a full index scan per packet. With 10000 entries it covers 9999 down to 5904. A packet
    // without a matching entry counts as whole.
    const int count = avformat_index_get_entries_count(stream);
    for (int i = count - 1; i >= 0 && i >= count - 4096; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry != nullptr && entry->pos == packet->pos)
            return packet->size >= entry->size;
    }
    return true;
}

} // namespace

bool MovieRemuxer::isFragmented(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    qint64 offset = 0;
    for (int i = 0; i < kMaximumBoxes; ++i) {
        const std::optional<Box> box = readBox(file, offset, size);
        if (!box)
            return false;
        // A fragment met before any "moov" box also counts as fragmented.
        if (isType(*box, "moof"))
            return true;
        // The first "moov" box settles the answer: its children are walked within its own bounds,
        // and one that is cut short gives false.
        if (isType(*box, "moov")) {
            qint64 child = box->begin;
            for (int j = 0; j < kMaximumBoxes; ++j) {
                const std::optional<Box> inner = readBox(file, child, box->end);
                if (!inner)
                    return false;
                if (isType(*inner, "mvex"))
                    return true;
                child = inner->end;
            }
            return false;
        }
        offset = box->end;
    }
    return false;
}

MovieRemuxer::Result MovieRemuxer::toPlainMovie(const QString& path,
                                                const std::atomic<bool>* cancel) {
    MovieFileWriter::quietLibraryLogs();
    Result result;
    // Returns a copy of the result as filled so far, so opened and frames still tell the caller
    // how far the work came.
    const auto failed = [&](const QString& reason) {
        result.errorText = localizedFormat(QStringLiteral("Movie not finished"), path, reason);
        systemLogFormat("Could not rewrite the movie %@ as a plain movie: %@", path, reason);
        return result;
    };
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* rawInput = nullptr;
    if (const int error = avformat_open_input(&rawInput, file.constData(), nullptr, nullptr);
        error < 0)
        return failed(errorString(error));
    // Ownership is taken only after a successful open, because avformat_open_input frees the
    // context itself when it fails.
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (const int error = avformat_find_stream_info(input.get(), nullptr); error < 0)
        return failed(errorString(error));
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return failed(errorString(video));
    AVStream* source = input->streams[video];
    // Set before any output is made: from here on a failure means that the movie could not be
    // rewritten, not that it was unreadable.
    result.opened = true;

    // The bytes go to a temporary file until commit. The muxer writes through the file's handle,
    // past QSaveFile's own write calls, hence no buffering there.
    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(saved.errorString());
    MovieFileOutput output;
    AVFormatContext* rawOutput = nullptr;
    if (!output.attach(saved.handle()) ||
        avformat_alloc_output_context2(&rawOutput, nullptr, "mov", file.constData()) < 0) {
        saved.cancelWriting();
        return failed(errorString(AVERROR(ENOMEM)));
    }
    std::unique_ptr<AVFormatContext, OutputFreer> muxer(rawOutput);
    muxer->pb = output.context();
    // Tells libavformat that the I/O context is supplied from outside and is not its own to close.
    // The muxer is declared after output, so it is also freed before it.
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream* target = avformat_new_stream(muxer.get(), nullptr);
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (target == nullptr || !packet ||
        avcodec_parameters_copy(target->codecpar, source->codecpar) < 0) {
        saved.cancelWriting();
        return failed(errorString(AVERROR(ENOMEM)));
    }
    // Zero lets the muxer choose the tag that suits its own container instead of carrying over the
    // input's.
    target->codecpar->codec_tag = 0;
    // Only a wish: writing the header may change the target's time base, which is why packets are
    // rescaled later.
    target->time_base = source->time_base;
    // The output is closed before the save file drops its temporary file, as it writes through
    // that handle. A file error, such as a full disk, is reported in preference to the library's
    // more general one.
    const auto abandon = [&](int error) {
        output.close();
        saved.cancelWriting();
        const int fileError = output.error();
        return failed(fileError != 0 ? fileErrorText(fileError, QFileInfo(path).absolutePath())
                                     : errorString(error));
    };
    if (const int error = avformat_write_header(muxer.get(), nullptr); error < 0)
        return abandon(error);

    // Fragments do not hand each packet its duration: a packet is written once the next one
    // tells where it ends; the last one ends where the track does.
    std::unique_ptr<AVPacket, PacketFreer> pending(av_packet_alloc());
    if (!pending) {
        saved.cancelWriting();
        return failed(errorString(AVERROR(ENOMEM)));
    }
    bool havePending = false;
    std::int64_t lastInterval = 0;
    std::int64_t end = 0;
    // With a pending dts of 100 and a next dts of 120 the duration becomes 20. When the next dts
    // is not later, the packet keeps its own duration, or takes that of the packet before it if it
    // has none.
    const auto writePending = [&](std::int64_t nextDts) {
        if (nextDts > pending->dts)
            pending->duration = nextDts - pending->dts;
        else if (pending->duration <= 0)
            pending->duration = lastInterval;
        lastInterval = pending->duration;
        // Computed before the rescaling below, while the times are still in the source's time
        // base. The maximum is kept because presentation times need not rise in decoding order.
        end = std::max(end, av_rescale_q(pending->pts + pending->duration, source->time_base,
                                         AVRational{1, MovieFileWriter::kTimescale}));
        av_packet_rescale_ts(pending.get(), source->time_base, target->time_base);
        pending->stream_index = target->index;
        // The position in the old file means nothing in the new one.
        pending->pos = -1;
        const int error = av_write_frame(muxer.get(), pending.get());
        // av_write_frame leaves the packet with its caller, so it is released here whether or not
        // the write succeeded.
        av_packet_unref(pending.get());
        havePending = false;
        if (error >= 0)
            ++result.frames;
        return error;
    };
    for (;;) {
        // Checked once per packet; the old file is untouched until commit, so stopping here loses
        // nothing.
        if (cancel != nullptr && cancel->load()) {
            output.close();
            saved.cancelWriting();
            result.errorText = QStringLiteral("cancelled");
            return result;
        }
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0)
            break; // the end, or the end of what can be read: what came before is kept
        if (packet->stream_index != video) {
            av_packet_unref(packet.get());
            continue;
        }
        const bool whole = isWhole(source, packet.get());
        // The pending packet is written even when this one is cut off, since the start time of
        // this one still tells where the pending one ends.
        if (havePending)
            if (const int error = writePending(packet->dts); error < 0)
                return abandon(error);
        if (!whole) { // cut off by the end of the file: nothing after it is whole either
            av_packet_unref(packet.get());
            break;
        }
        // Moves the data without copying and leaves packet blank for the next read.
        av_packet_move_ref(pending.get(), packet.get());
        havePending = true;
    }
    if (havePending) {
        // The duration counts from the start time: start 40 and duration 600 end the track at 640.
        // An unknown duration gives 0, which makes writePending fall back to the packet's own or
        // the previous duration.
        const std::int64_t trackEnd =
            source->duration > 0 && source->duration != AV_NOPTS_VALUE
                ? source->duration + (source->start_time != AV_NOPTS_VALUE ? source->start_time : 0)
                : 0;
        if (const int error = writePending(trackEnd); error < 0)
            return abandon(error);
    }
    result.seconds = double(end) / MovieFileWriter::kTimescale;
    // No trailer and no commit: the old file stays, and removing it is left to the caller.
    if (result.frames == 0) {
        result.empty = true;
        output.close();
        saved.cancelWriting();
        result.errorText = localizedString(QStringLiteral("Movie has no frames"));
        return result;
    }
    // The trailer holds the index, so it must be written before the output closes. Closing can
    // still report a write error, so the commit that replaces the old movie comes last.
    if (const int error = av_write_trailer(muxer.get()); error < 0)
        return abandon(error);
    if (output.close() != 0)
        return abandon(AVERROR(output.error()));
    if (!saved.commit())
        return failed(saved.errorString());
    result.ok = true;
    return result;
}

} // namespace kelvarion
