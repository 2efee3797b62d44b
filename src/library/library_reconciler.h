#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <thread>

namespace kelvarion {

class ImageClipsDataManager;
class MovieClipsDataManager;

// The start-up pass that makes the libraries match the files: every picture in an album folder
// and every movie in the movies folder without a record gets one, with the values a record made
// without a camera gets. A process that ended between writing a file and its record leaves such
// files, and the temporary files of writes it interrupted, which the pass removes. Files changed
// after the pass began belong to this run and are left to it. Movies are
// first handed to a preparation step (finishing a movie left unfinished); only those it keeps
// get records. The folders are scanned on a worker thread; the records are added through the
// stores on the main thread, a few at a time between events. Thread: main; the scan on its own
// worker, which the destructor stops and joins.
class LibraryReconciler {
public:
    struct Folders {
        QString picturesRoot;
        QString moviesFolder;
    };
    // Worker thread: makes the movie at path whole; false when it has no place in the library
    // (removed, unreadable, or the pass was cancelled).
    using MoviePreparation =
        std::function<bool(const QString& moviePath, const std::atomic<bool>& cancel)>;

    // The files the worker found without a record.
    struct Found {
        QStringList pictures;
        QStringList movies;
    };

    // Either store may be null (its folder is not known): its files are left alone.
    LibraryReconciler(Folders folders, ImageClipsDataManager* images, MovieClipsDataManager* movies,
                      MoviePreparation prepareMovie);
    ~LibraryReconciler();
    LibraryReconciler(const LibraryReconciler&) = delete;
    LibraryReconciler& operator=(const LibraryReconciler&) = delete;

    // Begins the pass; `done` runs on the main thread with the number of records added.
    void start(std::function<void(int added)> done = {});
    bool finished() const { return finished_; }

    // The values of the records made here.
    static QVariantList pictureRecordFor(const QString& picturePath);
    static QVariantList movieRecordFor(const QString& moviePath);

    // Worker side, also for tests: the pictures and movies of the folders, changed before
    // `before`, that none of the recorded paths names. A picture moved to another album whose
    // record still names the old place counts as recorded (the library finds it by file name).
    static Found scan(const Folders& folders, const QStringList& picturePaths,
                      const QStringList& moviePaths, const QDateTime& before,
                      const MoviePreparation& prepareMovie, const std::atomic<bool>& cancel);

private:
    void addRecords(Found found, qsizetype next);

    Folders folders_;
    ImageClipsDataManager* images_;
    MovieClipsDataManager* movies_;
    MoviePreparation prepareMovie_;
    std::function<void(int)> done_;
    QString imageLibrary_;
    QString movieLibrary_;
    int added_ = 0;
    bool finished_ = false;
    std::atomic<bool> cancel_{false};
    // Context of the hand-overs to the main thread: they end with this object.
    QObject context_;
    std::thread worker_;
};

} // namespace kelvarion
