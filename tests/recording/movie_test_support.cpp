/*
 * Supplies the recording tests with still images, JPEG data without Huffman tables and a temporary
 * limit on file size. The limit changes the whole process, so it has to be lifted before other
 * files are written.
 */
#include "movie_test_support.h"

#include "capture/jpeg_codec.h"

#include <csignal>

namespace kelvarion::testing {

// The decoded image and the JPEG can get different colours, so a test can tell which of the two
// was used. Frame and raw frame share the same JPEG bytes and sequence number.
std::shared_ptr<const StillImage> makeStill(QSize size, int index, QColor imageColor,
                                            QColor jpegColor) {
    const QImage image = patternImage(size, index, imageColor);
    auto raw = std::make_shared<RawFrame>();
    raw->kind = PixelKind::Mjpeg;
    raw->width = size.width();
    raw->height = size.height();
    raw->bytes = encodeImageAsJpeg(patternImage(size, index, jpegColor));
    raw->sequence = std::uint64_t(index);
    auto frame = std::make_shared<VideoFrame>();
    frame->image = image;
    frame->jpeg = raw->bytes;
    frame->sequence = std::uint64_t(index);
    return std::make_shared<const StillImage>(frame, raw);
}

// Walks the segments after the two-byte start marker and copies those that are not 0xC4, the
// Huffman tables.
QByteArray withoutHuffmanTables(const QByteArray& jpeg) {
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const auto marker = static_cast<unsigned char>(jpeg[pos + 1]);
        if (marker == 0xDA) { // the scan and all after it stay
            out.append(jpeg.mid(pos));
            return out;
        }
        // The stored length includes its own two bytes but not the marker: 0x01 0xA2 is 418, so
        // that segment takes 420. The casts stop bytes above 0x7F from turning negative.
        const qsizetype length = (qsizetype(static_cast<unsigned char>(jpeg[pos + 2])) << 8) |
                                 static_cast<unsigned char>(jpeg[pos + 3]);
        if (marker != 0xC4)
            out.append(jpeg.mid(pos, 2 + length));
        pos += 2 + length;
    }
    return out;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    // Without this the write that crosses the limit kills the process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Lowers just the soft limit; the hard one stays, so the old value can be restored without
    // privileges.
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_)
        std::signal(SIGXFSZ, savedHandler_);
}

// A second call does nothing. The limit is raised before the signal handler returns, so no write
// can meet the default action while the low limit still holds.
void FileSizeLimit::lift() {
    if (!active_)
        return;
    active_ = false;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
}

} // namespace kelvarion::testing
