#pragma once

#include "library/grid/clip_grid_model.h"
#include "platform/process_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvarion {

class ClipsMatrix;
class KelvarionMovieClipsMatrix;
class KelvarionSnapshotClipsMatrix;
class ThumbnailMessageWindow;

// The application controller's filling of the two thumbnail grids: the start-up load (on the
// thread the controller starts for it), the reload of a whole grid after an album change or a
// change of the pictures root or the movies folder, the refresh after a deletion or a move (both
// on a worker thread of this object), the cell appended after each snapshot and recording, and
// the status texts and the "Loading Thumbnails" sheet meanwhile. The threads only list folders;
// every change of a grid happens on the main thread, handed over in order and without waiting.
// A grid emptied for a reload drops whatever an earlier fill of it still had on its way.
// Thread: main, except loadThumbnails and the worker thread.
class ThumbnailGridController : public QObject {
    Q_OBJECT
public:
    // Folder entries handed to the main thread in one step.
    static constexpr int kHandOverChunk = 256;
    // The main thread takes the fills' steps for at most this long before the event loop runs.
    static constexpr std::chrono::milliseconds kPassBudget{8};

    explicit ThumbnailGridController(ProcessState& state = processState(),
                                     QObject* parent = nullptr);
    // Stops the worker first.
    ~ThumbnailGridController() override;

    void setGrids(KelvarionSnapshotClipsMatrix* pictures, KelvarionMovieClipsMatrix* movies);
    KelvarionSnapshotClipsMatrix* snapshotClipsMatrix() const;
    KelvarionMovieClipsMatrix* movieClipsMatrix() const;
    // The window the "Loading Thumbnails" sheet is shown on, and the album popup it disables.
    void setSheetWindow(QWidget* window) { sheetWindow_ = window; }
    void setAlbumPopup(QWidget* popup) { albumPopup_ = popup; }
    // The album names, listed at the start of the start-up load on its thread.
    void setAlbumNamesLoader(std::function<void()> loader) {
        albumNamesLoader_ = std::move(loader);
    }
    // Whether snapshots replace a picture (its cell is then the replace cell).
    void setReplacePictureMode(std::function<bool()> mode) {
        replacePictureMode_ = std::move(mode);
    }

    // ---- Cells (main thread)
    // The picture's cell, its thumbnail taken from the current album's "tn" folder.
    void addImage(const QString& path);
    // {"MovieFilename", "FirstFrameImage" (QImage)} or {"MovieFilename", "MovieThumbnail" (path)};
    // nothing without either.
    void addMovie(const QVariantMap& movie);
    void removeImageFromCell(int row, int column);
    void removeMovieFromCell(int row, int column);
    void selectLastImageRowAndColumn();
    void selectLastMovieRowAndColumn();
    // The picture cell's thumbnail was rewritten: it is read again (from thumbnailFilename when
    // given). In replace-picture mode the cell is the grid's replace cell.
    void updateChangedImageThumbnailAtRow(int row, int column, const QString& thumbnailFilename);
    int getNextAvailableRow() const;
    QString getFilenameAtRow(int row, int column) const;

    // ---- Fills
    // The start-up load's body, run on the controller's start-up thread: the album names, every
    // picture of the current album, every movie, then, in order on the main thread: the status
    // cleared, completedOnMain (loadThumbnailsCompleted), the last movie and the last picture
    // selected.
    void loadThumbnails(std::function<void()> completedOnMain);
    void reloadPictureThumbnails();
    void reloadMovieThumbnails();
    // After a deletion or a move: the folder's clips that follow the anchor cell (the last cell
    // before the first removed one; (0, 0) with an empty title: all of them), then the
    // deletion's end (finalizeDeleteImageCommand / finalizeDeleteMovieCommand).
    void refreshPictureThumbnailsStartingHere(const GridCell& anchor);
    void refreshMovieThumbnailsStartingHere(const GridCell& anchor);
    // "imageClips" or "movieClips": the selected cells are emptied, the grid starts again at
    // (0, 0) with the rows of a new grid, and its reload begins. Any other tag: nothing.
    void clearThumbnailList(const QString& tag);

    // ---- After removing cells (deletion and moves)
    // The last count cells are emptied, the next free cell is the first removed one (row,
    // column), and the refresh starts from the cell before it.
    void deleteSelectedClipsComplete(const QString& tag, int row, int column, int count);
    // The cell before the first removed one: (0, 0) in row 0, else (row - 1, 1) or (row, 0).
    static GridCell anchorBefore(int row, int column);
    void finalizeDeleteImageCommand();
    void finalizeDeleteMovieCommand();

    // ---- Status line and sheet
    void showThumbnailMessageWindow();
    void closeThumbnailMessageWindow();
    ThumbnailMessageWindow* thumbnailMessageWindow() const;
    void showLoadingPictureThumbnailStatusMessage(int location, int length);
    void showLoadingMovieThumbnailStatusMessage(int location, int length);
    void clearStatusMessageText();

    // Quit: the fills stop and the worker is joined; nothing of theirs reaches a grid afterwards.
    void stop();
    bool stopping() const { return stopping_.load(); }
    // Runs on the filling thread once its folder is listed (tests hold a fill there).
    void setScanHook(std::function<void()> hook) { scanHook_ = std::move(hook); }

signals:
    void statusTextChanged(const QString& text);
    // A grid's reload ended: it is filled and its sheet closed.
    void reloadFinished(const QString& tag);
    // A refresh after removing cells ended and the grid takes deletions again.
    void deleteFinished(const QString& tag);

private:
    enum class Grid { Pictures, Movies };
    struct Job {
        Grid grid;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void(const std::atomic<bool>& cancelled)> run;
    };

    ClipsMatrix* matrix(Grid grid) const;
    static std::optional<Grid> gridOf(const QString& tag);
    static QString tagOf(Grid grid);
    void selectLastCell(Grid grid);
    void finalizeDelete(Grid grid);
    std::atomic<int>& generation(Grid grid) {
        return grid == Grid::Pictures ? pictureGeneration_ : movieGeneration_;
    }
    bool current(Grid grid, int generation) const;
    void queue(Grid grid, std::function<void(const std::atomic<bool>&)> run);
    void runWorker();
    // Any thread: a step of a fill, run on the main thread after the ones handed over before it.
    void onMain(std::function<void()> step);
    void drain();
    // Hand-overs of one fill, in steps of kHandOverChunk: number is the 1-based count of the first
    // entry, shown every tenth with total.
    void handOverPictures(Grid grid, int generation, const QStringList& paths, int total,
                          const std::atomic<bool>& cancelled);
    void handOverMovies(int generation, const QStringList& movies, const QStringList& thumbnails,
                        int total, const std::atomic<bool>& cancelled);
    void startReload(Grid grid);
    void startRefresh(Grid grid, const GridCell& anchor);

    ProcessState& state_;
    QPointer<KelvarionSnapshotClipsMatrix> pictures_;
    QPointer<KelvarionMovieClipsMatrix> movies_;
    QPointer<QWidget> sheetWindow_;
    QPointer<QWidget> albumPopup_;
    QPointer<ThumbnailMessageWindow> sheet_;
    std::function<void()> albumNamesLoader_;
    std::function<bool()> replacePictureMode_;
    std::function<void()> scanHook_;
    QPointer<QObject> guard_;

    // Main thread: the fills' steps not yet run.
    std::deque<std::function<void()>> steps_;
    bool drainScheduled_ = false;

    std::atomic<int> pictureGeneration_{0};
    std::atomic<int> movieGeneration_{0};
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::shared_ptr<std::atomic<bool>> runningCancel_;
    Grid runningGrid_ = Grid::Pictures;
    std::thread worker_;
};

} // namespace kelvarion
