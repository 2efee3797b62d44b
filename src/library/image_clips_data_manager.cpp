/*
 * Gives the store base the layout of the picture library and adds what pictures need beyond it:
 * re-pointing a record whose file has moved, and switching to another pictures root. Both change
 * the records through the base, which keeps its indexes in step and writes to whatever path is
 * current when a write is requested.
 */
#include "library/image_clips_data_manager.h"

#include "library/library_file.h"
#include "platform/notification_names.h"

#include <QFileInfo>

namespace kelvarion {

namespace {

// addRecord() pairs these keys with values by position, so LibraryReconciler::pictureRecordFor()
// must list its values in the same order.
const char* const kPictureKeys[ImageClipsDataManager::kRecordSize] = {
    names::kImageFilename, names::kTimeStamp,   names::kDigtalZoom,         names::kMagnification,
    names::kProductID,     names::kTextComment, names::kDeviceSerialNumber,
};

const LibraryStore::Layout kPictureLibrary{
    names::kImageLibraryFileName,
    names::kImageFilename,
    kPictureKeys,
    "Failed to add new image data to library %@",
    "Failed to update image library %@",
    true,
};

} // namespace

ImageClipsDataManager::ImageClipsDataManager(const QString& imagePath)
    : LibraryStore(kPictureLibrary, imagePath) {
}

std::optional<QVariantMap>
ImageClipsDataManager::imageDataForFilenameUpdatePath(const QString& path) {
    // Without a slash lastIndexOf() gives -1 and the whole path is the name; a trailing slash
    // gives an empty name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty())
        return std::nullopt;
    const qsizetype index = indexOfFileName(name);
    if (index < 0)
        return std::nullopt;
    QVariantMap record = records()->at(index).toMap();
    record.insert(filenameKey(), path);
    replaceRecord(index, record);
    requestWrite("Failed to update image library for filename update path: %@");
    return record;
}

void ImageClipsDataManager::updateFilenameWithNewPreferencePath(const QString& newImagePath) {
    // What the old library still has to write goes to the old file.
    flush();
    libraryCompleteFilenameString_ = libraryPathIn(newImagePath);
    // Asked before load(), which may move the file aside. Only a file that was there before and is
    // still there afterwards is written back.
    const bool existed = QFileInfo::exists(libraryCompleteFilenameString_);
    setRecords(libraryfile::load(libraryCompleteFilenameString_));
    // A file kept aside leaves nothing to write back.
    if (!existed || !QFileInfo::exists(libraryCompleteFilenameString_))
        return;
    requestWrite("Failed to update image library with new preference path: %@");
}

void ImageClipsDataManager::releaseImageData() {
    setRecords(std::nullopt);
}

} // namespace kelvarion
