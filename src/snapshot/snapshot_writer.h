#pragma once

#include "library/picture_record.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace kelvarion {

// Where one snapshot goes: the picture, its thumbnail in the album's "tn" folder and the base
// name (the file-name time stamp, or the replaced picture's own base name).
struct SnapshotNames {
    QString picturePath;
    QString thumbnailPath;
    QString baseName;
};

// The file work of a snapshot, free of any window or controller: naming, the PNG picture, the
// 80 × 60 JPEG thumbnail, the live-overlay composite and the picture record. Thread: any (the
// still-completion thread calls it).
class SnapshotWriter {
public:
    static constexpr int kThumbnailWidth = 80;
    static constexpr int kThumbnailHeight = 60;
    static constexpr int kThumbnailQuality = 60; // compression factor 0.6
    // zlib level 1 for libpng's writer, as PngEncoder writes: a snapshot is saved while the live
    // view runs.
    static constexpr int kPngCompressionLevel = 1;

    // A new picture: album/base.png and thumbnails/base.jpg.
    static SnapshotNames namesForNewPicture(const QString& currentAlbumFolder,
                                            const QString& albumThumbnailFolder,
                                            const QString& timeStampBase);
    // Replace-picture mode: the picture's own path, and (its folder)/tn/(its base name).jpg.
    static SnapshotNames namesForReplacedPicture(const QString& replacePictureModeFilename);

    // The captured image scaled to the overlay's size with the overlay drawn over it, no alpha.
    static QImage burnInOverlay(const QImage& captured, const QImage& overlay);

    // PNG bytes of the picture (RGB, or RGBA for a picture with alpha) through PngEncoder, in
    // strips at once for a large picture; empty when it cannot be encoded.
    static QByteArray encodePng(const QImage& picture);
    // The same through libpng's own writer, with its filter flags and a zlib strategy.
    static QByteArray encodePng(const QImage& picture, int filter, int strategy);
    // JPEG bytes of the picture at a quality of 0 to 100; empty when it cannot be encoded.
    static QByteArray encodeJpeg(const QImage& picture, int quality);
    // The picture scaled to fill 80 × 60 (aspect ratio not kept), as JPEG bytes.
    static QByteArray encodeThumbnail(const QImage& picture);

    // The picture record of a new snapshot.
    static PictureRecord pictureRecord(const QString& picturePath, const QString& baseName,
                                       float magnification, int productID);
};

} // namespace kelvarion
