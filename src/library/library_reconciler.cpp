/*
 * Finds pictures and movies that no library record names and adds records for them. start() copies
 * the recorded paths on the main thread, so the worker need not touch the stores; scan() compares
 * them with the folders; addRecords() takes the result back on the main thread and works through
 * it in slices. Setting cancel_ stops the scan at its next file and addRecords() at its next
 * slice.
 */
#include "library/library_reconciler.h"

#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "platform/atomic_file.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/system_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>

namespace kelvarion {

namespace {

// Work on the main thread per turn of the event loop, so the window stays responsive.
constexpr qint64 kMainThreadSliceMs = 20;

// The comparison is case-sensitive: "a.jpg" and "a.JPG" are pictures, "a.Jpg" is not.
bool isPictureName(const QString& name) {
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("JPG"),
                                        QStringLiteral("jpeg"), QStringLiteral("JPEG"),
                                        QStringLiteral("png"),  QStringLiteral("PNG")};
    return extensions.contains(QFileInfo(name).suffix());
}

bool isMovieName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    return suffix == QLatin1String("mov") || suffix == QLatin1String("MOV");
}

QStringList recordedPaths(const std::optional<QVariantList>& records, const char* key) {
    QStringList paths;
    if (!records)
        return paths;
    paths.reserve(records->size());
    const QString filenameKey = QString::fromLatin1(key);
    for (const QVariant& record : *records)
        paths.append(record.toMap().value(filenameKey).toString());
    return paths;
}

// Entries of a folder that are themselves files or folders, never links, by name.
QFileInfoList entries(const QString& folder, QDir::Filters kind) {
    // QDir takes an empty path for the current directory, so without this test a cleared root
    // would have the working directory listed.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                                      QDir::Name);
}

bool changedBefore(const QFileInfo& file, const QDateTime& before) {
    return file.lastModified() < before;
}

// A write that the end of the process interrupted leaves its temporary file beside the picture,
// movie or thumbnail it would have replaced; this run's own writes began after `before`.
void removeInterruptedWrites(const QString& folder, const QDateTime& before) {
    for (const QString& where : {folder, QDir(folder).filePath(QStringLiteral("tn"))}) {
        for (const QFileInfo& file : entries(where, QDir::Files)) {
            // Both tests are needed: a temporary file no older than the start of the pass may
            // belong to a write that is still going on.
            if (isAtomicWriteTemporary(file.fileName()) && changedBefore(file, before))
                QFile::remove(file.filePath());
        }
    }
}

} // namespace

LibraryReconciler::LibraryReconciler(Folders folders, ImageClipsDataManager* images,
                                     MovieClipsDataManager* movies, MoviePreparation prepareMovie)
    : folders_(std::move(folders))
    , images_(images)
    , movies_(movies)
    , prepareMovie_(std::move(prepareMovie)) {
}

LibraryReconciler::~LibraryReconciler() {
    // Set before the join, so that the scan stops at its next file instead of finishing the
    // folders first. The join itself is required, because destroying a std::thread that is still
    // joinable ends the program.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

// The values stand in the order of the picture library's keys. "20240131_142530123.jpg" gets the
// time stamp "20240131_142530123", while "holiday.jpg" gets an empty one.
QVariantList LibraryReconciler::pictureRecordFor(const QString& picturePath) {
    // A snapshot's base name is its capture time stamp; any other name says nothing of it.
    static const QRegularExpression timeStamp(QStringLiteral("^\\d{8}_\\d{9}$"));
    const QString base = QFileInfo(picturePath).completeBaseName();
    return {picturePath,
            timeStamp.match(base).hasMatch() ? base : QString(),
            QVariant::fromValue(1.0f),
            QVariant::fromValue(1.0f),
            0,
            QString(),
            QString()};
}

QVariantList LibraryReconciler::movieRecordFor(const QString& moviePath) {
    return {moviePath, 0, QString()};
}

void LibraryReconciler::start(std::function<void(int)> done) {
    done_ = std::move(done);
    // Taken before the worker starts, so a file written while the scan runs is not older than this
    // and is skipped.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // A local copy, because the pictures root may be cleared below while folders_ keeps its value.
    Folders folders = folders_;
    QStringList pictures;
    QStringList movies;
    if (images_ && images_->imageClipsData()) {
        pictures = recordedPaths(images_->imageClipsData(), names::kImageFilename);
        // Remembered so that addRecords() can tell whether the store has been switched to another
        // library since.
        imageLibrary_ = images_->libraryCompleteFilenameString();
    } else {
        folders.picturesRoot.clear(); // no library to add to: the pictures stay as they are
    }
    if (movies_ && movies_->movieClipsData()) {
        movies = recordedPaths(movies_->movieClipsData(), names::kMovieFilename);
        movieLibrary_ = movies_->libraryCompleteFilenameString();
    }
    // Asked here because the stores belong to the main thread. Unlike the pictures, the movies are
    // scanned even without a library, so that prepareMovie_ still gets to finish them.
    const bool movieRecords = movies_ && movies_->movieClipsData();
    // Assigning to a std::thread that is still joinable ends the program, so start() may be called
    // once per object.
    worker_ = std::thread([this, folders, pictures, movies, before, movieRecords] {
        Found found = scan(folders, pictures, movies, before, prepareMovie_, cancel_);
        if (!movieRecords)
            found.movies.clear(); // finished, but there is no library to add them to
        // The destructor joins this thread, so the context outlives the hand-over.
        mainthread::runOnMain(&context_, [this, found] { addRecords(found, 0); });
    });
}

LibraryReconciler::Found
LibraryReconciler::scan(const Folders& folders, const QStringList& picturePaths,
                        const QStringList& moviePaths, const QDateTime& before,
                        const MoviePreparation& prepareMovie, const std::atomic<bool>& cancel) {
    Found found;
    const QSet<QString> recordedPictures(picturePaths.cbegin(), picturePaths.cend());
    // A multi-hash, because pictures in different albums may have the same file name.
    QMultiHash<QString, QString> recordsByName;
    for (const QString& path : picturePaths)
        recordsByName.insert(QFileInfo(path).fileName(), path);
    for (const QFileInfo& album : entries(folders.picturesRoot, QDir::Dirs)) {
        // Albums are the folders directly under the root, except "tn", whose files must not get
        // records of their own.
        if (album.fileName() == QLatin1String("tn"))
            continue;
        const QDir albumFolder(QDir(folders.picturesRoot).filePath(album.fileName()));
        removeInterruptedWrites(albumFolder.path(), before);
        for (const QFileInfo& picture : entries(albumFolder.path(), QDir::Files)) {
            if (cancel)
                return found;
            if (!isPictureName(picture.fileName()) || !changedBefore(picture, before))
                continue;
            // Built from the root as it was given, since the look-up below compares the path
            // strings exactly.
            const QString path = albumFolder.filePath(picture.fileName());
            if (recordedPictures.contains(path))
                continue;
            // Moved here from another album: its record names the old place, where nothing is.
            bool moved = false;
            // Equal keys lie next to each other, so the walk ends at the first other name. If a
            // record names A/x.jpg and that file is gone, B/x.jpg counts as moved; if A/x.jpg
            // still exists, B/x.jpg is a picture of its own and gets a record.
            for (auto it = recordsByName.constFind(picture.fileName());
                 it != recordsByName.cend() && it.key() == picture.fileName() && !moved; ++it)
                moved = !QFileInfo::exists(it.value());
            if (!moved)
                found.pictures.append(path);
        }
    }
    // entries() ignores an empty folder, but the "tn" path made from it would be relative to the
    // working directory.
    if (!folders.picturesRoot.isEmpty())
        removeInterruptedWrites(folders.picturesRoot, before);
    const QSet<QString> recordedMovies(moviePaths.cbegin(), moviePaths.cend());
    if (!folders.moviesFolder.isEmpty())
        removeInterruptedWrites(folders.moviesFolder, before);
    for (const QFileInfo& movie : entries(folders.moviesFolder, QDir::Files)) {
        if (cancel)
            return found;
        if (!isMovieName(movie.fileName()) || !changedBefore(movie, before))
            continue;
        const QString path = QDir(folders.moviesFolder).filePath(movie.fileName());
        // Runs before the record is looked up, so movies that already have one are prepared too;
        // the result only decides whether a new record is made. Without a preparation function
        // every movie is kept.
        const bool kept = prepareMovie ? prepareMovie(path, cancel) : true;
        if (kept && !recordedMovies.contains(path))
            found.movies.append(path);
    }
    return found;
}

// next counts through the pictures and then the movies as one sequence: with 3 pictures and 2
// movies, next 3 is the first movie.
void LibraryReconciler::addRecords(Found found, qsizetype next) {
    if (cancel_)
        return;
    // The stores were pointed at other folders meanwhile: these files are not theirs.
    if (images_ && images_->libraryCompleteFilenameString() != imageLibrary_)
        found.pictures.clear();
    if (movies_ && movies_->libraryCompleteFilenameString() != movieLibrary_)
        found.movies.clear();
    const qsizetype total = found.pictures.size() + found.movies.size();
    QElapsedTimer slice;
    slice.start();
    for (; next < total; ++next) {
        if (next < found.pictures.size()) {
            const QString& path = found.pictures.at(next);
            // Looked up again because the paths the worker compared are a copy from the start of
            // the pass, and the record may have been added since.
            if (!images_->imageDataForFilename(path) &&
                images_->addNewImageData(pictureRecordFor(path)))
                ++added_;
        } else {
            const QString& path = found.movies.at(next - found.pictures.size());
            if (!movies_->movieDataForFilename(path) &&
                movies_->addNewMovieData(movieRecordFor(path)))
                ++added_;
        }
        // The time is checked after a record is handled, so each slice gets at least one done. The
        // last record does not hand over again, which lets the closing steps below run.
        if (slice.elapsed() >= kMainThreadSliceMs && next + 1 < total) {
            mainthread::runOnMain(&context_, [this, found, next] { addRecords(found, next + 1); });
            return;
        }
    }
    // Set before the callback, so that finished() is already true inside it.
    finished_ = true;
    if (added_ > 0)
        systemLogFormat("Added %d library records for pictures and movies that had none", added_);
    if (done_)
        done_(added_);
}

} // namespace kelvarion
