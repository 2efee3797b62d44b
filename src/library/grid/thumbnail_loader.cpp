/*
 * Turns folder listings into sorted full paths, for pictures alone or for movies paired with their
 * thumbnails. Both scans take the same path: the public call stores its folder, a build step lists
 * the names, filters and orders them into a result member, and the call returns a copy of that
 * member, or nullopt when the build step reports nothing to show. Pictures go through the
 * natural-order comparison, movies through a plain string sort. Each scan overwrites the members
 * of the one before, so one loader must not run the same kind of scan on two threads at once.
 */
#include "library/grid/thumbnail_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kelvarion {

namespace {
QStringList listFiles(const QString& folder, bool* listed) {
    // QDir takes an empty path as the current directory, so the empty check below keeps an unset
    // folder from listing whatever directory the program runs in.
    QDir dir(folder);
    *listed = !folder.isEmpty() && dir.exists() && dir.isReadable();
    if (!*listed)
        return {};
    // Names only: a listing of tens of thousands keeps no file information beside them.
    QStringList names;
    // The iterator stays in this one folder, leaves out hidden files and promises no order, so
    // callers must sort.
    QDirIterator entries(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        names.append(entries.fileName());
    }
    return names;
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 starts a hidden name, not an extension: ".png" gives an empty string,
    // "a.b.png" gives "png".
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString baseNameOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}
} // namespace

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The run of digits (without its leading zeros) or of other characters that starts at start.
struct Run {
    QStringView text;
    qsizetype end;
};

// Needs start < s.size(). At least one character is consumed, which keeps the comparison loop
// moving; a run of zeros only, such as "000", gives empty text but an end past the zeros.
Run runAt(QStringView s, qsizetype start) {
    qsizetype end = start;
    if (!isDigit(s[start])) {
        while (end < s.size() && !isDigit(s[end]))
            ++end;
        return {s.sliced(start, end - start), end};
    }
    while (start < s.size() && s[start] == u'0')
        ++start;
    end = start;
    while (end < s.size() && isDigit(s[end]))
        ++end;
    return {s.sliced(start, end - start), end};
}
} // namespace

int ThumbnailLoader::compareLikeFileManager(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    // "img9" and "img10" tie on "img", then "9" is shorter than "10" and sorts first; "img007" and
    // "img7" tie throughout and return 0.
    while (i < a.size() && j < b.size()) {
        const bool digits = isDigit(a[i]) && isDigit(b[j]);
        const Run left = runAt(a, i);
        const Run right = runAt(b, j);
        // Digit runs by value: without leading zeros, the longer run is the larger number.
        if (digits && left.text.size() != right.text.size())
            return left.text.size() < right.text.size() ? -1 : 1;
        // Digit runs of equal length compare correctly as text, so numbers of any length work
        // without conversion or overflow.
        const int order = digits ? left.text.compare(right.text)
                                 : left.text.compare(right.text, Qt::CaseInsensitive);
        if (order != 0)
            return order;
        i = left.end;
        j = right.end;
    }
    // All shared runs were equal, so the name with characters left over is the larger: "a" comes
    // before "a1".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

void ThumbnailLoader::sortLikeFileManager(QStringList& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int order = compareLikeFileManager(a, b);
        // Names that compare equal ("a.png", "A.png", "a01", "a1") keep one order on every run.
        return order != 0 ? order < 0 : a < b;
    });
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
    // Cleared before the early return, so a failed scan leaves no paths from an earlier one.
    pictureAbsoluteFilenames_.clear();
    if (!listed || pictureDirectoryContents_.isEmpty())
        return false;
    // Matching is case-sensitive, so a name ending in "Jpg" is skipped.
    static const QSet<QString> kExtensions{QStringLiteral("jpg"),  QStringLiteral("JPG"),
                                           QStringLiteral("jpeg"), QStringLiteral("JPEG"),
                                           QStringLiteral("png"),  QStringLiteral("PNG")};
    QStringList pictures;
    for (const QString& name : pictureDirectoryContents_)
        if (kExtensions.contains(extensionOf(name)) && name != QLatin1String("tn"))
            pictures.append(name);
    // One folder: the names decide the order.
    sortLikeFileManager(pictures);
    pictureAbsoluteFilenames_.reserve(pictures.size());
    for (const QString& name : pictures)
        pictureAbsoluteFilenames_.append(joined(picturePathDirectory_, name));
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
    // A thumbnail folder that can't be listed yields an empty set, so no movie matches and the
    // scan ends as nullopt.
    const QStringList thumbnailNames = listFiles(movieThumbnailPathDirectory_, &thumbnailsListed);
    const QSet<QString> thumbnails(thumbnailNames.begin(), thumbnailNames.end());
    for (const QString& name : movieDirectoryContents_) {
        const QString extension = extensionOf(name);
        if (extension != QLatin1String("mov") && extension != QLatin1String("MOV"))
            continue;
        // "clip.1.mov" looks for "clip.1.png"; the match is exact, so "clip.1.PNG" does not count.
        const QString thumbnail = baseNameOf(name) + QStringLiteral(".png");
        if (!thumbnails.contains(thumbnail))
            continue; // a movie without its thumbnail is not shown
        movieAbsoluteFilenames_.append(
            {joined(moviePathDirectory_, name), joined(movieThumbnailPathDirectory_, thumbnail)});
    }
    // Digits are not read as numbers here: "10.mov" sorts before "9.mov", unlike in the picture
    // order.
    std::sort(
        movieAbsoluteFilenames_.begin(), movieAbsoluteFilenames_.end(),
        [](const MovieEntry& a, const MovieEntry& b) { return a.movieFilename < b.movieFilename; });
    return !movieAbsoluteFilenames_.isEmpty();
}

} // namespace kelvarion
