/*
 * Checks the album name functions on their own, then drives the popup, the picture grid and the
 * folders on disk as one wired unit. The fixture builds a pictures root in a temporary directory
 * and joins the album and grid controllers through one shared state, popup and grid, with settings
 * kept in one store. A choice in the popup can thus be followed into the state, the settings, the
 * cells and the files. Reloads finish after the call that starts them, so a signal spy is set up
 * first and the event loop runs until it has counted.
 */
#include "grid_test_support.h"
#include "library/grid/album_name_controller.h"
#include "library/grid/album_names.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/picture_albums.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kelvarion;
using namespace kelvarion::test;
using albumnames::NameProblem;

TEST(AlbumNames, OnlyFoldersOtherThanTnAndDefaultInTheUsersOrder) {
    QTemporaryDir dir;
    // The folders tn, Default and .hidden really exist, so their absence from the result comes
    // from the listing's own filter.
    for (const char* folder : {"beta", "Alpha", "gamma", "tn", "Default", ".hidden"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    writeBytes(dir.filePath("notes.txt"), "a file is no album");
    EXPECT_EQ(albumnames::listAlbumNames(dir.path()), (QStringList{"Alpha", "beta", "gamma"}));
    // A root that does not exist gives an empty list, the same as a root without albums.
    EXPECT_EQ(albumnames::listAlbumNames(dir.filePath("missing")), QStringList());
}

TEST(AlbumNames, ANewAlbumIsOneVisibleFolderDirectlyInTheRoot) {
    // These are the popup's rows as they stand, so the row that opens the name sheet also counts
    // as a taken name.
    const QStringList titles{"Default", "Trip", "", "New Album…"};
    // The order of the checks shows where two could apply: "" and "Default" are both in titles yet
    // give Empty and Reserved, not Taken, and "../x" starts with a dot yet gives Separator, not
    // Hidden.
    const std::pair<QString, NameProblem> cases[] = {
        {"", NameProblem::Empty},
        {".", NameProblem::Reserved},
        {"..", NameProblem::Reserved},
        {"tn", NameProblem::Reserved},
        {"Default", NameProblem::Reserved},
        {"../x", NameProblem::Separator},
        {"a/b", NameProblem::Separator},
        {"/etc", NameProblem::Separator},
        {QString("x") + QChar(u'\0') + "y", NameProblem::Separator},
        {".config", NameProblem::Hidden},
        {"Trip", NameProblem::Taken},
        {"New Album…", NameProblem::Taken},
        {"trip", NameProblem::None}, // the comparison is exact
        {"Beach 2024", NameProblem::None},
    };
    for (const auto& [name, problem] : cases) {
        EXPECT_EQ(albumnames::albumNameProblem(name, titles), problem) << qPrintable(name);
        // The message key is empty exactly when the name is usable, so a refused name has a text
        // to show.
        EXPECT_EQ(albumnames::problemMessageKey(problem).isEmpty(), problem == NameProblem::None);
    }
}

namespace {

class AlbumsTest : public ::testing::Test {
protected:
    // The state must name the current album and its tn folder before a reload, and both
    // controllers need the same popup and grid, or a switch would reach one and not the other.
    AlbumsTest() {
        state.picturesRootFolder.set(root());
        state.currentAlbumFolder.set(root() + "/Default");
        state.albumThumbnailFolder.set(root() + "/Default/tn");
        state.currentAlbumName.set("Default");
        QDir().mkpath(root() + "/Default/tn");
        // There is a picture grid but no movie grid here, so the second pointer is null.
        grids.setGrids(&grid, nullptr);
        grids.setAlbumPopup(&popup);
        albums.setPopup(&popup);
        albums.setPictureGrid(&grid);
        albums.setGridController(&grids);
    }
    // Stopping in the destructor's body happens while the grid, popup and state still exist;
    // members are destroyed after it.
    ~AlbumsTest() override { grids.stop(); }

    QString root() const { return dir.filePath("OrvaKest"); }
    QString setting(const char* key) const { return store.stringForKey(QString::fromLatin1(key)); }
    // Turns the next free cell into a count of filled ones: with (1, 1) free next, 1 * 2 + 1 = 3
    // titles are read, the last from (1, 0).
    QStringList titles() const {
        QStringList out;
        for (int i = 0;
             i < grid.model().nextAvailableRow() * 2 + grid.model().nextAvailableColumn(); ++i)
            out.append(QFileInfo(grid.model().getFilenameAtRow(i / 2, i % 2)).fileName());
        return out;
    }
    // Refills the grid from the folders set in the state, so a test sets those first. A failed
    // ASSERT in here leaves this helper but not the calling test.
    void reloadAlbum() {
        QSignalSpy reloaded(&grids, &ThumbnailGridController::reloadFinished);
        grid.model().selectAll();
        grids.clearThumbnailList("imageClips");
        ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 1; }));
    }
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is emitted
    // by hand.
    void choose(int index) {
        popup.setCurrentIndex(index);
        emit popup.activated(index);
    }

    // Declaration order matters: the store takes its path from dir, the grid takes the scheduler's
    // address, and the controllers take the state and store, so each comes after what it uses.
    QTemporaryDir dir;
    ProcessState state;
    SettingsStore store{dir.filePath("settings.plist")};
    VirtualScheduler scheduler;
    KelvarionSnapshotClipsMatrix grid{nullptr, &scheduler};
    QComboBox popup;
    ThumbnailGridController grids{state};
    PictureAlbums albums{store, state};
};

} // namespace

TEST_F(AlbumsTest, ThePopupListsTheAlbumsAndChoosingOneMovesTheSnapshotsThere) {
    for (const char* album : {"Trip", "Beach"})
        AlbumFixture::fill(root() + "/" + album, 0);
    AlbumFixture::fill(root() + "/Trip", 3);
    state.currentAlbumName.set("Trip");
    state.currentAlbumFolder.set(root() + "/Trip");
    albums.loadAlbumNames();
    EXPECT_EQ(albums.popupTitles(),
              (QStringList{"Default", "Beach", "Trip", "", localizedString("New Album…")}));
    // Default is row 0 and Beach row 1, so row 2 is Trip, the album named in the state.
    EXPECT_EQ(popup.currentIndex(), 2);
    // The grid is given the user's albums without Default, the separator or the last row.
    EXPECT_EQ(grid.albumNames(), (QStringList{"Beach", "Trip"}));

    QSignalSpy reloaded(&grids, &ThumbnailGridController::reloadFinished);
    // The popup already stands at row 2, so the switch has to come from activated, not from a
    // changed index.
    choose(2);
    EXPECT_FALSE(popup.isEnabled()); // until its pictures are in
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 1; }));
    EXPECT_TRUE(popup.isEnabled());
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(state.currentAlbumFolder.get(), root() + "/Trip");
    EXPECT_EQ(state.albumThumbnailFolder.get(), root() + "/Trip/tn");
    EXPECT_EQ(setting("ImageUploadDirectory"), root() + "/Trip");
    EXPECT_EQ(setting("PicturesAlbumName"), "Trip");

    choose(0);
    // The same spy goes on counting, so the second reload brings it to 2.
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 2; }));
    EXPECT_EQ(state.currentAlbumFolder.get(), root() + "/Default");
    EXPECT_EQ(setting("PicturesAlbumName"), "Default");
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(AlbumsTest, ANewAlbumNeedsAUsableNameAndBecomesTheCurrentOne) {
    albums.loadAlbumNames();
    QStringList messages;
    int shown = 0;
    // The runner stands in for the sheet the user would see and plays the user's part before
    // choose returns.
    albums.setNameSheetRunner([&](AlbumNameController& sheet) {
        ++shown;
        EXPECT_EQ(sheet.nameField()->text(), localizedString("Untitled"));
        for (const QString& name : {QString("../outside"), QString("tn"), QString("Default"),
                                    QString(""), QString("a/b")}) {
            sheet.nameField()->setText(name);
            sheet.closeAlbumName(AlbumNameController::kCreateTag);
            // A refused name leaves the sheet usable: no album name is set, a message is, and the
            // next name can be tried.
            EXPECT_FALSE(sheet.createdNameAlbumName()) << qPrintable(name);
            messages.append(sheet.message());
        }
        sheet.nameField()->setText("Trip");
        sheet.closeAlbumName(AlbumNameController::kCreateTag);
    });
    // New Album… is the last row; with Default alone it is row 2, after the empty separator title.
    choose(popup.count() - 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages.size(), 5);
    EXPECT_FALSE(messages.contains(QString()));
    // Had the bad names been used as paths, "../outside" would lie beside the root and "a/b" would
    // have made a folder a inside it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside")));
    EXPECT_FALSE(QFileInfo::exists(root() + "/a"));
    EXPECT_TRUE(QFileInfo(root() + "/Trip/tn").isDir());
    EXPECT_EQ(albums.popupTitles(),
              (QStringList{"Default", "Trip", "", localizedString("New Album…")}));
    EXPECT_EQ(popup.currentText(), "Trip");
    EXPECT_EQ(state.currentAlbumFolder.get(), root() + "/Trip");
    EXPECT_EQ(state.albumThumbnailFolder.get(), root() + "/Trip/tn");
    EXPECT_EQ(setting("ImageUploadDirectory"), root() + "/Trip");
    EXPECT_EQ(setting("PicturesAlbumName"), "Trip");
    EXPECT_EQ(grid.albumNames(), QStringList{"Trip"});

    // The name of an existing album, then a cancel: the popup shows the album still current.
    albums.setNameSheetRunner([&](AlbumNameController& sheet) {
        sheet.nameField()->setText("Trip");
        sheet.closeAlbumName(AlbumNameController::kCreateTag);
        EXPECT_EQ(sheet.message(), localizedString("Album Name Taken"));
        sheet.closeAlbumName(AlbumNameController::kCancelTag);
    });
    // The choice itself moves the popup to row 3, so after the cancel it has to be set back to
    // Trip.
    choose(popup.count() - 1);
    EXPECT_EQ(popup.currentText(), "Trip");
    EXPECT_EQ(popup.count(), 4);
}

TEST_F(AlbumsTest, MovedPicturesLeaveTheirCellsFromEveryAlbum) {
    for (const char* from : {"Default", "Trip"}) {
        SCOPED_TRACE(from);
        const QString source = root() + "/" + from;
        AlbumFixture::fill(source, 5);
        AlbumFixture::fill(root() + "/Beach", 0);
        state.currentAlbumFolder.set(source);
        state.albumThumbnailFolder.set(source + "/tn");
        reloadAlbum();
        // A move reports its refilled grid through the same signal as a deletion.
        QSignalSpy refreshed(&grids, &ThumbnailGridController::deleteFinished);
        // Cells (0, 1) and (1, 1) hold pictures 1 and 3, as the index is row * 2 + column.
        grid.model().selectCell(0, 1);
        grid.model().toggleCell(1, 1);
        albums.movePicturesToFolder("Beach");
        ASSERT_TRUE(spinUntil([&] { return refreshed.count() == 1; }));
        const QString one = AlbumFixture::nameOf(1);
        const QString three = AlbumFixture::nameOf(3);
        // The remaining pictures close up in their old order, with no gaps where 1 and 3 were.
        EXPECT_EQ(titles(),
                  (QStringList{AlbumFixture::nameOf(0) + ".png", AlbumFixture::nameOf(2) + ".png",
                               AlbumFixture::nameOf(4) + ".png"}));
        for (const QString& name : {one, three}) {
            EXPECT_TRUE(QFileInfo::exists(root() + "/Beach/" + name + ".png"));
            EXPECT_TRUE(QFileInfo::exists(root() + "/Beach/tn/" + name + ".jpg"));
            EXPECT_FALSE(QFileInfo::exists(source + "/" + name + ".png"));
            EXPECT_FALSE(QFileInfo::exists(source + "/tn/" + name + ".jpg"));
        }
        // The next pass moves files of the same names, and names already present in Beach would
        // keep them from moving.
        QDir(root() + "/Beach").removeRecursively();
    }
}

TEST_F(AlbumsTest, PicturesThatCannotMoveStayInTheGrid) {
    AlbumFixture::fill(root() + "/Default", 3);
    AlbumFixture::fill(root() + "/Beach", 3); // the same names: nothing is overwritten
    writeBytes(root() + "/Beach/" + AlbumFixture::nameOf(0) + ".png", "kept");
    reloadAlbum();
    grid.model().selectAll();
    albums.movePicturesToFolder("Beach");
    // No signal is awaited because nothing should happen; the wait gives an unwanted refresh time
    // to show.
    runEventsFor(200);
    EXPECT_EQ(titles().size(), 3);
    // The selection survives a move that could not be done.
    EXPECT_EQ(grid.model().selectedCount(), 3);
    QFile kept(root() + "/Beach/" + AlbumFixture::nameOf(0) + ".png");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST_F(AlbumsTest, LoosePicturesOfTheRootMoveIntoDefault) {
    // The fixture made this folder, and removing it shows that thumbnails arrive even when Default
    // has no tn yet.
    QDir(root() + "/Default").rmdir("tn");
    // The extensions differ in case, and the text file shows that other files stay in the root.
    for (const char* name : {"a.JPG", "b.png", "c.Jpeg", "notes.txt"})
        writeBytes(root() + "/" + name, name);
    QDir().mkpath(root() + "/tn");
    writeBytes(root() + "/tn/b.jpg", "thumbnail");
    albums.movePicturesToDefaultFolderWithMessage(false);
    for (const char* name : {"a.JPG", "b.png", "c.Jpeg", "tn/b.jpg"})
        EXPECT_TRUE(QFileInfo::exists(root() + "/Default/" + name)) << name;
    EXPECT_TRUE(QFileInfo::exists(root() + "/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/a.JPG"));
    // That the move was done is recorded both in the running state and in the settings store.
    EXPECT_TRUE(state.filesMovedToDefaultSetting);
    EXPECT_TRUE(store.boolForKey("FilesMovedToDefault"));
}
