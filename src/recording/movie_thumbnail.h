#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace kelvarion {

// The first picture of a movie file, decoded with libavformat and libavcodec, and the movie
// thumbnail made of it: 80 x 60, written as a non-interlaced PNG. Thread: any.
class MovieThumbnail {
public:
    static constexpr QSize kThumbnailSize{80, 60};

    // The movie's frame at time 0 in the given size (its own size when empty); nothing when the
    // file cannot be opened or holds no decodable video frame.
    static std::optional<QImage> firstFrame(const QString& moviePath, QSize size = {});
    // The movie's thumbnail file: (its folder)/tn/(its base name).png.
    static QString thumbnailPathFor(const QString& moviePath);
    // Writes the picture as PNG, atomically: the file appears whole or not at all.
    static bool writePng(const QImage& image, const QString& path);
};

} // namespace kelvarion
