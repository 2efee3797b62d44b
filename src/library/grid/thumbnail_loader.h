#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace kelvarion {

// One scan of a folder for the grids: the pictures of an album, or the movies of the movies
// folder that have their PNG thumbnail. Only names are listed and sorted; no file is opened.
// Thread: any (each scan makes its own loader).
class ThumbnailLoader {
public:
    // A movie and its thumbnail file.
    struct MovieEntry {
        QString movieFilename;
        QString movieThumbnail;
        friend bool operator==(const MovieEntry&, const MovieEntry&) = default;
    };

    // The full paths of the pictures in the folder (extension exactly jpg, JPG, jpeg, JPEG, png
    // or PNG), in the file manager's order (digit runs compare as numbers); nullopt when the
    // folder cannot be listed or holds none.
    std::optional<QStringList> addExisitngPictureThumbnailsToClipMatrix(const QString& folder);
    // The movies (extension mov or MOV) whose base name has a PNG in thumbnailFolder, by path in
    // plain string order (their names are time stamps: oldest first); nullopt when the folder
    // cannot be listed or holds none.
    std::optional<QVector<MovieEntry>>
    addExisitngMovieThumbnailsToClipMatrix(const QString& folder, const QString& thumbnailFolder);

    // The file manager's order of names: case-insensitive, digit runs by their value; the same
    // in every locale.
    static int compareLikeFileManager(QStringView a, QStringView b);
    static void sortLikeFileManager(QStringList& paths);

private:
    bool buildCompleteImagePaths();
    bool buildCompleteMoviePaths();

    QString picturePathDirectory_;
    QStringList pictureDirectoryContents_;
    QStringList pictureAbsoluteFilenames_;
    QString moviePathDirectory_;
    QString movieThumbnailPathDirectory_;
    QStringList movieDirectoryContents_;
    QVector<MovieEntry> movieAbsoluteFilenames_;
};

} // namespace kelvarion
