/*
 * Checks how a controller fills a picture grid and a movie grid from folders on disk, and how they
 * come through deletions, reloads, changed thumbnails and a quit. The fixture puts temporary
 * folders into a shared ProcessState and joins two real grids to one controller. A test makes
 * files, calls the controller, runs the event loop until a signal or the model shows the result,
 * and compares the file names in the cells. Scans run beside the main thread, which is why flags
 * such as scanned are atomic. Cells go two to a row, so picture 7 is at row 3, column 1.
 */
#include "grid_test_support.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/grid/thumbnail_message_window.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

class GridFillingTest : public ::testing::Test {
protected:
    GridFillingTest() {
        state.picturesRootFolder.set(dir.filePath("Pictures"));
        state.currentAlbumFolder.set(album());
        state.albumThumbnailFolder.set(album() + "/tn");
        state.moviesFolder.set(dir.filePath("Movies"));
        state.movieThumbnailFolder.set(dir.filePath("Movies/tn"));
        // mkpath makes missing parents too, so the album and the Movies folder come into being
        // with their "tn" folders.
        QDir().mkpath(album() + "/tn");
        QDir().mkpath(dir.filePath("Movies/tn"));
        grids->setGrids(&pictures, &movies);
        // With no context object given, the lambda runs directly in the thread that emits the
        // signal.
        QObject::connect(grids.get(), &ThumbnailGridController::statusTextChanged,
                         [this](const QString& text) { statuses.append(text); });
    }
    // This runs before the members are destroyed, so the controller stops while the grids and the
    // state it works with still exist.
    ~GridFillingTest() override { grids->stop(); }

    QString album() const { return dir.filePath("Pictures/Default"); }
    QStringList titles(ClipsMatrix& grid) const {
        QStringList out;
        const ClipGridModel& model = grid.model();
        // The next free cell as a running number is the count of cells to read: row 3, column 1
        // gives 3 * 2 + 1 = 7 names, the last of them from row 3, column 0.
        const int next = model.nextAvailableRow() * 2 + model.nextAvailableColumn();
        for (int i = 0; i < next; ++i)
            out.append(QFileInfo(model.getFilenameAtRow(i / 2, i % 2)).fileName());
        return out;
    }
    QStringList pictureNames(int from, int to) const {
        QStringList out;
        // The end is not included: from 1 to 7 gives the six names 1 to 6.
        for (int i = from; i < to; ++i)
            out.append(AlbumFixture::nameOf(i) + ".png");
        return out;
    }
    void addMovie(const QString& base, bool thumbnail = true) {
        writeBytes(dir.filePath("Movies/" + base + ".mov"), "moov");
        if (thumbnail)
            writeImage(dir.filePath("Movies/tn/" + base + ".png"), QSize(80, 60), Qt::darkGreen);
    }
    QImage shown(ClipsMatrix& grid, int row, int column) {
        const ClipGridModel::Cell& cell = grid.model().cellAt(row, column);
        QImage image;
        // Asks the grid's own cache for the same two paths the cell holds, so the image comes from
        // the thumbnail or, failing that, from the picture itself.
        spinUntil([&] {
            image = grid.cache().thumbnail({cell.thumbnail, cell.fallback});
            return !image.isNull();
        });
        return image;
    }
    static QStringList named(std::initializer_list<int> pictures) {
        QStringList out;
        for (int i : pictures)
            out.append(AlbumFixture::nameOf(i) + ".png");
        return out;
    }
    QString status(const char* key, int location, int length) const {
        // The expected text goes through the same kind of look-up as a localized text, so it is
        // not tied to English wording.
        return localizedFormat(QString::fromLatin1(key), location, length);
    }

    QTemporaryDir dir;
    ProcessState state;
    // The grids take a pointer to the scheduler and the controller is built on state, so both are
    // declared before their users and destroyed after them.
    VirtualScheduler scheduler;
    KelvarionSnapshotClipsMatrix pictures{nullptr, &scheduler};
    KelvarionMovieClipsMatrix movies{nullptr, &scheduler};
    std::unique_ptr<ThumbnailGridController> grids =
        std::make_unique<ThumbnailGridController>(state);
    QStringList statuses;
};

} // namespace

TEST_F(GridFillingTest, TheStartUpLoadFillsBothGridsInOrderWithItsStatusTexts) {
    AlbumFixture::fill(album(), 25);
    // Written out of order, so that the ascending list expected below proves the sorting.
    for (const char* movie : {"20240302_100000000", "20240301_100000000", "20240303_100000000"})
        addMovie(movie);
    addMovie("20240304_100000000", false); // no thumbnail: not shown
    std::atomic<bool> albumsListed{false};
    grids->setAlbumNamesLoader([&] { albumsListed = true; });
    // One list for texts and completion, to check their order against each other and not just that
    // they came.
    QStringList order;
    QObject::connect(
        grids.get(), &ThumbnailGridController::statusTextChanged,
        [&](const QString& text) { order.append(text.isEmpty() ? "clear" : "count"); });
    std::atomic<bool> completed{false};
    std::thread startUp([&] {
        grids->loadThumbnails([&] {
            order.append("completed");
            // The libraries open before the last cells are selected.
            EXPECT_EQ(pictures.model().selectedCount(), 0);
            EXPECT_EQ(pictures.imageCount(), 25);
            completed = true;
        });
    });
    // completed alone is not enough, as the last cells are selected after it. The join waits until
    // then, so the event loop keeps running while the load is at work.
    ASSERT_TRUE(spinUntil([&] { return completed && pictures.model().selectedCount() == 1; }));
    startUp.join();
    EXPECT_TRUE(albumsListed);
    EXPECT_EQ(titles(pictures), pictureNames(0, 25));
    EXPECT_EQ(pictures.imageCount(), 25);
    EXPECT_EQ(titles(movies), (QStringList{"20240301_100000000.mov", "20240302_100000000.mov",
                                           "20240303_100000000.mov"}));
    // Every tenth picture; three movies never show a count.
    EXPECT_EQ(statuses, (QStringList{status("Loading Picture Thumbnail", 10, 25),
                                     status("Loading Picture Thumbnail", 20, 25), QString()}));
    EXPECT_EQ(order, (QStringList{"count", "count", "clear", "completed"}));
    // The last of 25 pictures is number 24, at row 24 / 2 = 12, column 0. The last of three movies
    // is number 2, at row 1, column 0.
    EXPECT_EQ(pictures.model().selectedCells(), (QList<GridCell>{{12, 0}}));
    EXPECT_EQ(movies.model().selectedCells(), (QList<GridCell>{{1, 0}}));
    EXPECT_TRUE(near(middle(shown(pictures, 3, 1)), AlbumFixture::colourOf(7)));
    EXPECT_TRUE(near(middle(shown(movies, 0, 0)), Qt::darkGreen));
}

TEST_F(GridFillingTest, APictureWithoutAUsableThumbnailShowsItselfOrAPlaceholder) {
    writeImage(album() + "/a.png", QSize(320, 240), Qt::blue); // no thumbnail
    writeImage(album() + "/b.png", QSize(320, 240), Qt::red);  // a broken thumbnail
    writeBytes(album() + "/tn/b.jpg", "\xff\xd8 broken");
    writeBytes(album() + "/c.png", "not a picture"); // nothing readable
    grids->addImage(album() + "/a.png");
    grids->addImage(album() + "/b.png");
    grids->addImage(album() + "/c.png");
    EXPECT_EQ(titles(pictures), (QStringList{"a.png", "b.png", "c.png"}));
    EXPECT_TRUE(near(middle(shown(pictures, 0, 0)), Qt::blue));
    EXPECT_TRUE(near(middle(shown(pictures, 0, 1)), Qt::red));
    // Neither the thumbnail nor the picture can be read here, so the image must equal the
    // placeholder exactly, not just in colour.
    EXPECT_EQ(shown(pictures, 1, 0), ThumbnailCache::placeholder());

    // A movie needs its first frame or its thumbnail file.
    QImage frame(80, 60, QImage::Format_RGB32);
    frame.fill(Qt::yellow);
    grids->addMovie({{"MovieFilename", dir.filePath("Movies/m.mov")}, {"FirstFrameImage", frame}});
    // This movie has neither a first frame nor a thumbnail file, so it gets no cell.
    grids->addMovie({{"MovieFilename", dir.filePath("Movies/n.mov")}});
    EXPECT_EQ(titles(movies), QStringList{"m.mov"});
    // Asked once, without waiting: the frame must already be in the cache under the path of its
    // thumbnail file, which the test did not write.
    EXPECT_TRUE(near(middle(movies.cache().thumbnail({dir.filePath("Movies/tn/m.png"), QString()})),
                     Qt::yellow));
}

TEST_F(GridFillingTest, ARefreshAfterRemovingCellsReaddsWhatFollowsTheGap) {
    AlbumFixture::fill(album(), 7);
    for (int i = 0; i < 7; ++i)
        grids->addImage(album() + "/" + pictureNames(i, i + 1)[0]);
    QSignalSpy finished(grids.get(), &ThumbnailGridController::deleteFinished);
    pictures.setDeleteOperationInProgress(true);
    // As a deletion does: the cells emptied, the files gone, then the grid's update.
    const auto remove = [&](QList<GridCell> cells) {
        for (const GridCell& cell : cells) {
            // The file name comes from the cell, so the file has to go before the cell is emptied.
            QFile::remove(pictures.model().getFilenameAtRow(cell.row, cell.column));
            pictures.model().emptyCell(cell.row, cell.column);
        }
        // Counted before the call, so that a signal sent during it is not missed.
        const int before = finished.count();
        grids->deleteSelectedClipsComplete("imageClips", cells[0].row, cells[0].column,
                                           static_cast<int>(cells.size()));
        ASSERT_TRUE(spinUntil([&] { return finished.count() > before; }));
    };
    remove({{0, 0}}); // the first cell: everything from (0, 0)
    EXPECT_EQ(titles(pictures), pictureNames(1, 7));
    EXPECT_FALSE(pictures.deleteOperationInProgress());
    // takeFirst shortens the spy's list, which remove() allows for by taking its count anew each
    // time.
    EXPECT_EQ(finished.takeFirst().at(0).toString(), "imageClips");
    remove({{0, 1}, {1, 0}}); // pictures 2 and 3: from after (0, 0)
    EXPECT_EQ(titles(pictures), named({1, 4, 5, 6}));
    EXPECT_FALSE(pictures.model().isEnabled(2, 0)); // the last two cells emptied
    // Four pictures are left, so the last one, number 3 in the running count, is at row 1, column
    // 1.
    EXPECT_EQ(pictures.model().selectedCells(), (QList<GridCell>{{1, 1}}));
    remove({{1, 1}}); // the last picture
    EXPECT_EQ(titles(pictures), named({1, 4, 5}));
    // The anchor's own file vanished meanwhile (picture 4, before the emptied cell of picture
    // 5): what is not shown yet comes back, nothing twice.
    QFile::remove(album() + "/" + named({4})[0]);
    writeBytes(album() + "/" + named({9})[0], QByteArray());
    pictures.model().emptyCell(1, 0);
    const int before = finished.count();
    grids->deleteSelectedClipsComplete("imageClips", 1, 0, 1);
    ASSERT_TRUE(spinUntil([&] { return finished.count() > before; }));
    // Picture 4 keeps its cell although its file is gone. Picture 5 comes back because only its
    // cell was emptied, and 9 is the file that was added.
    EXPECT_EQ(titles(pictures), named({1, 4, 5, 9}));
}

TEST_F(GridFillingTest, AReloadEmptiesTheGridShowsTheSheetAndEndsIt) {
    AlbumFixture::fill(album(), 9);
    // 400 cells take 200 rows, so the row count further down shows that the grid really shrank.
    for (int i = 0; i < 400; ++i)
        pictures.model().appendCell(QString::number(i), QString(), QString());
    QWidget window;
    window.show();
    grids->setSheetWindow(&window);
    QWidget popup;
    // Disabled by hand, to see that the end of the reload enables it again.
    popup.setEnabled(false);
    grids->setAlbumPopup(&popup);
    QSignalSpy reloaded(grids.get(), &ThumbnailGridController::reloadFinished);
    grids->showThumbnailMessageWindow();
    ASSERT_NE(grids->thumbnailMessageWindow(), nullptr);
    EXPECT_TRUE(grids->thumbnailMessageWindow()->isVisible());
    EXPECT_TRUE(grids->thumbnailMessageWindow()->indicatorRunning());
    EXPECT_EQ(grids->thumbnailMessageWindow()->message(), localizedString("Loading Thumbnails"));
    pictures.model().selectAll();
    grids->clearThumbnailList("imageClips");
    // Checked before the event loop runs: the grid is emptied within the call, and the files are
    // listed again afterwards.
    EXPECT_EQ(pictures.model().rowCount(), 6); // the rows of a new grid
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 1; }));
    EXPECT_EQ(titles(pictures), pictureNames(0, 9));
    EXPECT_FALSE(grids->thumbnailMessageWindow()->isVisible());
    EXPECT_TRUE(popup.isEnabled());
    EXPECT_EQ(statuses, QStringList{QString()}); // nine pictures: no count
    // A name that belongs to neither grid must leave the cells alone. As emptying happens within
    // the call, a wrong one would show at once.
    grids->clearThumbnailList("somethingElse");
    EXPECT_EQ(titles(pictures), pictureNames(0, 9));
}

TEST_F(GridFillingTest, AQuitDuringAReloadNeitherWaitsForItNorTouchesTheGrid) {
    AlbumFixture::fill(album(), 300, false);
    std::atomic<bool> scanned{false};
    // The hook holds the scan in a thread of its own while this one goes on to call stop(). stop()
    // has to set what stopping() reads before it waits for a scan, or the two would wait for each
    // other.
    grids->setScanHook([&] {
        scanned = true;
        // Held here until the quit.
        while (!grids->stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    grids->clearThumbnailList("imageClips");
    ASSERT_TRUE(spinUntil([&] { return scanned.load(); }));
    grids->stop();
    runEventsFor(200); // nothing is on its way any more
    // Row 0, column 0 is the next free cell of an empty grid.
    EXPECT_EQ(pictures.model().nextAvailableRow(), 0);
    EXPECT_EQ(pictures.model().nextAvailableColumn(), 0);
    grids->clearThumbnailList("imageClips"); // after the quit nothing starts
    EXPECT_EQ(titles(pictures), QStringList());
}

TEST_F(GridFillingTest, AGridThatGoesDuringAReloadIsNotTouched) {
    AlbumFixture::fill(album(), 2000, false);
    // Made with new and not as a member, so that the test can delete it in the middle of the scan.
    auto* window = new KelvarionSnapshotClipsMatrix(nullptr, &scheduler);
    grids->setGrids(window, &movies);
    std::atomic<bool> scanned{false};
    std::atomic<bool> release{false};
    grids->setScanHook([&] {
        scanned = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QSignalSpy reloaded(grids.get(), &ThumbnailGridController::reloadFinished);
    grids->clearThumbnailList("imageClips");
    ASSERT_TRUE(spinUntil([&] { return scanned.load(); }));
    // The scan is still held by the hook here, so its result is sure to come after the grid has
    // gone.
    delete window;
    release = true;
    // The end is reported even without a grid. The wait also keeps scanned and release alive until
    // the hook, which refers to them, has returned.
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 1; }));
}

TEST_F(GridFillingTest, AChangedThumbnailIsReadAgainInItsCell) {
    AlbumFixture::fill(album(), 3);
    for (int i = 0; i < 3; ++i)
        grids->addImage(album() + "/" + pictureNames(i, i + 1)[0]);
    // Shown once before the change, so that the old colour is in the cache and white can come only
    // from reading the file again.
    EXPECT_TRUE(near(middle(shown(pictures, 0, 1)), AlbumFixture::colourOf(1)));
    const QString thumbnail = album() + "/tn/" + AlbumFixture::nameOf(1) + ".jpg";
    writeImage(thumbnail, QSize(80, 60), Qt::white, "JPG");
    grids->updateChangedImageThumbnailAtRow(0, 1, thumbnail);
    EXPECT_TRUE(near(middle(shown(pictures, 0, 1)), Qt::white));
    // In replace-picture mode the replace cell is the one, whatever position is given.
    grids->setReplacePictureMode([] { return true; });
    pictures.setCurrentReplacePictureModeCell({1, 0});
    const QString replaced = album() + "/tn/" + AlbumFixture::nameOf(2) + ".jpg";
    writeImage(replaced, QSize(80, 60), Qt::black, "JPG");
    // Row and column -1 name no cell, so the right result can come only from the replace cell set
    // above.
    grids->updateChangedImageThumbnailAtRow(-1, -1, replaced);
    EXPECT_TRUE(near(middle(shown(pictures, 1, 0)), Qt::black));
    EXPECT_EQ(grids->getFilenameAtRow(1, 0), album() + "/" + pictureNames(2, 3)[0]);
    // Three pictures fill row 0 and the first cell of row 1, so the next free cell is still in row
    // 1.
    EXPECT_EQ(grids->getNextAvailableRow(), 1);
}
