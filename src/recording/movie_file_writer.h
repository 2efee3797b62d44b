#pragma once

#include "recording/movie_file_output.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace kelvarion {

// The one video track of a movie.
struct MovieTrackFormat {
    enum class Codec { H264, Jpeg };
    Codec codec = Codec::H264;
    int width = 640;
    int height = 480;
    // Rate-control hint of the encoder; every frame carries its own time.
    double nominalFrameRate = 30.0;
    QString encoderName = QStringLiteral("libx264");
    // A fragment of the file is finished at least this often, in movie time or in real time,
    // so a process that ends abruptly leaves a movie of all but its last moments.
    double fragmentSeconds = 1.0;
    // On a normal finish the file is rewritten as a plain movie (one index, no fragments).
    bool plainWhenFinished = true;
};

// Writes one QuickTime movie with one video track and no audio through libavformat's "mov"
// muxer: H.264 frames encoded from pictures (a key frame at least every fragment), or JPEG frames
// stored as they are. Times are in units of 1/90000 s and must increase from frame to frame.
// While it is written the file is a fragmented movie whose fragments reach the disk as they are
// finished, so it plays up to its last whole fragment whenever the process ends; a failed write
// (a full disk) cuts it back to that fragment. A finished movie is rewritten as a plain one.
// Every failure leaves a readable text in errorText() and a line in the log.
// Thread: writer (one thread at a time).
class MovieFileWriter {
public:
    static constexpr int kTimescale = 90000;
    enum class Append { Written, Dropped, Failed };

    MovieFileWriter() = default;
    ~MovieFileWriter(); // an open movie is finished
    MovieFileWriter(const MovieFileWriter&) = delete;
    MovieFileWriter& operator=(const MovieFileWriter&) = delete;

    static bool encoderAvailable(const QString& name);
    // The user-facing text for a missing encoder.
    static QString missingEncoderText(const QString& name);
    // The size a JPEG's header gives; false when the data is no JPEG.
    static bool jpegSize(const QByteArray& jpeg, int* width, int* height);
    // Keeps libavformat's and libavcodec's progress lines off the terminal (once per process).
    static void quietLibraryLogs();
    // Removes a file a writer made when it holds no movie; never anything but a regular file.
    static void removeEmptyMovie(const QString& path);

    // Creates the file and writes its header. Nothing is left on disk when it fails.
    bool open(const QString& path, const MovieTrackFormat& format);
    // A picture of any size (scaled to the track); Dropped when its time does not increase.
    Append appendImage(const QImage& image, std::int64_t time, std::int64_t duration);
    // A JPEG of the track's size, stored unchanged but for missing standard Huffman tables;
    // Dropped when it is no JPEG, has another size, or its time does not increase.
    Append appendJpeg(const QByteArray& jpeg, std::int64_t time, std::int64_t duration);
    // Drains the encoder and writes the trailer. False when that failed; the file then holds the
    // whole fragments written before the failure (framesKept()).
    bool finish();

    bool isOpen() const { return format_ != nullptr; }
    const QString& path() const { return path_; }
    std::int64_t framesWritten() const { return framesWritten_; }
    // The end of the last frame written (its time plus its duration), 0 before the first.
    std::int64_t endTime() const { return endTime_; }
    const QString& errorText() const { return errorText_; }
    // Frames and movie time in whole fragments on disk: after finish(), what the file holds.
    std::int64_t framesKept() const { return framesKept_; }
    std::int64_t keptEndTime() const { return keptEndTime_; }
    // The errno of a failed write of the file, 0 when none failed.
    int fileError() const { return output_ ? output_->error() : 0; }

private:
    bool fail(const QString& text, const QString& logLine);
    Append failAppend(const QString& logLine, int error);
    bool openEncoder();
    int drainEncoder();
    int writePacket(AVPacket* packet);
    int finishFragment();
    QString reasonText(int error) const;
    void release();

    QString path_;
    MovieTrackFormat track_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool headerWritten_ = false;
    std::int64_t lastTime_ = -1;
    std::int64_t endTime_ = 0;
    std::int64_t framesWritten_ = 0;
    std::map<std::int64_t, std::int64_t> pendingDurations_; // frames inside the encoder
    QString errorText_;
    std::unique_ptr<MovieFileOutput> output_;
    std::int64_t nextKeyFrameTime_ = 0;
    std::int64_t fragmentEndTime_ = 0; // movie time up to which fragments are on disk
    std::chrono::steady_clock::time_point fragmentBegan_;
    std::int64_t framesKept_ = 0;
    std::int64_t keptEndTime_ = 0;
};

} // namespace kelvarion
