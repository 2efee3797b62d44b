#include "library/grid/thumbnail_loader.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kelvarion {

namespace {
QStringList listFiles(const QString& folder, bool* listed) {
    QDir dir(folder);
    *listed = !folder.isEmpty() && dir.exists() && dir.isReadable();
    if (!*listed)
        return {};
    return dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString baseNameOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}
} // namespace

void ThumbnailLoader::sortLikeFileManager(QStringList& paths) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sort keys once per name: comparing keys is a byte compare, a collator call is not.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        keys.push_back(collator.sortKey(path));
    std::vector<qsizetype> order(static_cast<std::size_t>(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey =
            keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
        if (byKey != 0)
            return byKey < 0;
        // Names the collator holds equal ("a.png", "A.png") keep one order on every run.
        return paths[a] < paths[b];
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (qsizetype index : order)
        sorted.append(paths[index]);
    paths.swap(sorted);
}

std::optional<QStringList>
ThumbnailLoader::addExisitngPictureThumbnailsToClipMatrix(const QString& folder) {
    picturePathDirectory_ = folder;
    if (!buildCompleteImagePaths())
        return std::nullopt;
    return pictureAbsoluteFilenames_;
}

bool ThumbnailLoader::buildCompleteImagePaths() {
    bool listed = false;
    pictureDirectoryContents_ = listFiles(picturePathDirectory_, &listed);
    pictureAbsoluteFilenames_.clear();
    if (!listed || pictureDirectoryContents_.isEmpty())
        return false;
    static const QSet<QString> kExtensions{QStringLiteral("jpg"),  QStringLiteral("JPG"),
                                           QStringLiteral("jpeg"), QStringLiteral("JPEG"),
                                           QStringLiteral("png"),  QStringLiteral("PNG")};
    for (const QString& name : pictureDirectoryContents_)
        if (kExtensions.contains(extensionOf(name)) && name != QLatin1String("tn"))
            pictureAbsoluteFilenames_.append(joined(picturePathDirectory_, name));
    sortLikeFileManager(pictureAbsoluteFilenames_);
    return !pictureAbsoluteFilenames_.isEmpty();
}

std::optional<QVector<ThumbnailLoader::MovieEntry>>
ThumbnailLoader::addExisitngMovieThumbnailsToClipMatrix(const QString& folder,
                                                        const QString& thumbnailFolder) {
    moviePathDirectory_ = folder;
    movieThumbnailPathDirectory_ = thumbnailFolder;
    if (!buildCompleteMoviePaths())
        return std::nullopt;
    return movieAbsoluteFilenames_;
}

bool ThumbnailLoader::buildCompleteMoviePaths() {
    bool listed = false;
    movieDirectoryContents_ = listFiles(moviePathDirectory_, &listed);
    movieAbsoluteFilenames_.clear();
    if (!listed || movieDirectoryContents_.isEmpty())
        return false;
    bool thumbnailsListed = false;
    const QStringList thumbnailNames = listFiles(movieThumbnailPathDirectory_, &thumbnailsListed);
    const QSet<QString> thumbnails(thumbnailNames.begin(), thumbnailNames.end());
    for (const QString& name : movieDirectoryContents_) {
        const QString extension = extensionOf(name);
        if (extension != QLatin1String("mov") && extension != QLatin1String("MOV"))
            continue;
        const QString thumbnail = baseNameOf(name) + QStringLiteral(".png");
        if (!thumbnails.contains(thumbnail))
            continue; // a movie without its thumbnail is not shown
        movieAbsoluteFilenames_.append(
            {joined(moviePathDirectory_, name), joined(movieThumbnailPathDirectory_, thumbnail)});
    }
    std::sort(
        movieAbsoluteFilenames_.begin(), movieAbsoluteFilenames_.end(),
        [](const MovieEntry& a, const MovieEntry& b) { return a.movieFilename < b.movieFilename; });
    return !movieAbsoluteFilenames_.isEmpty();
}

} // namespace kelvarion
