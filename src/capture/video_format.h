#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// One video format of the camera as the capture controller lists it and camera set-up, the
// resolution menu and the saved per-camera settings use it. Its dictionary ("VideoFormatIndex",
// "ResolutionWidth", "ResolutionHeight", "VideoCompression", "VideoFps") is what the preferences
// store. Thread: any (a value).
struct VideoFormat {
    // Position in the device's own format list, counted over all its formats; only in format
    // lists, not in the current format.
    std::optional<qint64> index;
    qint32 width = 0;
    qint32 height = 0;
    QString compression; // "MJPEG" or "YUV"
    float fps = 0.0f;    // the highest rate of the first frame-rate range; 0 without one

    QSize size() const { return {width, height}; }
    bool sameSizeAndCompression(const VideoFormat& other) const {
        return width == other.width && height == other.height && compression == other.compression;
    }

    QVariantMap toDictionary() const;
    // Missing or mistyped keys read as 0 or empty, as the dictionary's own accessors give them.
    static VideoFormat fromDictionary(const QVariantMap& dictionary);

    bool operator==(const VideoFormat&) const = default;
};

} // namespace kelvarion
