#include "library/image_clips_data_manager.h"

#include "library/library_file.h"
#include "platform/notification_names.h"
#include "platform/system_log.h"

#include <QFileInfo>

namespace kelvarion {

namespace {

const char* const kPictureKeys[ImageClipsDataManager::kRecordSize] = {
    names::kImageFilename, names::kTimeStamp,   names::kDigtalZoom,         names::kMagnification,
    names::kProductID,     names::kTextComment, names::kDeviceSerialNumber,
};

// The file name with extension; stored paths always use '/'.
QStringView lastPathComponent(const QString& path) {
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const LibraryStore::Layout kPictureLibrary{
    names::kImageLibraryFileName,
    names::kImageFilename,
    kPictureKeys,
    "Failed to add new image data to library %@",
    "Failed to update image library %@",
};

} // namespace

ImageClipsDataManager::ImageClipsDataManager(const QString& imagePath)
    : LibraryStore(kPictureLibrary, imagePath) {
}

std::optional<QVariantMap>
ImageClipsDataManager::imageDataForFilenameUpdatePath(const QString& path) {
    if (!records_)
        return std::nullopt;
    const QStringView name = lastPathComponent(path);
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = records_->size() - 1; i >= 0; --i) {
        const QString stored = filenameOf(records_->at(i));
        if (lastPathComponent(stored) != name)
            continue;
        QVariantMap record = records_->at(i).toMap();
        record.insert(filenameKey(), path);
        (*records_)[i] = record;
        if (!writeLibrary())
            systemLogFormat("Failed to update image library for filename update path: %@",
                            libraryCompleteFilenameString_);
        return record;
    }
    return std::nullopt;
}

void ImageClipsDataManager::updateFilenameWithNewPreferencePath(const QString& newImagePath) {
    libraryCompleteFilenameString_ = libraryPathIn(newImagePath);
    const bool existed = QFileInfo::exists(libraryCompleteFilenameString_);
    records_ = libraryfile::load(libraryCompleteFilenameString_);
    // A file kept aside leaves nothing to write back.
    if (!existed || !QFileInfo::exists(libraryCompleteFilenameString_))
        return;
    if (!writeLibrary())
        systemLogFormat("Failed to update image library with new preference path: %@",
                        libraryCompleteFilenameString_);
}

void ImageClipsDataManager::releaseImageData() {
    records_.reset();
}

} // namespace kelvarion
