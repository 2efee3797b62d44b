/*
 * Fills the picture and movie grids from folder scans and repairs them after clips are removed. A
 * reload or refresh is queued as a job for the worker thread, which scans the folder and hands the
 * files over in chunks; onMain collects these as steps, and drain() runs them in order on the main
 * thread, where the cells are added. Two things stop an outdated fill: its cancel flag ends the
 * worker's part, and the grid's generation number makes steps already handed over do nothing. The
 * start-up fill takes the same path from its own thread. jobs_ and the running job's flag are
 * guarded by mutex_, while steps_ belongs to the main thread.
 */
#include "library/grid/thumbnail_grid_controller.h"

#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_loader.h"
#include "library/grid/thumbnail_message_window.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTimer>

namespace kelvarion {

namespace {
// The movie scan's thumbnail file in a movie's dictionary.
constexpr char kMovieThumbnail[] = "MovieThumbnail";
// The status text changes at clips 10, 20, 30 and so on, not for each cell.
constexpr int kStatusEvery = 10;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QString inFolder(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The parent's height is preferred, as it is the space the grid is shown in; clearThumbnailList
// sizes the emptied grid by it.
double viewHeightOf(const QWidget* grid) {
    return grid->parentWidget() ? grid->parentWidget()->height() : grid->height();
}
} // namespace

ThumbnailGridController::ThumbnailGridController(ProcessState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
    , guard_(this) {
}

// Joins only the worker. The thread that runs loadThumbnails belongs to its caller, who has to
// join it before this object is destroyed.
ThumbnailGridController::~ThumbnailGridController() {
    stop();
}

void ThumbnailGridController::setGrids(KelvarionSnapshotClipsMatrix* pictures,
                                       KelvarionMovieClipsMatrix* movies) {
    pictures_ = pictures;
    movies_ = movies;
}

KelvarionSnapshotClipsMatrix* ThumbnailGridController::snapshotClipsMatrix() const {
    return pictures_.data();
}

KelvarionMovieClipsMatrix* ThumbnailGridController::movieClipsMatrix() const {
    return movies_.data();
}

ThumbnailMessageWindow* ThumbnailGridController::thumbnailMessageWindow() const {
    return sheet_.data();
}

// Null when that grid was not set or is gone, so callers check before use.
ClipsMatrix* ThumbnailGridController::matrix(Grid grid) const {
    if (grid == Grid::Pictures)
        return pictures_.data();
    return movies_.data();
}

// Asked by a step on the main thread before it touches a grid. A fill started at generation 4 adds
// nothing more once clearThumbnailList or startRefresh has made it 5.
bool ThumbnailGridController::current(Grid grid, int generation) const {
    const auto& value = grid == Grid::Pictures ? pictureGeneration_ : movieGeneration_;
    return !stopping_ && value.load() == generation;
}

void ThumbnailGridController::onMain(std::function<void()> step) {
    // Whoever hands over here is joined before this object goes: the guard is still valid.
    mainthread::runOnMain(guard_, [this, step = std::move(step)]() mutable {
        // Steps run in the order they arrive, which the fills rely on: their closing step must
        // come after their last chunk. This part runs on the main thread, so steps_ and
        // drainScheduled_ need no lock.
        steps_.push_back(std::move(step));
        // One timer serves all waiting steps; drain() starts the next one itself if any are left.
        if (drainScheduled_)
            return;
        drainScheduled_ = true;
        QTimer::singleShot(0, this, [this] { drain(); });
    });
}

void ThumbnailGridController::drain() {
    // Tens of thousands of cells arrive at once: they go in a few milliseconds at a time, and the
    // window paints and answers in between.
    drainScheduled_ = false;
    const auto start = std::chrono::steady_clock::now();
    while (!steps_.empty()) {
        // The step leaves the queue before it runs, so a pass started from within it could not run
        // it a second time.
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
        // The time is checked after a step, so each pass makes progress even if one step alone
        // exceeds the budget.
        if (std::chrono::steady_clock::now() - start >= kPassBudget)
            break;
    }
    // A step may have led to a new timer already; a second one is not started.
    if (!steps_.empty() && !drainScheduled_) {
        drainScheduled_ = true;
        QTimer::singleShot(0, this, [this] { drain(); });
    }
}

// ---- Cells

void ThumbnailGridController::addImage(const QString& path) {
    KelvarionSnapshotClipsMatrix* grid = pictures_.data();
    if (!grid || path.isEmpty())
        return;
    // Always the current album's thumbnail, whatever folder the path names.
    const QString thumbnail = inFolder(state_.albumThumbnailFolder.get(),
                                       QFileInfo(path).completeBaseName() + QStringLiteral(".jpg"));
    // The path goes in twice: as the cell's file and as the picture to show when the thumbnail
    // does not read.
    grid->model().appendCell(path, thumbnail, path);
    grid->incrementImageCount();
}

void ThumbnailGridController::addMovie(const QVariantMap& movie) {
    KelvarionMovieClipsMatrix* grid = movies_.data();
    const QString path = movie.value(key(names::kMovieFilename)).toString();
    const QImage image = movie.value(key(names::kFirstFrameImage)).value<QImage>();
    QString thumbnail = movie.value(key(kMovieThumbnail)).toString();
    // A movie needs a first frame in memory or a thumbnail file; with neither there is nothing to
    // show and it gets no cell.
    if (!grid || path.isEmpty() || (image.isNull() && thumbnail.isEmpty()))
        return;
    // The thumbnail's name is derived from the movie's, "clip.mov" giving "clip.png". It is needed
    // even when the frame is at hand, because it is the key in the cache.
    if (thumbnail.isEmpty())
        thumbnail = inFolder(state_.movieThumbnailFolder.get(),
                             QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
    grid->model().appendCell(path, thumbnail, QString());
    // Inserted after the cell exists, so the thumbnailReady signal finds a cell with this key.
    if (!image.isNull())
        grid->cache().insert(thumbnail, image);
    grid->incrementMovieCount();
}

void ThumbnailGridController::removeImageFromCell(int row, int column) {
    if (pictures_)
        pictures_->model().emptyCell(row, column);
}

void ThumbnailGridController::removeMovieFromCell(int row, int column) {
    if (movies_)
        movies_->model().emptyCell(row, column);
}

void ThumbnailGridController::selectLastImageRowAndColumn() {
    selectLastCell(Grid::Pictures);
    // The cells moved under the pointer: the hover preview follows.
    if (pictures_)
        pictures_->resetCursorRects();
}

void ThumbnailGridController::selectLastMovieRowAndColumn() {
    selectLastCell(Grid::Movies);
}

// Also scrolls, so after a fill the newest end of the grid is in view.
void ThumbnailGridController::selectLastCell(Grid grid) {
    ClipsMatrix* m = matrix(grid);
    if (!m)
        return;
    const GridCell last = m->model().lastFilledCell();
    m->model().selectCell(last.row, last.column);
    m->scrollCellToVisible(last.row, last.column);
}

void ThumbnailGridController::updateChangedImageThumbnailAtRow(int row, int column,
                                                               const QString& thumbnailFilename) {
    KelvarionSnapshotClipsMatrix* grid = pictures_.data();
    if (!grid)
        return;
    // In replace-picture mode the changed thumbnail belongs to the cell with the badge, not to the
    // row and column passed in.
    const bool replacing = replacePictureMode_ && replacePictureMode_();
    const GridCell target =
        replacing ? grid->currentReplacePictureModeCell() : GridCell{row, column};
    ClipGridModel& model = grid->model();
    if (!model.isEnabled(target.row, target.column))
        return;
    QString source;
    if (!thumbnailFilename.isEmpty() && QFileInfo::exists(thumbnailFilename)) {
        source = thumbnailFilename;
        // Only the thumbnail changes; the cell's fallback is passed back as it was.
        model.setCellThumbnail(target.row, target.column, thumbnailFilename,
                               model.cellAt(target.row, target.column).fallback);
    } else {
        // The picture itself, scaled.
        source = model.getFilenameAtRow(row, column);
        if (source.isEmpty())
            return;
        // With an empty thumbnail the cache uses the fallback as the key, so source is the cell's
        // key in both branches.
        model.setCellThumbnail(target.row, target.column, QString(), source);
    }
    // The file may have new content under the same name, so the cached image must go even if the
    // cell's paths did not change.
    grid->cache().invalidate(source);
}

int ThumbnailGridController::getNextAvailableRow() const {
    return pictures_ ? pictures_->model().nextAvailableRow() : 0;
}

QString ThumbnailGridController::getFilenameAtRow(int row, int column) const {
    return pictures_ ? pictures_->model().getFilenameAtRow(row, column) : QString();
}

// ---- Fills

void ThumbnailGridController::handOverPictures(Grid grid, int generation, const QStringList& paths,
                                               int total, const std::atomic<bool>& cancelled) {
    // Chunks keep single steps short, so drain() can stop between them and the window stays
    // responsive.
    for (qsizetype start = 0; start < paths.size(); start += kHandOverChunk) {
        // Checked before each chunk, so an overtaken fill stops handing over early. Chunks handed
        // over before that are caught by the generation check inside the step.
        if (cancelled || stopping_)
            return;
        // The step holds its own part of the list, since the worker has moved on by the time it
        // runs. Numbers count from 1: the chunk starting at index 0 has first = 1.
        onMain([this, grid, generation, part = paths.mid(start, kHandOverChunk),
                first = static_cast<int>(start) + 1, total] {
            if (!current(grid, generation))
                return;
            for (int i = 0; i < part.size(); ++i) {
                const int number = first + i;
                if (number % kStatusEvery == 0)
                    showLoadingPictureThumbnailStatusMessage(number, total);
                addImage(part[i]);
            }
        });
    }
}

void ThumbnailGridController::handOverMovies(int generation, const QStringList& movies,
                                             const QStringList& thumbnails, int total,
                                             const std::atomic<bool>& cancelled) {
    // Movies and thumbnails are parallel lists cut at the same places, so partThumbnails[i]
    // belongs to part[i]. Both must have the same length.
    for (qsizetype start = 0; start < movies.size(); start += kHandOverChunk) {
        if (cancelled || stopping_)
            return;
        onMain([this, generation, part = movies.mid(start, kHandOverChunk),
                partThumbnails = thumbnails.mid(start, kHandOverChunk),
                first = static_cast<int>(start) + 1, total] {
            if (!current(Grid::Movies, generation))
                return;
            for (int i = 0; i < part.size(); ++i) {
                const int number = first + i;
                if (number % kStatusEvery == 0)
                    showLoadingMovieThumbnailStatusMessage(number, total);
                addMovie({{key(names::kMovieFilename), part[i]},
                          {key(kMovieThumbnail), partThumbnails[i]}});
            }
        });
    }
}

namespace {
// Appends one entry to each list per movie, which keeps the two lists parallel for the hand-over
// and for the cuts in startRefresh.
void splitMovies(const QVector<ThumbnailLoader::MovieEntry>& entries, QStringList* movies,
                 QStringList* thumbnails) {
    for (const ThumbnailLoader::MovieEntry& entry : entries) {
        movies->append(entry.movieFilename);
        thumbnails->append(entry.movieThumbnail);
    }
}
} // namespace

// Scans on the calling thread and not through queue(), so a later reload cannot cancel it by flag;
// only the generation numbers make its late chunks harmless.
void ThumbnailGridController::loadThumbnails(std::function<void()> completedOnMain) {
    // Thread: the start-up thumbnail thread.
    if (albumNamesLoader_)
        albumNamesLoader_();
    // Read before the scan: if the album changes while the folder is being listed, the number
    // moves on and the old album's pictures are not added.
    const int pictureGeneration = pictureGeneration_.load();
    const int movieGeneration = movieGeneration_.load();
    ThumbnailLoader loader;
    const auto pictures =
        loader.addExisitngPictureThumbnailsToClipMatrix(state_.currentAlbumFolder.get());
    if (scanHook_)
        scanHook_();
    if (pictures) {
        // stopping_ serves as the cancel flag here, so stop() ends this hand-over at the next
        // chunk.
        handOverPictures(Grid::Pictures, pictureGeneration, *pictures,
                         static_cast<int>(pictures->size()), stopping_);
    }
    if (const auto movies = loader.addExisitngMovieThumbnailsToClipMatrix(
            state_.moviesFolder.get(), state_.movieThumbnailFolder.get())) {
        QStringList paths;
        QStringList thumbnails;
        splitMovies(*movies, &paths, &thumbnails);
        handOverMovies(movieGeneration, paths, thumbnails, static_cast<int>(paths.size()),
                       stopping_);
    }
    onMain([this] { clearStatusMessageText(); });
    // Not tied to a generation, so the completion is reported even if a newer fill has overtaken
    // one of the grids.
    if (completedOnMain)
        onMain(std::move(completedOnMain));
    // Queued last, so the final cell is known by the time it is selected and scrolled to.
    onMain([this] {
        selectLastMovieRowAndColumn();
        selectLastImageRowAndColumn();
    });
}

void ThumbnailGridController::reloadPictureThumbnails() {
    startReload(Grid::Pictures);
}

void ThumbnailGridController::reloadMovieThumbnails() {
    startReload(Grid::Movies);
}

// Adds to whatever the grid holds and keeps the generation as it is. clearThumbnailList empties
// the cells and raises the number before it calls this.
void ThumbnailGridController::startReload(Grid grid) {
    const int generation = this->generation(grid).load();
    // The folders as they are when the reload starts.
    const QString folder =
        grid == Grid::Pictures ? state_.currentAlbumFolder.get() : state_.moviesFolder.get();
    const QString thumbnails = state_.movieThumbnailFolder.get();
    // The folders are captured by value, so the job scans the album it was started for even if the
    // state changes before its turn.
    queue(grid, [this, grid, generation, folder, thumbnails](const std::atomic<bool>& cancelled) {
        ThumbnailLoader loader;
        if (grid == Grid::Pictures) {
            const auto pictures = loader.addExisitngPictureThumbnailsToClipMatrix(folder);
            if (scanHook_)
                scanHook_();
            if (pictures)
                handOverPictures(grid, generation, *pictures, static_cast<int>(pictures->size()),
                                 cancelled);
        } else {
            const auto movies = loader.addExisitngMovieThumbnailsToClipMatrix(folder, thumbnails);
            if (scanHook_)
                scanHook_();
            if (movies) {
                QStringList paths;
                QStringList thumbnailPaths;
                splitMovies(*movies, &paths, &thumbnailPaths);
                handOverMovies(generation, paths, thumbnailPaths, static_cast<int>(paths.size()),
                               cancelled);
            }
        }
        // A cancelled reload does not finish up: the newer fill would otherwise lose its status
        // text and sheet too early.
        if (cancelled)
            return;
        onMain([this, grid, generation] {
            if (!current(grid, generation))
                return;
            clearStatusMessageText();
            if (grid == Grid::Pictures)
                selectLastImageRowAndColumn();
            else
                selectLastMovieRowAndColumn();
            // This also enables the album popup, which selectPictureAlbum disabled when the album
            // was chosen.
            closeThumbnailMessageWindow();
            emit reloadFinished(
                key(grid == Grid::Pictures ? names::kImageClips : names::kMovieClips));
        });
    });
}

void ThumbnailGridController::refreshPictureThumbnailsStartingHere(const GridCell& anchor) {
    startRefresh(Grid::Pictures, anchor);
}

void ThumbnailGridController::refreshMovieThumbnailsStartingHere(const GridCell& anchor) {
    startRefresh(Grid::Movies, anchor);
}

// Refills a grid from a gap onward. The anchor is the last cell before the gap; files that follow
// it in a new scan are appended at the next free cell, which the caller must have set to the start
// of the gap.
void ThumbnailGridController::startRefresh(Grid grid, const GridCell& anchor) {
    ClipsMatrix* m = matrix(grid);
    if (!m)
        return;
    const ClipGridModel& model = m->model();
    const QString anchorTitle = model.getFilenameAtRow(anchor.row, anchor.column);
    // An empty first cell means nothing is left before the gap, so the whole list is added. If the
    // gap starts at the second cell, the anchor is also the first cell, but it has a title and the
    // fill continues after it.
    const bool fromStart = anchor == GridCell{0, 0} && anchorTitle.isEmpty();
    // What the grid still shows before its next free cell: should the anchor's file be gone, the
    // refresh adds what is not shown instead of nothing.
    QSet<QString> shown;
    // Cells are numbered row by row: with two columns, a next free cell at row 3, column 1 gives
    // 7, so cells 0 to 6 are collected.
    const int nextIndex =
        model.nextAvailableRow() * ClipGridModel::kColumns + model.nextAvailableColumn();
    for (int index = 0; index < nextIndex; ++index) {
        const QString title = model.getFilenameAtRow(index / ClipGridModel::kColumns,
                                                     index % ClipGridModel::kColumns);
        if (!title.isEmpty())
            shown.insert(title);
    }
    // Raised before the job is queued, so chunks of an earlier fill still waiting on the main
    // thread cannot land in the gap.
    const int generation = ++this->generation(grid);
    const QString folder =
        grid == Grid::Pictures ? state_.currentAlbumFolder.get() : state_.moviesFolder.get();
    const QString thumbnails = state_.movieThumbnailFolder.get();
    // The job gets copies of all it needs from the model, which belongs to the main thread.
    queue(grid, [this, grid, generation, folder, thumbnails, anchorTitle, fromStart,
                 shown](const std::atomic<bool>& cancelled) {
        ThumbnailLoader loader;
        QStringList paths;
        QStringList thumbnailPaths;
        if (grid == Grid::Pictures) {
            if (const auto pictures = loader.addExisitngPictureThumbnailsToClipMatrix(folder))
                paths = *pictures;
        } else if (const auto movies =
                       loader.addExisitngMovieThumbnailsToClipMatrix(folder, thumbnails)) {
            splitMovies(*movies, &paths, &thumbnailPaths);
        }
        if (scanHook_)
            scanHook_();
        const int total = static_cast<int>(paths.size());
        qsizetype first = 0;
        if (!fromStart) {
            // With files A, B, C, D and anchor B, at is 1 and first is 2, so C and D are added.
            const qsizetype at = paths.indexOf(anchorTitle);
            first = at + 1;
            // The anchor's file is no longer in the folder, so its position cannot be used. Files
            // already shown before the gap are left out and the rest are added from the start of
            // the reduced list.
            if (at < 0) {
                QStringList missing;
                QStringList missingThumbnails;
                for (qsizetype i = 0; i < paths.size(); ++i)
                    if (!shown.contains(paths[i])) {
                        missing.append(paths[i]);
                        // Pictures have no separate thumbnail list; it stays empty for them.
                        if (!thumbnailPaths.isEmpty())
                            missingThumbnails.append(thumbnailPaths[i]);
                    }
                paths = missing;
                thumbnailPaths = missingThumbnails;
                first = 0;
            }
        }
        // Both lists are cut at the same index so that movies keep their own thumbnails.
        paths = paths.mid(first);
        thumbnailPaths = thumbnailPaths.mid(first);
        if (grid == Grid::Pictures)
            handOverPictures(grid, generation, paths, total, cancelled);
        else
            handOverMovies(generation, paths, thumbnailPaths, total, cancelled);
        if (cancelled)
            return;
        onMain([this, grid, generation] {
            if (!current(grid, generation))
                return;
            if (grid == Grid::Pictures)
                finalizeDeleteImageCommand();
            else
                finalizeDeleteMovieCommand();
        });
    });
}

// A tag that names neither grid gives no value, and the callers then do nothing.
std::optional<ThumbnailGridController::Grid> ThumbnailGridController::gridOf(const QString& tag) {
    if (tag == QLatin1String(names::kImageClips))
        return Grid::Pictures;
    if (tag == QLatin1String(names::kMovieClips))
        return Grid::Movies;
    return std::nullopt;
}

QString ThumbnailGridController::tagOf(Grid grid) {
    return key(grid == Grid::Pictures ? names::kImageClips : names::kMovieClips);
}

// Starts a grid over. Only selected cells are emptied, so to replace the whole content the caller
// selects everything first, as selectPictureAlbum does.
void ThumbnailGridController::clearThumbnailList(const QString& tag) {
    const std::optional<Grid> named = gridOf(tag);
    ClipsMatrix* m = named ? matrix(*named) : nullptr;
    if (!m)
        return;
    const Grid grid = *named;
    for (const GridCell& cell : m->model().selectedCells())
        m->model().emptyCell(cell.row, cell.column);
    // The rows of a new grid: an album of a few pictures after one of thousands scrolls no more.
    m->model().resetRows(viewHeightOf(m));
    // addImage counts every picture again during the reload, so the count has to start from zero.
    if (grid == Grid::Pictures && pictures_)
        pictures_->resetImageCount();
    // Must come before startReload, which notes the number for its job; raised afterwards, it
    // would make the new job's own chunks look outdated.
    ++generation(grid);
    startReload(grid);
}

// ---- After removing cells

GridCell ThumbnailGridController::anchorBefore(int row, int column) {
    // The cell before (3, 1) is (3, 0), and before (3, 0) it is (2, 1), the end of the previous
    // row. In row 0 the answer is (0, 0), even for (0, 0) itself; startRefresh tells the two cases
    // apart by whether that cell has a title.
    if (row < 1)
        return {0, 0};
    return column == 0 ? GridCell{row - 1, 1} : GridCell{row, 0};
}

void ThumbnailGridController::deleteSelectedClipsComplete(const QString& tag, int row, int column,
                                                          int count) {
    const std::optional<Grid> grid = gridOf(tag);
    ClipsMatrix* m = grid ? matrix(*grid) : nullptr;
    if (!m)
        return;
    // The refill moves later clips up, so the grid ends count cells earlier: with 10 clips and 2
    // removed, the last two cells would otherwise keep clips that now also appear further up.
    m->model().clearTheLastNumberOfCells(count);
    // The next free cell becomes the start of the gap. startRefresh reads it to learn what is
    // still shown, and the new cells are added from there, so both values are set before it is
    // called.
    m->model().setNextAvailableRow(row);
    m->model().setNextAvailableColumn(column);
    startRefresh(*grid, anchorBefore(row, column));
}

void ThumbnailGridController::finalizeDeleteImageCommand() {
    finalizeDelete(Grid::Pictures);
}

void ThumbnailGridController::finalizeDeleteMovieCommand() {
    finalizeDelete(Grid::Movies);
}

// Runs as the last step of a refresh, when all its cells are in. The delete flag is cleared only
// here, so it stays on for as long as the grid is being refilled.
void ThumbnailGridController::finalizeDelete(Grid grid) {
    clearStatusMessageText();
    if (grid == Grid::Pictures)
        selectLastImageRowAndColumn();
    else
        selectLastMovieRowAndColumn();
    if (ClipsMatrix* m = matrix(grid)) {
        m->clipsSelected();
        m->setDeleteOperationInProgress(false);
    }
    // Emitted last, so listeners find the selection and the delete flag already settled.
    emit deleteFinished(tagOf(grid));
}

// ---- Status line and sheet

void ThumbnailGridController::showThumbnailMessageWindow() {
    // Without a window to sit on there is no sheet; the loading itself goes on.
    if (!sheetWindow_)
        return;
    // Made on first use and kept for later loads; closing only hides it.
    if (!sheet_)
        sheet_ = new ThumbnailMessageWindow(sheetWindow_);
    sheet_->setMessage(localizedString(QStringLiteral("Loading Thumbnails")));
    sheet_->startIndicator();
    sheet_->open();
}

void ThumbnailGridController::closeThumbnailMessageWindow() {
    if (sheet_) {
        sheet_->stopIndicator();
        // Asked before hiding, because a hidden window is no longer active. If the user has moved
        // to another window, focus is left where it is.
        const bool wasActive = sheet_->isActiveWindow();
        sheet_->hide();
        // The window the sheet was on is the one in front again.
        if (wasActive && sheetWindow_)
            sheetWindow_->activateWindow();
    }
    // Outside the sheet's branch on purpose: the popup must become usable again even if no sheet
    // was ever shown.
    if (albumPopup_)
        albumPopup_->setEnabled(true);
}

void ThumbnailGridController::showLoadingPictureThumbnailStatusMessage(int location, int length) {
    emit statusTextChanged(
        localizedFormat(QStringLiteral("Loading Picture Thumbnail"), location, length));
}

void ThumbnailGridController::showLoadingMovieThumbnailStatusMessage(int location, int length) {
    emit statusTextChanged(
        localizedFormat(QStringLiteral("Loading Movie Thumbnail"), location, length));
}

void ThumbnailGridController::clearStatusMessageText() {
    emit statusTextChanged(QString());
}

// ---- Worker

void ThumbnailGridController::queue(Grid grid, std::function<void(const std::atomic<bool>&)> run) {
    if (stopping_)
        return;
    std::lock_guard lock(mutex_);
    // A newer fill of the same grid makes the earlier ones pointless.
    for (Job& job : jobs_)
        if (job.grid == grid)
            *job.cancelled = true;
    // The running job is no longer in jobs_, so its flag is reached through runningCancel_.
    if (runningCancel_ && runningGrid_ == grid)
        *runningCancel_ = true;
    // The flag is shared, so it stays valid for both sides whether the job is waiting, running or
    // already finished.
    jobs_.push_back({grid, std::make_shared<std::atomic<bool>>(false), std::move(run)});
    // The worker starts with the first job, so a controller that never reloads has no thread.
    if (!worker_.joinable())
        worker_ = std::thread([this] { runWorker(); });
    wake_.notify_one();
}

void ThumbnailGridController::runWorker() {
    // Thread: the grids' reload and refresh thread.
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Cancelled while waiting: dropped without scanning the folder.
        if (*job.cancelled)
            continue;
        // Published while the lock is still held, so there is no moment when queue() or stop()
        // finds the job neither in jobs_ nor here.
        runningCancel_ = job.cancelled;
        runningGrid_ = job.grid;
        // The scan runs without the lock; otherwise queue() would block the main thread until the
        // folder was read.
        lock.unlock();
        job.run(*job.cancelled);
        lock.lock();
        runningCancel_.reset();
    }
}

// Ends the worker and may be called more than once: after the first join the thread is no longer
// joinable. From then on queue() accepts no jobs and current() is false, so chunks still waiting
// add nothing.
void ThumbnailGridController::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        for (Job& job : jobs_)
            *job.cancelled = true;
        jobs_.clear();
        if (runningCancel_)
            *runningCancel_ = true;
    }
    wake_.notify_all();
    // Waits for a running job to return; its flag is looked at between chunks, so a folder scan in
    // progress is finished first.
    if (worker_.joinable())
        worker_.join();
}

} // namespace kelvarion
