#pragma once

#include "capture/raw_frame.h"
#include "capture/still_image_output.h"
#include "capture/video_frame.h"
#include "movie_probe.h"
#include "support/event_loop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace kelvarion::testing {

// A picture that changes from frame to frame: a bar moving over a gradient, in one colour.
inline QImage patternImage(QSize size, int index, QColor color = QColor(40, 160, 90)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect((index * 7) % std::max(1, size.width()), 0, size.width() / 8 + 1,
                     size.height(), Qt::white);
    return image;
}

inline VideoFramePtr makeFrame(QSize size, int index, std::int64_t timeUs,
                               QColor color = QColor(40, 160, 90)) {
    auto frame = std::make_shared<VideoFrame>();
    frame->image = patternImage(size, index, color);
    frame->presentationTimeUs = timeUs;
    frame->sequence = std::uint64_t(index);
    return frame;
}

// A still as the capture controller gives one: the picture (after the colour chain) and the
// camera's Motion-JPEG (before it), in their own colours.
std::shared_ptr<const StillImage> makeStill(QSize size, int index,
                                            QColor imageColor = QColor(40, 160, 90),
                                            QColor jpegColor = QColor(40, 160, 90));

// The JPEG with its Huffman-table segments taken out, as many cameras send them.
QByteArray withoutHuffmanTables(const QByteArray& jpeg);

// While it lives, no file of the process grows past `bytes`: writes beyond fail (EFBIG) as on a
// full disk, in the middle of whatever is being written.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }
    void lift();

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
    bool active_ = false;
};

// The colour of a picture's centre.
inline QColor centreColor(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace kelvarion::testing
