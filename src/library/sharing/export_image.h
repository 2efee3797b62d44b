#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvarion {

class SettingsStore;

// What saved and shared copies of pictures have in common: the export sizes of the size popups,
// the two file formats with their suffixes and encodings, the format remembered across saves,
// and the reading of a picture file. Thread: any, except the remembered format (main).
namespace exportimage {

// The format of a saved copy: the value of "ImageSaveAsFormat" and the format popup's tag.
enum class Format { Png = 0, Jpg = 1 };

// The size popup's items: 0 the picture's own size, 1 to 7 fixed sizes.
inline constexpr int kSizeCount = 8;
// The JPEG quality (0 to 1) of the copies made for e-mail.
inline constexpr double kSharingQuality = 0.75;

// The size of index, or none (own size) for 0 and any index outside the table.
std::optional<QSize> exportSize(int index);
// The picture scaled to exactly the size of index (aspect ratio not kept), or itself.
QImage scaledToExportSize(const QImage& picture, int index);
// The size popup's item titles, in index order.
QStringList exportSizeTitles();

// A format popup's tag: 0 is PNG, any other tag JPG.
inline Format formatOfTag(int tag) {
    return tag == 0 ? Format::Png : Format::Jpg;
}
// The file suffix of a format, without the dot: "png" or "jpg".
QString suffix(Format format);
// True when the file name ends in a suffix of the format ("png"; "jpg" or "jpeg"), any case.
bool suffixAgrees(const QString& fileName, Format format);
// The file name or path with a suffix of the format: unchanged when its suffix agrees; a
// suffix of the other format replaced; any other suffix kept, with the format's appended.
QString withSuffixOf(const QString& fileName, Format format);

// PNG bytes, or JPEG bytes at quality 0 to 1; empty when the picture cannot be encoded.
QByteArray encode(const QImage& picture, Format format, double quality);

// The picture of a regular file (a link is followed), or a null image: a missing file, a
// FIFO or device in its place, bytes that do not decode, or a picture too large to hold.
QImage loadPicture(const QString& path);

// The remembered format (process-wide, restored from "ImageSaveAsFormat"): JPG for 1, PNG for
// any other value.
Format rememberedFormat();
// Remembers the format for every later save and stores it as the preference.
void rememberFormat(SettingsStore& settings, Format format);

} // namespace exportimage
} // namespace kelvarion
