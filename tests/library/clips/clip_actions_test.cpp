/*
 * Exercises the actions offered on the picture and movie grids: deleting, opening, setting a
 * magnification, replace mode and the transparent overlay. The fixture builds real grids over
 * files in a temporary folder and gives ClipActions hooks that record calls in members, which the
 * tests then compare. A test typically fills a grid, selects cells through the grid's model and
 * starts an action by its menu dictionary or a direct call. Deletions are awaited through the
 * deleteFinished signal; the alerts and the magnification sheet stay open after the call, so a
 * test presses their buttons itself.
 */
#include "../../support/scoped_env.h"
#include "../grid/grid_test_support.h"
#include "library/clip_recycler.h"
#include "library/clips/clip_actions.h"
#include "library/clips/magnification_level_entry.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/image_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

// Grids over a temporary album and movies folder, with the desktop's Trash in a temporary home.
class ClipActionsTest : public ::testing::Test {
protected:
    // The environment variables are set in the initialiser list, before the grids and ClipActions
    // exist, so the Trash is looked up below the temporary home from the start. The folders are
    // made and the state is filled before the grids are connected.
    ClipActionsTest()
        : home_("HOME", dir.filePath("home").toUtf8())
        , dataHome_("XDG_DATA_HOME", dir.filePath("home/.local/share").toUtf8()) {
        QDir().mkpath(dir.filePath("home/.local/share"));
        state.picturesRootFolder.set(dir.filePath("Pictures"));
        state.currentAlbumFolder.set(album());
        state.albumThumbnailFolder.set(album() + "/tn");
        state.moviesFolder.set(dir.filePath("Movies"));
        state.movieThumbnailFolder.set(dir.filePath("Movies/tn"));
        QDir().mkpath(album() + "/tn");
        QDir().mkpath(dir.filePath("Movies/tn"));
        grids->setGrids(&pictures, &movies);
        ClipActions::Hooks hooks;
        // Asks for the library at each call and not once: it is null until a test creates one.
        hooks.imageLibrary = [this] {
            return library.get();
        };
        hooks.openThisMeasurementImage = [this](const QString& path) {
            opened.append(path);
        };
        hooks.previewTeardown = [this] {
            ++teardowns;
        };
        hooks.setReplacePictureMode = [this](bool on, const QString& path) {
            replaceMode = on;
            replacePath = path;
        };
        // A path containing "broken" is recorded and then reported as not opened, as by a desktop
        // without a fitting application.
        hooks.openUrl = [this](const QUrl& url) {
            openedUrls.append(url);
            return !url.toLocalFile().contains("broken");
        };
        actions = std::make_unique<ClipActions>(*grids, std::move(hooks));
        window.resize(800, 600);
        actions->setMainWindow(&window, &liveView, &popup);
    }
    ~ClipActionsTest() override { grids->stop(); }

    QString album() const { return dir.filePath("Pictures/Default"); }
    // Files put in the Trash lie under Trash/files in the data home, by the desktop's Trash
    // convention. Pictures and their thumbnails land in the same folder and differ here only by
    // suffix.
    QString trashed(const QString& name) const {
        return dir.filePath("home/.local/share/Trash/files/" + name);
    }
    // Adds the pictures in order, two to a row, so picture i sits in cell (i / 2, i % 2): picture
    // 5 is in (2, 1).
    void fillPictures(int count) {
        AlbumFixture::fill(album(), count);
        for (int i = 0; i < count; ++i)
            grids->addImage(album() + "/" + AlbumFixture::nameOf(i) + ".png");
    }
    // Reads the filled cells in order up to the next free one. With (3, 0) free, next is 3 * 2 + 0
    // = 6 and the cells 0 to 5 are listed.
    QStringList titles(ClipsMatrix& grid) const {
        QStringList out;
        const ClipGridModel& model = grid.model();
        const int next = model.nextAvailableRow() * 2 + model.nextAvailableColumn();
        for (int i = 0; i < next; ++i)
            out.append(QFileInfo(model.getFilenameAtRow(i / 2, i % 2)).completeBaseName());
        return out;
    }
    // The spy is connected before the deletion starts, so a signal sent during the call counts
    // too. A failed ASSERT leaves only this helper; the calling test runs on.
    void deleteAndWait(const QString& tag) {
        QSignalSpy finished(grids.get(), &ThumbnailGridController::deleteFinished);
        actions->deleteSelectedClips(tag);
        ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    }
    static QString name(int i) { return AlbumFixture::nameOf(i); }

    // Comes first because the two environment guards build their paths from it; being destroyed
    // last, it also outlasts everything that uses its files.
    QTemporaryDir dir;
    kelvarion::testing::ScopedEnv home_;
    kelvarion::testing::ScopedEnv dataHome_;
    ProcessState state;
    VirtualScheduler scheduler;
    // The widgets below are its children but also members. Declared after it, they are destroyed
    // first and leave its child list, so the window does not delete them a second time.
    QWidget window;
    QComboBox popup{&window};
    KelvarionDrawView liveView{&window, &scheduler};
    KelvarionSnapshotClipsMatrix pictures{&window, &scheduler};
    KelvarionMovieClipsMatrix movies{&window, &scheduler};
    std::unique_ptr<ThumbnailGridController> grids =
        std::make_unique<ThumbnailGridController>(state);
    std::unique_ptr<ImageClipsDataManager> library;
    std::unique_ptr<ClipActions> actions;
    QStringList opened;
    QList<QUrl> openedUrls;
    int teardowns = 0;
    bool replaceMode = false;
    QString replacePath;
};

} // namespace

TEST_F(ClipActionsTest, DeletingTwoPicturesTrashesThemAndTheirThumbnailsAndRefillsTheGrid) {
    fillPictures(8);
    // Cell (0, 1) is picture 0 * 2 + 1 = 1 and cell (1, 0) is picture 2; toggling adds the second
    // one to the selection.
    pictures.model().selectCell(0, 1);
    pictures.model().toggleCell(1, 0);
    // Raised by hand, so that the check near the end shows the deletion lowering it.
    pictures.setDeleteOperationInProgress(true);
    deleteAndWait("imageClips");
    for (int i : {1, 2}) {
        EXPECT_FALSE(QFile::exists(album() + "/" + name(i) + ".png"));
        EXPECT_FALSE(QFile::exists(album() + "/tn/" + name(i) + ".jpg"));
        EXPECT_TRUE(QFile::exists(trashed(name(i) + ".png")));
        EXPECT_TRUE(QFile::exists(trashed(name(i) + ".jpg")));
    }
    EXPECT_EQ(titles(pictures),
              (QStringList{name(0), name(3), name(4), name(5), name(6), name(7)}));
    EXPECT_FALSE(pictures.model().isEnabled(3, 0)); // the last two cells emptied
    EXPECT_FALSE(pictures.model().isEnabled(3, 1));
    EXPECT_FALSE(pictures.deleteOperationInProgress());
    // Of six pictures the last has index 5, hence row 5 / 2 = 2 and column 5 % 2 = 1.
    EXPECT_EQ(pictures.model().selectedCells(), (QList<GridCell>{{2, 1}})); // the last one
}

TEST_F(ClipActionsTest, AClipThatCannotBeRecycledKeepsItsThumbnailWhileTheOthersGo) {
    fillPictures(4);
    pictures.model().selectAll();
    // Picture 0 is taken out of the selection again, which leaves 1, 2 and 3.
    pictures.model().toggleCell(0, 0);
    // Picture 2 vanished meanwhile: its recycling fails, the others' thumbnails still go.
    ASSERT_TRUE(QFile::remove(album() + "/" + name(2) + ".png"));
    LogCapture log;
    deleteAndWait("imageClips");
    EXPECT_TRUE(log.contains("error deleting selected image."));
    for (int i : {1, 3}) {
        EXPECT_TRUE(QFile::exists(trashed(name(i) + ".png")));
        EXPECT_TRUE(QFile::exists(trashed(name(i) + ".jpg")));
        EXPECT_FALSE(QFile::exists(album() + "/tn/" + name(i) + ".jpg"));
    }
    EXPECT_TRUE(QFile::exists(album() + "/tn/" + name(2) + ".jpg"));
    EXPECT_FALSE(QFile::exists(trashed(name(2) + ".jpg")));
    // Picture 2 leaves the grid too, although its recycling failed and its thumbnail file stayed.
    EXPECT_EQ(titles(pictures), QStringList{name(0)});
}

TEST_F(ClipActionsTest, DeletingAMovieTrashesItsPngThumbnailAndNothingSelectedChangesNothing) {
    const QString base = "20240302_100000000";
    writeBytes(dir.filePath("Movies/" + base + ".mov"), "moov");
    writeImage(dir.filePath("Movies/tn/" + base + ".png"), QSize(80, 60), Qt::darkGreen);
    grids->addMovie({{"MovieFilename", dir.filePath("Movies/" + base + ".mov")},
                     {"MovieThumbnail", dir.filePath("Movies/tn/" + base + ".png")}});
    // No cell selected: nothing goes and the Delete key works again.
    movies.model().deselectAll();
    movies.setDeleteOperationInProgress(true);
    // Called directly and not through deleteAndWait(): with an empty selection the flag is already
    // lowered when the call returns.
    actions->deleteSelectedClips("movieClips");
    EXPECT_FALSE(movies.deleteOperationInProgress());
    EXPECT_TRUE(QFile::exists(dir.filePath("Movies/" + base + ".mov")));
    actions->deleteSelectedClips("somethingElse");

    movies.model().selectCell(0, 0);
    deleteAndWait("movieClips");
    EXPECT_TRUE(QFile::exists(trashed(base + ".mov")));
    EXPECT_TRUE(QFile::exists(trashed(base + ".png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Movies/tn/" + base + ".png")));
    EXPECT_TRUE(titles(movies).isEmpty());
}

// Only the path text is worked on; the files need not exist. The last suffix alone is replaced:
// 20240301.1.png keeps its inner .1 and becomes 20240301.1.jpg.
TEST(ClipRecyclerTest, ThumbnailsLieInTheClipsTnFolder) {
    EXPECT_EQ(ClipRecycler(ClipRecycler::Kind::Pictures).thumbnailOf("/a/b/20240301.1.png"),
              "/a/b/tn/20240301.1.jpg");
    EXPECT_EQ(ClipRecycler(ClipRecycler::Kind::Movies).thumbnailOf("/m/x.mov"), "/m/tn/x.png");
}

// The value must still be finite as a float: 1e39 is a valid double but lies above the largest
// float, about 3.4e38, so it is refused like inf. 0.999 is not rounded up to 1, spaces around a
// number are ignored and a decimal comma is refused.
TEST(MagnificationLevelTest, OnlyFiniteValuesOfAtLeastOneAreTaken) {
    const struct {
        const char* typed;
        std::optional<float> value;
    } cases[] = {
        {"12.5", 12.5f},       {" 1 ", 1.0f},           {"1.0", 1.0f},
        {"0.5", std::nullopt}, {"0.999", std::nullopt}, {"0", std::nullopt},
        {"-3", std::nullopt},  {"inf", std::nullopt},   {"-inf", std::nullopt},
        {"nan", std::nullopt}, {"1e39", std::nullopt},  {"1e300", std::nullopt},
        {"", std::nullopt},    {"abc", std::nullopt},   {"12,5", std::nullopt},
        {"3e2", 300.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMagnificationLevel(QString::fromLatin1(c.typed)), c.value) << c.typed;
}

TEST_F(ClipActionsTest, TheMagnificationSheetStoresOnlyAcceptedValuesInTheRecord) {
    fillPictures(1);
    const QString picture = album() + "/" + name(0) + ".png";
    library = std::make_unique<ImageClipsDataManager>(dir.filePath("Pictures"));
    ASSERT_TRUE(library->addNewImageData({picture, name(0), 1.0, 0.0, 0x701, "", ""}));
    const auto magnification = [&] {
        return library->imageDataForFilename(picture)->value("Magnification").toDouble();
    };
    // One whole round: open the sheet from the menu, type, press. Tag 1 accepts and tag 0 cancels;
    // either way the sheet closes, even when the value is refused.
    const auto typeAndPress = [&](const QString& typed, int tag) {
        actions->contextualMenuAction(
            {{"CellAction", "SetMagnificationLevel"}, {"CellTitle", picture}});
        MagnificationLevelEntryWindow* sheet = actions->magnificationLevelEntryWindow();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->magnificationLevelEntryFilename()->text(), picture);
        sheet->magnificationLevelEntryText()->setText(typed);
        actions->updateMagnificationLevelViaContext(tag);
        EXPECT_FALSE(sheet->isVisible());
    };
    typeAndPress("0.5", 1);
    EXPECT_EQ(magnification(), 0.0);
    typeAndPress("inf", 1);
    EXPECT_EQ(magnification(), 0.0);
    typeAndPress("12.5", 0); // cancelled
    EXPECT_EQ(magnification(), 0.0);
    typeAndPress("12.5", 1);
    EXPECT_FLOAT_EQ(magnification(), 12.5);
    // One teardown for each of the four rounds, the refused and the cancelled ones included.
    EXPECT_EQ(teardowns, 4);
    // A picture without a record: nothing stored, nothing said.
    actions->contextualMenuAction(
        {{"CellAction", "SetMagnificationLevel"}, {"CellTitle", album() + "/none.png"}});
    actions->magnificationLevelEntryWindow()->magnificationLevelEntryText()->setText("5");
    actions->updateMagnificationLevelViaContext(1);
    EXPECT_FALSE(library->imageDataForFilename(album() + "/none.png"));
    library->flush();
}

TEST_F(ClipActionsTest, SixPicturesOpenAtOnceSevenAskFirst) {
    fillPictures(7);
    pictures.model().selectAll();
    // Cell (3, 0) is picture 6, so six of the seven stay selected, the most that open without a
    // question.
    pictures.model().toggleCell(3, 0);
    // The title given is not a file: what opens is decided by the selection.
    actions->contextualMenuAction({{"CellAction", "OpenImage"}, {"CellTitle", "ignored"}});
    EXPECT_EQ(opened.size(), 6);
    EXPECT_EQ(actions->activeAlert(), nullptr);
    opened.clear();
    pictures.model().selectAll();
    actions->openImageClipInMeasurementWindow();
    // The alert does not block: the call has returned, and nothing is opened until a button is
    // pressed.
    QMessageBox* alert = actions->activeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(),
              localizedFormat("Opening More Than Six", static_cast<qlonglong>(7)));
    EXPECT_TRUE(opened.isEmpty());
    alert->defaultButton()->click(); // "Open"
    EXPECT_EQ(opened.size(), 7);
    EXPECT_EQ(opened.first(), album() + "/" + name(0) + ".png");
    opened.clear();
    actions->openImageClipInMeasurementWindow();
    // The cancelling button is found by its role, so its translated text does not matter.
    for (QAbstractButton* button : actions->activeAlert()->buttons())
        if (actions->activeAlert()->buttonRole(button) == QMessageBox::RejectRole)
            button->click();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ClipActionsTest, MoviesOpenInTheirApplicationAndAFailureIsReported) {
    for (const char* base : {"a", "broken"})
        grids->addMovie({{"MovieFilename", dir.filePath(QString("Movies/%1.mov").arg(base))},
                         {"MovieThumbnail", dir.filePath("Movies/tn/x.png")}});
    movies.model().selectCell(0, 0);
    actions->contextualMenuAction({{"CellAction", "OpenMovie"}});
    EXPECT_EQ(openedUrls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("Movies/a.mov"))});
    EXPECT_EQ(actions->activeAlert(), nullptr);
    movies.model().selectAll();
    LogCapture log;
    actions->openMovieClipWithAnotherApplication();
    // One URL from the first opening and two from the second: the hook records broken.mov before
    // it reports the failure.
    EXPECT_EQ(openedUrls.size(), 3);
    ASSERT_NE(actions->activeAlert(), nullptr);
    EXPECT_EQ(actions->activeAlert()->informativeText(),
              localizedFormat("Could Not Open Movie", QString("broken.mov")));
}

TEST_F(ClipActionsTest, ReplaceModeBadgesTheCellInItsRightCornerUntilCancelled) {
    AlbumFixture::fill(album(), 2);
    for (int i = 0; i < 2; ++i)
        grids->addImage(album() + "/" + name(i) + ".png");
    pictures.resize(pictures.sizeHint());
    pictures.model().selectCell(0, 1);
    const QString picture = album() + "/" + name(1) + ".png";
    // The wait comes before the painting, so thumbnails that one call's painting requests are
    // waited for only in the next call. That is why the plain image is taken from the second call.
    const auto render = [&] {
        spinUntil([&] { return !pictures.cache().hasPendingRequests(); });
        QImage image(pictures.size(), QImage::Format_ARGB32);
        pictures.render(&image);
        return image;
    };
    render(); // thumbnails loaded
    const QImage plain = render();
    actions->contextualMenuAction({{"CellAction", "ReplacePictureMode"}, {"CellTitle", picture}});
    // One action has to reach the hook, the popup, the live view and the grid; cancelling must
    // undo it in all four.
    EXPECT_TRUE(replaceMode);
    EXPECT_EQ(replacePath, picture);
    EXPECT_TRUE(actions->replacePictureMode());
    EXPECT_FALSE(popup.isEnabled());
    EXPECT_TRUE(liveView.model().replacePictureMode());
    EXPECT_EQ(pictures.currentReplacePictureModeCell(), (GridCell{0, 1}));
    const QImage badged = render();
    // The badge's corner of the cell changed; its upper left and the other cell did not.
    const QRect cell = pictures.cellFrame(0, 1);
    const QPoint corner = cell.bottomRight() - QPoint(14, 14);
    EXPECT_NE(badged.pixel(corner), plain.pixel(corner));
    EXPECT_EQ(badged.pixel(cell.topLeft() + QPoint(20, 20)),
              plain.pixel(cell.topLeft() + QPoint(20, 20)));
    const QRect other = pictures.cellFrame(0, 0);
    EXPECT_EQ(badged.pixel(other.bottomRight() - QPoint(14, 14)),
              plain.pixel(other.bottomRight() - QPoint(14, 14)));

    actions->contextualMenuAction(
        {{"CellAction", "CancelReplacePictureMode"}, {"CellTitle", picture}});
    EXPECT_FALSE(replaceMode);
    EXPECT_TRUE(popup.isEnabled());
    EXPECT_FALSE(liveView.model().replacePictureMode());
    EXPECT_TRUE(pictures.currentReplacePictureModeCell().isNone());
    render(); // the thumbnail read again
    EXPECT_EQ(render().pixel(corner), plain.pixel(corner));
}

TEST_F(ClipActionsTest, TheTransparentModeShowsThePictureOverTheLiveVideo) {
    const QString picture = album() + "/over.png";
    // The overlay is recognised by its size of 64 x 48, which also shows at the end that the bad
    // file did not replace it.
    writeImage(picture, QSize(64, 48), Qt::red);
    actions->contextualMenuAction({{"CellAction", "TransparentMode"}, {"CellTitle", picture}});
    EXPECT_EQ(teardowns, 1);
    EXPECT_EQ(liveView.model().overlayImage().size(), QSize(64, 48));
    // A file that is no picture leaves the overlay as it is.
    writeBytes(album() + "/bad.png", "not a picture");
    actions->contextualMenuAction(
        {{"CellAction", "TransparentMode"}, {"CellTitle", album() + "/bad.png"}});
    EXPECT_EQ(liveView.model().overlayImage().size(), QSize(64, 48));
}
