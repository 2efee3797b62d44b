/*
 * Prepares pictures for saving or sharing: a file is decoded, optionally stretched to a table
 * size, encoded as PNG or JPEG, and named with a matching suffix. Failures travel as empty values,
 * a null image from loading and an empty byte array from encoding, so the result of one step can
 * be passed straight to the next. The chosen format is held in the process state and mirrored to
 * the settings.
 */
#include "library/sharing/export_image.h"

#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvarion::exportimage {

namespace {

constexpr std::array<QSize, kSizeCount - 1> kSizes{{
    {320, 240},
    {480, 360},
    {640, 480},
    {800, 600},
    {960, 720},
    {1024, 768},
    {1280, 960},
}};

bool isPngSuffix(const QString& suffix) {
    return suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

bool isJpgSuffix(const QString& suffix) {
    return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

// The suffix after the last dot of the last path component; empty without one.
QString lastSuffix(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot must follow at least one character of the name: "a.png" gives "png", while ".png"
    // and "dir.x/file" give nothing.
    return dot > slash + 1 ? fileName.mid(dot + 1) : QString();
}

} // namespace

std::optional<QSize> exportSize(int index) {
    if (index < 1 || index >= kSizeCount)
        return std::nullopt;
    // Index 0 has no table entry, so index 1 reads element 0 (320 × 240) and index 7 reads element
    // 6.
    return kSizes[static_cast<std::size_t>(index - 1)];
}

QImage scaledToExportSize(const QImage& picture, int index) {
    const std::optional<QSize> size = exportSize(index);
    if (!size || picture.isNull())
        return picture;
    return picture.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QStringList exportSizeTitles() {
    QStringList titles{localizedString(QStringLiteral("Actual Size"))};
    for (const QSize& size : kSizes)
        titles.append(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    return titles;
}

QString suffix(Format format) {
    return format == Format::Png ? QStringLiteral("png") : QStringLiteral("jpg");
}

bool suffixAgrees(const QString& fileName, Format format) {
    const QString current = lastSuffix(fileName);
    return format == Format::Png ? isPngSuffix(current) : isJpgSuffix(current);
}

QString withSuffixOf(const QString& fileName, Format format) {
    if (suffixAgrees(fileName, format))
        return fileName;
    const QString current = lastSuffix(fileName);
    const bool otherFormat = format == Format::Png ? isJpgSuffix(current) : isPngSuffix(current);
    // For PNG, "a.jpeg" loses its 4 suffix characters and the dot and becomes "a.png", while
    // "a.tif" becomes "a.tif.png".
    const QString stem =
        otherFormat ? fileName.left(fileName.size() - current.size() - 1) : fileName;
    return stem + QLatin1Char('.') + suffix(format);
}

QByteArray encode(const QImage& picture, Format format, double quality) {
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == Format::Png) {
        QImageWriter writer(&buffer, "png");
        // The buffer may already hold part of the encoding when a write fails, so it is dropped.
        if (!writer.write(picture))
            return {};
        return bytes;
    }
    QImageWriter writer(&buffer, "jpeg");
    // A quality of 0.75 becomes 75; clamping comes first, so 1.5 gives 100.
    writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
    // JPEG has no alpha channel, so the picture is converted to an opaque format first.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

QImage loadPicture(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // The pixels come back as stored, without applying an orientation from the file's metadata.
    reader.setAutoTransform(false);
    return reader.read();
}

Format rememberedFormat() {
    return processState().imageSaveAsFormat == 1 ? Format::Jpg : Format::Png;
}

void rememberFormat(SettingsStore& settings, Format format) {
    const int value = static_cast<int>(format);
    processState().imageSaveAsFormat = value;
    settings.setInteger(QString::fromLatin1(names::pref::kImageSaveAsFormat), value);
}

} // namespace kelvarion::exportimage
