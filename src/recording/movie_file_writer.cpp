/*
 * Turns pictures or JPEGs into packets of a fragmented movie and keeps count of what would survive
 * a failure. A picture is scaled into one reused frame, encoded and drained as packets, while a
 * JPEG becomes a packet directly; both meet in writePacket(), which ends a fragment once enough
 * movie or real time has passed. Written counts move on with each packet, kept counts only when a
 * fragment or the trailer has reached the file. A movie goes through open(), appends with rising
 * times, then finish(); release() frees the libavformat and encoder objects on success and failure
 * alike.
 */
#include "recording/movie_file_writer.h"

#include "capture/jpeg_codec.h"
#include "platform/file_error.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_remuxer.h"

#include <QFile>
#include <QFileInfo>

#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelvarion {

namespace {

// One second is 90000 units, so a frame at 30 frames per second lasts 3000.
constexpr AVRational kTimeBase{1, MovieFileWriter::kTimescale};

QString errorString(int error) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

bool isRegularFile(const QString& path) {
    std::error_code ignored;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // regular.
    return std::filesystem::is_regular_file(QFile::encodeName(path).toStdString(), ignored);
}

struct TurboJpegHandle {
    tjhandle handle = tjInitDecompress();
    ~TurboJpegHandle() {
        if (handle)
            tjDestroy(handle);
    }
};

} // namespace

void MovieFileWriter::removeEmptyMovie(const QString& path) {
    if (isRegularFile(path))
        QFile::remove(path);
}

bool MovieFileWriter::jpegSize(const QByteArray& jpeg, int* width, int* height) {
    // Each thread keeps one decompressor for all its calls, and the handle's destructor frees it
    // when the thread ends.
    thread_local TurboJpegHandle decoder;
    int subsampling = 0;
    int colorspace = 0;
    // On empty data the caller's width and height stay untouched.
    if (!decoder.handle || jpeg.isEmpty())
        return false;
    return tjDecompressHeader3(decoder.handle,
                               reinterpret_cast<const unsigned char*>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), width, height, &subsampling,
                               &colorspace) == 0;
}

MovieFileWriter::~MovieFileWriter() {
    // The result of finish() is lost here, so a caller who needs to know of a failure must call it
    // before.
    if (isOpen())
        finish();
}

bool MovieFileWriter::encoderAvailable(const QString& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.toUtf8().constData());
    // The name could also belong to an audio or subtitle encoder, so the type is checked too.
    return codec != nullptr && codec->type == AVMEDIA_TYPE_VIDEO;
}

QString MovieFileWriter::missingEncoderText(const QString& name) {
    return localizedFormat(QStringLiteral("Movie encoder missing"), name);
}

// The result is false throughout, so a bool method can report and leave in one return statement.
bool MovieFileWriter::fail(const QString& text, const QString& logLine) {
    errorText_ = text;
    systemLog(logLine);
    return false;
}

void MovieFileWriter::quietLibraryLogs() {
    // The libraries' own progress lines would flood the terminal; failures reach the log here.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // Only the library's default level is lowered; a level the program has chosen itself
        // stays.
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
    });
}

// The muxer, the stream and the encoder are set up before the file is created, so a failure in any
// of them leaves the disk untouched, including an older file at the same path. Each failure after
// the muxer exists calls release(), which makes isOpen() false again and lets open() be tried
// anew.
bool MovieFileWriter::open(const QString& path, const MovieTrackFormat& format) {
    quietLibraryLogs();
    // A second open is refused before any state changes, so the movie in progress goes on
    // undisturbed.
    if (isOpen())
        return fail(localizedFormat(QStringLiteral("Movie file not created"), path,
                                    QStringLiteral("a movie is already open")),
                    formatTextWith(QStringLiteral("Movie writer already open for %@"), path_));
    path_ = path;
    track_ = format;
    errorText_.clear();
    // With -1 as the last time, a first frame at time 0 passes the check for increasing times.
    lastTime_ = -1;
    endTime_ = 0;
    framesWritten_ = 0;
    pendingDurations_.clear();
    headerWritten_ = false;
    nextKeyFrameTime_ = 0;
    fragmentEndTime_ = 0;
    framesKept_ = 0;
    keptEndTime_ = 0;
    // An output never forgets its first error, so each movie gets a fresh one.
    output_ = std::make_unique<MovieFileOutput>();

    const QByteArray file = QFile::encodeName(path);
    int error = avformat_alloc_output_context2(&format_, nullptr, "mov", file.constData());
    if (error < 0 || format_ == nullptr) {
        format_ = nullptr;
        return fail(
            localizedFormat(QStringLiteral("Movie file not created"), path, errorString(error)),
            formatTextWith(QStringLiteral("Could not create the AVAssetWriter: %@"),
                           errorString(error)));
    }
    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr) {
        release();
        return fail(localizedFormat(QStringLiteral("Movie file not created"), path,
                                    errorString(AVERROR(ENOMEM))),
                    QStringLiteral("Unable to add video input"));
    }
    if (track_.codec == MovieTrackFormat::Codec::H264) {
        // openEncoder() has already set the error text and logged the reason, so only the cleanup
        // is left.
        if (!openEncoder()) {
            release();
            return false;
        }
        // This copies the opened encoder's settings, including the codec headers it made, so it
        // has to come after openEncoder() and before the movie header is written.
        avcodec_parameters_from_context(stream_->codecpar, encoder_);
    } else {
        // No encoder exists for JPEG movies, so the stream is described by hand; encoder_ stays
        // null, which makes appendImage() drop pictures.
        stream_->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream_->codecpar->codec_id = AV_CODEC_ID_MJPEG;
        stream_->codecpar->width = track_.width;
        stream_->codecpar->height = track_.height;
    }
    // This is a request to the muxer, which may choose another time base when it writes the
    // header; writePacket() therefore rescales to whatever the stream ends up with.
    stream_->time_base = kTimeBase;

    // This must be asked before create(), which makes the file; afterwards a new file and an older
    // one could not be told apart.
    const bool existedBefore = QFile::exists(path);
    if (!output_->create(path)) {
        error = AVERROR(output_->error());
        release();
        return fail(
            localizedFormat(QStringLiteral("Movie file not created"), path, reasonText(error)),
            formatTextWith(QStringLiteral("Could not create the movie file %@: %@"), path,
                           errorString(error)));
    }
    format_->pb = output_->context();
    // The flag tells libavformat that the I/O context belongs to the caller, so it does not close
    // it.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Fragments finished when this writer says so, the first right after the header: the file
    // plays up to its last whole fragment at any moment.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_custom+empty_moov", 0);
    error = avformat_write_header(format_, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    // Header bytes may still sit in the I/O buffer, so a full disk may show only at this flush.
    // The mark also makes the header the least that a later cut leaves. EIO stands in when the
    // output holds no errno of its own.
    if (error >= 0 && !output_->markWhole(false))
        error = AVERROR(output_->error() != 0 ? output_->error() : EIO);
    if (error < 0) {
        release();
        // Nothing playable was written: do not leave an empty file behind.
        if (!existedBefore && isRegularFile(path))
            QFile::remove(path);
        return fail(
            localizedFormat(QStringLiteral("Movie file not created"), path, reasonText(error)),
            formatTextWith(QStringLiteral("Failed to start writing (%@: %@)"), path,
                           errorString(error)));
    }
    headerWritten_ = true;
    // The real-time limit of the first fragment counts from here, not from the first frame.
    fragmentBegan_ = std::chrono::steady_clock::now();
    return true;
}

QString MovieFileWriter::reasonText(int error) const {
    // A full disk or an exhausted quota gets a text about the movie's folder; other errors use the
    // library's own wording. AVUNERROR turns the library's code back into the plain errno that
    // fileErrorText() receives.
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT))
        return fileErrorText(AVUNERROR(error), QFileInfo(path_).absolutePath());
    return errorString(error);
}

// On failure, whatever was allocated so far stays in the members, and open() frees it through
// release().
bool MovieFileWriter::openEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name(track_.encoderName.toUtf8().constData());
    if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO)
        return fail(
            missingEncoderText(track_.encoderName),
            formatTextWith(QStringLiteral("Movie encoder %@ not found"), track_.encoderName));
    encoder_ = avcodec_alloc_context3(codec);
    if (encoder_ == nullptr)
        return fail(localizedFormat(QStringLiteral("Movie encoder not started"),
                                    errorString(AVERROR(ENOMEM))),
                    QStringLiteral("Could not allocate the movie encoder"));
    // 4:2:0 needs even sizes; an odd last row or column is scaled away.
    encoder_->width = std::max(2, track_.width & ~1);
    // A height of 481 becomes 480; a height of 1 would become 0, so the lower bound raises it to
    // 2.
    encoder_->height = std::max(2, track_.height & ~1);
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->time_base = kTimeBase;
    // A rate of zero or less falls back to 30. The rate is turned into a fraction, 29.97 into
    // 2997/100 for example, but frame times do not depend on it.
    encoder_->framerate =
        av_d2q(track_.nominalFrameRate > 0 ? track_.nominalFrameRate : 30.0, 100000);
    // Without B-frames packets leave the encoder in presentation order.
    encoder_->max_b_frames = 0;
    // Slice threads (zero latency): more of them hold no frames inside the encoder.
    encoder_->thread_count =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->colorspace = AVCOL_SPC_SMPTE170M; // the matrix swscale converts with
    // A muxer with this flag wants the codec headers once, in the stream's parameters, instead of
    // in the packets. The encoder must know before it is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    // No frames held back for look-ahead or frame threads: a frame reaches the file (and a
    // fragment the disk) as soon as it is encoded, so an abrupt end loses only the last fragment.
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "crf", "23", 0);
    const int error = avcodec_open2(encoder_, codec, &options);
    // Options the encoder does not know remain in the dictionary instead of failing the open, so
    // an encoder without these settings can still start.
    av_dict_free(&options);
    if (error < 0)
        return fail(
            localizedFormat(QStringLiteral("Movie encoder not started"), errorString(error)),
            formatTextWith(QStringLiteral("Could not open the movie encoder %@: %@"),
                           track_.encoderName, errorString(error)));
    // This one frame and one packet serve the whole movie, so each use has to undo what the last
    // one left in them.
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (frame_ == nullptr || packet_ == nullptr)
        return fail(localizedFormat(QStringLiteral("Movie encoder not started"),
                                    errorString(AVERROR(ENOMEM))),
                    QStringLiteral("Could not allocate the movie frame"));
    frame_->format = encoder_->pix_fmt;
    frame_->width = encoder_->width;
    frame_->height = encoder_->height;
    frame_->color_range = encoder_->color_range;
    frame_->colorspace = encoder_->colorspace;
    // The buffer's size follows from the format, width and height, so those are set first.
    if (const int e = av_frame_get_buffer(frame_, 0); e < 0)
        return fail(localizedFormat(QStringLiteral("Movie encoder not started"), errorString(e)),
                    QStringLiteral("Could not allocate the movie frame"));
    return true;
}

// The movie stays open after a failed append; finish() is still needed to save what was written
// and to close the file.
MovieFileWriter::Append MovieFileWriter::failAppend(const QString& logLine, int error) {
    systemLogFormat("Writing %@ failed: %@", path_, errorString(error));
    fail(localizedFormat(QStringLiteral("Movie not written"), path_, reasonText(error)), logLine);
    return Append::Failed;
}

// Written means the encoder took the picture and every packet it had ready was written. A dropped
// picture changes no state, so the next one is still compared with the last accepted time.
MovieFileWriter::Append MovieFileWriter::appendImage(const QImage& image, std::int64_t time,
                                                     std::int64_t duration) {
    if (!isOpen())
        return Append::Dropped;
    if (encoder_ == nullptr || image.isNull() || time <= lastTime_)
        return Append::Dropped;
    QImage source = image;
    // Both formats hold 32-bit pixels in the machine's byte order, which is what AV_PIX_FMT_RGB32
    // describes, so they are scaled without a conversion first.
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(QImage::Format_RGB32);
    // The same scaler comes back while the sizes stay equal, and is replaced when the picture size
    // changes, so pictures of one movie may differ in size.
    scaler_ = sws_getCachedContext(scaler_, source.width(), source.height(), AV_PIX_FMT_RGB32,
                                   encoder_->width, encoder_->height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr)
        return failAppend(QStringLiteral("Unable to convert the frame"), AVERROR(EINVAL));
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame
    // its own one before it is overwritten.
    if (const int error = av_frame_make_writable(frame_); error < 0)
        return failAppend(QStringLiteral("Unable to obtain a pixel buffer from the pool."), error);
    const std::uint8_t* sourcePlanes[1] = {source.constBits()};
    const int sourceStrides[1] = {static_cast<int>(source.bytesPerLine())};
    sws_scale(scaler_, sourcePlanes, sourceStrides, 0, source.height(), frame_->data,
              frame_->linesize);
    frame_->pts = time;
    // A key frame starts every fragment's worth of movie, so any part of it can be shown alone.
    if (time >= nextKeyFrameTime_) {
        // With one-second fragments, a key frame at 0 sets the next at 90000. At 3000 units per
        // frame, that is the 31st frame. After a gap the count starts from the frame that came,
        // not from the missed time.
        frame_->pict_type = AV_PICTURE_TYPE_I;
        nextKeyFrameTime_ = time + std::int64_t(track_.fragmentSeconds * kTimescale);
    } else {
        // The frame is reused, so the forced type of an earlier key frame has to be cleared, or
        // every later frame would be a key frame too.
        frame_->pict_type = AV_PICTURE_TYPE_NONE;
    }
    // The duration waits here under the frame's time until drainEncoder() meets the packet with
    // the same time.
    pendingDurations_[time] = duration;
    if (const int error = avcodec_send_frame(encoder_, frame_); error < 0)
        return failAppend(QStringLiteral("Error appending pixel buffer."), error);
    // The encoder has taken this time now, so it counts as used even if writing the packets fails
    // below.
    lastTime_ = time;
    if (const int error = drainEncoder(); error < 0)
        return failAppend(QStringLiteral("Error appending pixel buffer."), error);
    return Append::Written;
}

MovieFileWriter::Append MovieFileWriter::appendJpeg(const QByteArray& jpeg, std::int64_t time,
                                                    std::int64_t duration) {
    // Here a JPEG at a time equal to the last one is dropped as well: times must rise strictly.
    if (!isOpen() || track_.codec != MovieTrackFormat::Codec::Jpeg || time <= lastTime_)
        return Append::Dropped;
    int width = 0;
    int height = 0;
    if (!jpegSize(jpeg, &width, &height)) {
        systemLogFormat("Dropped a movie frame that is not a JPEG (%@)", path_);
        return Append::Dropped;
    }
    // The size was fixed in the stream when the movie was opened and JPEGs are not scaled, so
    // another size cannot be stored.
    if (width != track_.width || height != track_.height) {
        systemLogFormat("Dropped a %dx%d frame of the %dx%d movie %@", width, height, track_.width,
                        track_.height, path_);
        return Append::Dropped;
    }
    const QByteArray data = jpegWithStandardHuffmanTables(jpeg);
    // The packet is freed on each way out, including the failed ones.
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    if (!packet || av_new_packet(packet.get(), static_cast<int>(data.size())) < 0)
        return failAppend(QStringLiteral("failed to append sbuf: out of memory"), AVERROR(ENOMEM));
    std::copy(data.cbegin(), data.cend(), reinterpret_cast<char*>(packet->data));
    // Every JPEG can be decoded alone, so each one is a key frame.
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->pts = time;
    // Frames are stored in the order they are shown, so decoding time and presentation time are
    // the same.
    packet->dts = time;
    packet->duration = duration;
    if (const int error = writePacket(packet.get()); error < 0)
        return failAppend(
            formatTextWith(QStringLiteral("failed to append sbuf: %@"), errorString(error)), error);
    // The time counts as used only after the packet is written.
    lastTime_ = time;
    return Append::Written;
}

// Takes packets until the encoder has none ready. EAGAIN means it wants another frame first, and
// the end-of-file code means that the flush begun by finish() is complete; both are normal ends.
int MovieFileWriter::drainEncoder() {
    for (;;) {
        int error = avcodec_receive_packet(encoder_, packet_);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return 0;
        if (error < 0)
            return error;
        // Frames leave in order: everything before this one is out already.
        auto it = pendingDurations_.find(packet_->pts);
        if (it != pendingDurations_.end()) {
            packet_->duration = it->second;
            // Erasing up to and including this entry also drops entries of earlier frames, so the
            // map does not grow. With entries at 0, 3000 and 6000, a packet at 3000 leaves only
            // 6000.
            pendingDurations_.erase(pendingDurations_.begin(), std::next(it));
        }
        error = writePacket(packet_);
        // The packet is emptied before the error is looked at, so a failed write does not leave
        // its data behind.
        av_packet_unref(packet_);
        if (error < 0)
            return error;
    }
}

// Both codecs pass through here with times in 1/90000 s. The packet is changed in place, so its
// times are in the stream's units afterwards.
int MovieFileWriter::writePacket(AVPacket* packet) {
    // The end is taken before the rescaling, while the times are still in the writer's units:
    // 87000 plus 3000 gives 90000.
    const std::int64_t end = packet->pts + packet->duration;
    av_packet_rescale_ts(packet, kTimeBase, stream_->time_base);
    packet->stream_index = stream_->index;
    const int error = av_write_frame(format_, packet);
    if (error < 0)
        return error;
    // The frame counts as written even if finishing the fragment fails below; framesKept_ then
    // stays behind.
    ++framesWritten_;
    endTime_ = std::max(endTime_, end);
    const auto interval = std::chrono::duration<double>(track_.fragmentSeconds);
    // At 30 frames per second, the 30th frame ends at 90000 and closes a one-second fragment, so
    // the next begins with the key frame due at 90000. The clock covers movies whose time runs
    // slower than real time. It is looked at only when a packet arrives, so a pause between frames
    // finishes nothing by itself.
    if (endTime_ - fragmentEndTime_ >= std::int64_t(track_.fragmentSeconds * kTimescale) ||
        std::chrono::steady_clock::now() - fragmentBegan_ >= interval)
        return finishFragment();
    return 0;
}

// Ends the current fragment. The kept counts move on only after the muxer has written it and
// markWhole() has flushed it, so they never run ahead of the point the file can be cut back to.
int MovieFileWriter::finishFragment() {
    // A null packet tells the muxer to write out the fragment collected so far.
    const int error = av_write_frame(format_, nullptr);
    if (error < 0)
        return error;
    // Asks for a background sync; the result tells whether the bytes reached the file, not whether
    // the sync is done.
    if (!output_->markWhole(true))
        return AVERROR(output_->error() != 0 ? output_->error() : EIO);
    fragmentEndTime_ = endTime_;
    fragmentBegan_ = std::chrono::steady_clock::now();
    framesKept_ = framesWritten_;
    keptEndTime_ = endTime_;
    return 0;
}

// The order matters: frames left in the encoder come first, then the trailer, then a cut if a
// write failed, then the close, and the plain rewrite last. Only the first failure sets ok to
// false through a report of its own; the steps after it still run where they can.
bool MovieFileWriter::finish() {
    if (!isOpen())
        return false;
    // A write that failed before was told then; closing the file does not tell it again.
    bool ok = output_->error() == 0;
    if (encoder_ != nullptr) {
        // A null frame tells the encoder that no more will come, so the drain gives out everything
        // it still holds.
        int error = avcodec_send_frame(encoder_, nullptr);
        if (error >= 0)
            error = drainEncoder();
        if (error < 0) {
            ok = false;
            failAppend(QStringLiteral("Error appending pixel buffer."), error);
        }
    }
    // The trailer is tried even after an encoder error, since the frames already written can still
    // be completed. After a failed file write it is skipped, because the output would refuse it.
    if (headerWritten_ && output_->error() == 0) {
        int error = av_write_trailer(format_);
        if (error >= 0 && !output_->markWhole(false))
            error = AVERROR(output_->error() != 0 ? output_->error() : EIO);
        if (error < 0 && ok) {
            ok = false;
            fail(localizedFormat(QStringLiteral("Movie not finished"), path_, reasonText(error)),
                 formatTextWith(QStringLiteral("Failed to write movie: %@:"), errorString(error)));
        }
        // The trailer also completes the last, unfinished fragment, so now every written frame is
        // kept.
        if (error >= 0) {
            framesKept_ = framesWritten_;
            keptEndTime_ = endTime_;
        }
    }
    // A failed write leaves a fragment cut off in the middle: the file ends with the last whole
    // one instead.
    if (output_->error() != 0)
        output_->cutBackToWhole();
    // The cut above needs the open descriptor, so the close follows it. An earlier write error
    // comes back here too, but ok is false by then and the first text stays.
    const int closeError = output_->close();
    if (closeError != 0 && ok) {
        ok = false;
        fail(localizedFormat(QStringLiteral("Movie not finished"), path_,
                             reasonText(AVERROR(closeError))),
             formatTextWith(QStringLiteral("Failed to write movie: %@:"),
                            errorString(AVERROR(closeError))));
    }
    // The path, the track settings and the kept counts outlive this call; the lines below and the
    // caller still read them.
    release();
    if (framesKept_ > 0 && track_.plainWhenFinished)
        MovieRemuxer::toPlainMovie(path_); // a failure keeps the fragmented movie, which plays
    return ok;
}

// Works on a half-built writer as well, since the library's free functions accept null and the
// pointers end up null again.
void MovieFileWriter::release() {
    if (format_ != nullptr)
        format_->pb = nullptr; // the output's own context
    // After finish() the output is closed already and this is skipped. The output object itself
    // stays, so fileError() still answers until the next open().
    if (output_ && output_->isOpen())
        output_->close();
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
    // This also frees the stream, which the format context owns; stream_ is only cleared.
    avformat_free_context(format_);
    format_ = nullptr;
    stream_ = nullptr;
    headerWritten_ = false;
    pendingDurations_.clear();
}

} // namespace kelvarion
