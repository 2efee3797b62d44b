/*
 * Works out where a snapshot's files go and turns images into PNG and JPEG bytes in memory;
 * storing those bytes is left to the caller. One base name ties the picture, its thumbnail and its
 * record together, whether it comes from a time stamp or from the picture being replaced. The
 * functions share no state. An encoder that fails returns an empty array, so the caller has to
 * test for that before it writes.
 */
#include "snapshot/snapshot_writer.h"

#include "snapshot/png_encoder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <zlib.h>

namespace kelvarion {

SnapshotNames SnapshotWriter::namesForNewPicture(const QString& currentAlbumFolder,
                                                 const QString& albumThumbnailFolder,
                                                 const QString& timeStampBase) {
    return {QDir(currentAlbumFolder).filePath(timeStampBase + QStringLiteral(".png")),
            QDir(albumThumbnailFolder).filePath(timeStampBase + QStringLiteral(".jpg")),
            timeStampBase};
}

SnapshotNames SnapshotWriter::namesForReplacedPicture(const QString& replacePictureModeFilename) {
    const QFileInfo info(replacePictureModeFilename);
    // Cuts at the last dot alone: /album/a.b.png gives the base a.b and the thumbnail
    // /album/tn/a.b.jpg.
    const QString base = info.completeBaseName();
    const QString thumbnails = QDir(info.path()).filePath(QStringLiteral("tn"));
    return {replacePictureModeFilename, QDir(thumbnails).filePath(base + QStringLiteral(".jpg")),
            base};
}

QImage SnapshotWriter::burnInOverlay(const QImage& captured, const QImage& overlay) {
    QImage composite(overlay.size(), QImage::Format_RGB32);
    composite.fill(Qt::black);
    QPainter painter(&composite);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(composite.rect(), captured);
    painter.drawImage(composite.rect(), overlay);
    painter.end();
    return composite;
}

namespace {

QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

namespace {

void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// A byte array has nothing to flush, but libpng still needs a function here: given null, it would
// use its own flush, which treats the output pointer as a FILE.
void flushNothing(png_structp) {
}

// libpng reports errors by jumping back to the setjmp of the write: this step holds only plain
// values, so the jump skips no destructor.
bool writePng(png_structp png, png_infop info, const QImage& picture, bool alpha, int filter,
              int strategy, QByteArray* out) {
    // No error handler is given at creation, so libpng's default one jumps here. The target has to
    // be set before the first call that can fail.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, SnapshotWriter::kPngCompressionLevel);
    png_set_compression_strategy(png, strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_write_info(png, info);
    // The picture's 32-bit words hold B, G, R, A (or X) in memory on this byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    // Pixels without alpha still take four bytes in memory while the header promises three
    // channels. The filler makes libpng drop the spare byte: a row of 1280 pixels is read as 5120
    // bytes and passed on as 3840.
    if (!alpha)
        png_set_filler(png, 0,
                       Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    for (int y = 0; y < picture.height(); ++y)
        png_write_row(png, picture.constScanLine(y));
    png_write_end(png, info);
    return true;
}

} // namespace

QByteArray SnapshotWriter::encodePng(const QImage& picture) {
    return PngEncoder::encode(picture, PngEncoder::stripsFor(picture.size()));
}

QByteArray SnapshotWriter::encodePng(const QImage& picture, int filter, int strategy) {
    if (picture.isNull())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    // PNG stores colours not multiplied by alpha, so a premultiplied picture has to be converted
    // as well.
    const QImage words =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QByteArray bytes;
    // A first guess that saves regrowth: 1280 × 960 pixels at 4 bytes are 4915200 bytes, so
    // 2457600 are reserved. A larger result still fits, as append grows the array.
    bytes.reserve(words.sizeInBytes() / 2);
    const bool written = info && writePng(png, info, words, alpha, filter, strategy, &bytes);
    // Runs after success and failure alike, and accepts the null pointers left by a failed create
    // call.
    png_destroy_write_struct(&png, &info);
    return written ? bytes : QByteArray();
}

QByteArray SnapshotWriter::encodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull())
        return {};
    return encode(picture.convertToFormat(QImage::Format_RGB32), "jpeg", quality);
}

QByteArray SnapshotWriter::encodeThumbnail(const QImage& picture) {
    if (picture.isNull())
        return {};
    // A 1280 × 960 picture has the same 4:3 shape and keeps its proportions, while 1280 × 720 is
    // squeezed sideways.
    const QImage small = picture.scaled(kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    return encodeJpeg(small, kThumbnailQuality);
}

PictureRecord SnapshotWriter::pictureRecord(const QString& picturePath, const QString& baseName,
                                            float magnification, int productID) {
    PictureRecord record;
    record.imageFilename = picturePath;
    record.timeStamp = baseName;
    record.magnification = magnification;
    record.productID = productID;
    return record;
}

} // namespace kelvarion
