#include "library/image_clips_data_manager.h"

#include "library/library_file.h"
#include "platform/notification_names.h"
#include "platform/system_log.h"

#include <QDir>
#include <QFileInfo>

namespace kelvarion {

namespace {

const char* const kPictureKeys[ImageClipsDataManager::kRecordSize] = {
    names::kImageFilename, names::kTimeStamp,   names::kDigtalZoom,         names::kMagnification,
    names::kProductID,     names::kTextComment, names::kDeviceSerialNumber,
};

QString libraryPathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(names::kImageLibraryFileName));
}

const QString& filenameKey() {
    static const QString key = QString::fromLatin1(names::kImageFilename);
    return key;
}

QString filenameOf(const QVariant& record) {
    return record.toMap().value(filenameKey()).toString();
}

// The file name with extension; stored paths always use '/'.
QStringView lastPathComponent(const QString& path) {
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

ImageClipsDataManager::ImageClipsDataManager(const QString& imagePath)
    : imageClipsData_(libraryfile::load(libraryPathIn(imagePath)))
    , libraryCompleteFilenameString_(libraryPathIn(imagePath)) {
}

bool ImageClipsDataManager::writeLibrary() {
    return imageClipsData_ && libraryfile::write(libraryCompleteFilenameString_, *imageClipsData_);
}

bool ImageClipsDataManager::addNewImageData(const QVariantList& data) {
    if (!imageClipsData_ || data.size() != kRecordSize) {
        systemLogFormat("Failed to add new image data to library %@",
                        libraryCompleteFilenameString_);
        return false;
    }
    QVariantMap record;
    for (int i = 0; i < kRecordSize; ++i)
        record.insert(QString::fromLatin1(kPictureKeys[i]), data.at(i));
    imageClipsData_->append(record);
    if (!writeLibrary()) {
        systemLogFormat("Failed to add new image data to library %@",
                        libraryCompleteFilenameString_);
        return false;
    }
    return true;
}

qsizetype ImageClipsDataManager::indexOfFilename(const QString& path) const {
    if (!imageClipsData_)
        return -1;
    for (qsizetype i = imageClipsData_->size() - 1; i >= 0; --i)
        if (filenameOf(imageClipsData_->at(i)) == path)
            return i;
    return -1;
}

std::optional<QVariantMap> ImageClipsDataManager::imageDataForFilename(const QString& path) const {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return std::nullopt;
    return imageClipsData_->at(index).toMap();
}

std::optional<QVariantMap>
ImageClipsDataManager::imageDataForFilenameUpdatePath(const QString& path) {
    if (!imageClipsData_)
        return std::nullopt;
    const QStringView name = lastPathComponent(path);
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = imageClipsData_->size() - 1; i >= 0; --i) {
        const QString stored = filenameOf(imageClipsData_->at(i));
        if (lastPathComponent(stored) != name)
            continue;
        QVariantMap record = imageClipsData_->at(i).toMap();
        record.insert(filenameKey(), path);
        (*imageClipsData_)[i] = record;
        if (!writeLibrary())
            systemLogFormat("Failed to update image library for filename update path: %@",
                            libraryCompleteFilenameString_);
        return record;
    }
    return std::nullopt;
}

void ImageClipsDataManager::updateDataForFilename(const QString& path, const QVariantMap& data) {
    const qsizetype index = indexOfFilename(path);
    if (index < 0)
        return;
    (*imageClipsData_)[index] = data;
    if (!writeLibrary())
        systemLogFormat("Failed to update image library %@", libraryCompleteFilenameString_);
}

void ImageClipsDataManager::updateFilenameWithNewPreferencePath(const QString& newImagePath) {
    libraryCompleteFilenameString_ = libraryPathIn(newImagePath);
    const bool existed = QFileInfo::exists(libraryCompleteFilenameString_);
    imageClipsData_ = libraryfile::load(libraryCompleteFilenameString_);
    // A file kept aside leaves nothing to write back.
    if (!existed || !QFileInfo::exists(libraryCompleteFilenameString_))
        return;
    if (!writeLibrary())
        systemLogFormat("Failed to update image library with new preference path: %@",
                        libraryCompleteFilenameString_);
}

void ImageClipsDataManager::releaseImageData() {
    imageClipsData_.reset();
}

} // namespace kelvarion
