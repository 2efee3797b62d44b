#include "snapshot/snapshot_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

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

QByteArray SnapshotWriter::encodePng(const QImage& picture) {
    if (picture.isNull())
        return {};
    return encode(picture, "png", kPngQuality);
}

QByteArray SnapshotWriter::encodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull())
        return {};
    return encode(picture.convertToFormat(QImage::Format_RGB32), "jpeg", quality);
}

QByteArray SnapshotWriter::encodeThumbnail(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage small = picture.scaled(kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    return encodeJpeg(small, kThumbnailQuality);
}

QVariantList SnapshotWriter::pictureRecord(const QString& picturePath, const QString& baseName,
                                           float magnification, int productID) {
    return {picturePath,
            baseName,
            QVariant::fromValue(1.0f),
            QVariant::fromValue(magnification),
            productID,
            QString(),
            QString()};
}

} // namespace kelvarion
