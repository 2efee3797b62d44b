/*
 * Drives the picture and movie grids with synthetic mouse, key and drag events and checks the
 * selection, menus, sheets and notifications that result. A virtual scheduler makes the click and
 * hover delays exact, since time passes for them when a test advances it. The fixture records
 * posted notifications in order, so tests read posts to learn what was asked of the rest of the
 * program. Menu contents are also checked as plain data, without a grid.
 */
#include "grid_test_support.h"
#include "library/grid/clip_menu_model.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/image_clips_data_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QUrl>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

// Picture i sits in cell (i / 2, i % 2), so album(5) is the title of cell (2, 1).
QString album(int i) {
    return QStringLiteral("/album/%1.png").arg(i);
}

// A grid of filled cells on the offscreen screen, on a virtual clock, its posts recorded.
template <class Grid>
class GridTest : public ::testing::Test {
protected:
    // Eight cells fill rows 0 to 3 exactly. The grid takes its preferred size before any event is
    // sent, and the observers are registered last, so posts starts with what the test causes.
    GridTest() {
        for (int i = 0; i < 8; ++i)
            grid.model().appendCell(album(i), QString(), QString());
        grid.resize(grid.sizeHint());
        grid.show();
        for (const char* name :
             {names::kPreviewClip, names::kContextualMenuAction, names::kDeleteSelectedClips})
            observers.emplace_back(center, QString::fromLatin1(name),
                                   [this](const Notification& n) { posts.push_back(n); });
    }
    // A test that stops early can leave its sheet open; it is closed here while the grid still
    // exists.
    ~GridTest() override {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }

    QPoint at(int row, int column) const { return grid.cellFrame(row, column).center(); }
    // A move event carries no button of its own, just those held down, so buttons is what
    // separates a drag from a hover. Delivery is synchronous and the effects can be checked on
    // return.
    void send(QEvent::Type type, const QPoint& point, Qt::KeyboardModifiers mods = {},
              Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, point, grid.mapToGlobal(point),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QCoreApplication::sendEvent(&grid, &event);
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseButtonPress, at(row, column), mods);
        // On release the left button is no longer held, so the held buttons are empty.
        send(QEvent::MouseButtonRelease, at(row, column), mods, Qt::NoButton);
    }
    // As the toolkit delivers one: press, release, double click, release.
    void doubleClick(int row, int column) {
        click(row, column);
        send(QEvent::MouseButtonDblClick, at(row, column));
        send(QEvent::MouseButtonRelease, at(row, column), {}, Qt::NoButton);
    }
    void hover(const QPoint& point) { send(QEvent::MouseMove, point, {}, Qt::NoButton); }
    // The result tells whether the grid took the key or left it to others.
    bool key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return grid.performKeyEquivalent(&event);
    }
    // Clicks the sheet's button whose role is the given one.
    void answerSheet(QMessageBox::ButtonRole role) {
        // Called without an open sheet this fails the test, but returns to it rather than ending
        // it.
        QMessageBox* sheet = grid.activeSheet();
        ASSERT_NE(sheet, nullptr);
        for (QAbstractButton* button : sheet->buttons())
            if (sheet->buttonRole(button) == role) {
                // The loop ends with the click, because the click can close the sheet whose
                // buttons are being asked about.
                button->click();
                return;
            }
        FAIL() << "no such button";
    }
    // The time a plain click on a multiple selection waits before it takes effect: with a
    // double-click interval of 400 ms, 650 ms.
    std::chrono::milliseconds delayedSelection() const {
        return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval() +
                                         250);
    }
    QStringList postedNames() const {
        QStringList names;
        for (const Notification& n : posts)
            names.append(n.name);
        return names;
    }

    // The scheduler and center come before the grid, which is given their addresses, and the
    // observers come after the center, so they are released before it.
    VirtualScheduler scheduler;
    NotificationCenter center;
    Grid grid{nullptr, &scheduler, &center};
    std::vector<ObserverRegistration> observers;
    std::vector<Notification> posts;
};

using PictureGrid = GridTest<KelvarionSnapshotClipsMatrix>;
using MovieGrid = GridTest<KelvarionMovieClipsMatrix>;

// Writes a menu as a list of strings, with "-" for a separator and " (off)" after a disabled item,
// so one comparison covers order, kind and state.
QStringList keysOf(const QVector<ClipMenuItem>& items) {
    QStringList keys;
    for (const ClipMenuItem& item : items)
        keys.append(item.kind == ClipMenuItem::Kind::Separator
                        ? QStringLiteral("-")
                        : item.titleKey + (item.enabled ? "" : " (off)"));
    return keys;
}

// Returns null for an item that is not in the menu, which a test can use to check its absence.
QAction* actionTitled(QMenu* menu, const QString& key) {
    for (QAction* action : menu->actions())
        if (action->text() == localizedString(key))
            return action;
    return nullptr;
}

} // namespace

TEST_F(PictureGrid, AClickSelectsAtOnceButOnAMultipleSelectionOnlyAfterTheDoubleClickTime) {
    click(1, 0);
    EXPECT_EQ(grid.model().selectedCells(), (QList<GridCell>{{1, 0}}));
    click(2, 1, Qt::ControlModifier);
    click(3, 0, Qt::ControlModifier);
    EXPECT_EQ(grid.model().selectedCells(), (QList<GridCell>{{1, 0}, {2, 1}, {3, 0}}));
    EXPECT_EQ(grid.selectedImageCount(), 3);

    // This click could be the first half of a double click, which needs the whole selection, so
    // the three cells stay selected for now.
    click(2, 1);
    scheduler.advance(delayedSelection() - 1ms);
    EXPECT_EQ(grid.model().selectedCount(), 3);
    scheduler.advance(1ms);
    EXPECT_EQ(grid.model().selectedCells(), (QList<GridCell>{{2, 1}}));

    // A click beside the cells deselects.
    send(QEvent::MouseButtonPress, QPoint(grid.width() - 1, grid.height() - 1));
    // The press is enough; no release or delay is needed to deselect.
    EXPECT_EQ(grid.model().selectedCount(), 0);
    EXPECT_EQ(grid.selectedImageCount(), 0);
}

TEST_F(PictureGrid, ADoubleClickOpensAMultipleSelectionAndKeepsIt) {
    QSignalSpy opened(&grid, &ClipsMatrix::doubleAction);
    for (int i = 0; i < 3; ++i)
        click(i, 0, Qt::ControlModifier);
    // Its first click starts the delayed selection of (1, 0) alone, which the double click has to
    // call off.
    doubleClick(1, 0);
    EXPECT_EQ(opened.count(), 1);
    // Twice the delay passes, so a selection still pending would have shown by now.
    scheduler.advance(delayedSelection() * 2);
    EXPECT_EQ(grid.model().selectedCount(), 3);
    // With nothing or one cell selected, the double-clicked cell is the one opened.
    grid.model().deselectAll();
    doubleClick(3, 1);
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(grid.model().selectedCells(), (QList<GridCell>{{3, 1}}));
    // Empty cells open nothing.
    grid.model().emptyCell(0, 1);
    doubleClick(0, 1);
    EXPECT_EQ(opened.count(), 2);
}

TEST_F(PictureGrid, TheDeleteKeyAsksOnceAndIsIgnoredWhileItsSheetIsOpen) {
    EXPECT_FALSE(key(Qt::Key_A));
    // Nothing is selected here, yet the sheet opens, with the singular text.
    EXPECT_TRUE(key(Qt::Key_Backspace));
    ASSERT_NE(grid.activeSheet(), nullptr);
    EXPECT_EQ(grid.activeSheet()->informativeText(), localizedString("Delete Clip"));
    QMessageBox* first = grid.activeSheet();
    // A refused key returns false, and the sheet stays the very same object rather than being
    // replaced.
    EXPECT_FALSE(key(Qt::Key_Delete));
    EXPECT_FALSE(key(Qt::Key_Backspace));
    EXPECT_EQ(grid.activeSheet(), first);
    answerSheet(QMessageBox::RejectRole);
    // Cancelling ends the operation at once, so the key works again below.
    EXPECT_FALSE(grid.deleteOperationInProgress());
    EXPECT_TRUE(posts.empty());

    click(0, 0);
    click(0, 1, Qt::ControlModifier);
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(grid.activeSheet()->informativeText(), localizedString("Delete Clips"));
    answerSheet(QMessageBox::AcceptRole);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, names::kDeleteSelectedClips);
    // The object says which grid the deletion is for.
    EXPECT_EQ(posts[0].object.toString(), "imageClips");
    // Until the controller has refilled the grid.
    EXPECT_TRUE(grid.deleteOperationInProgress());
    EXPECT_FALSE(key(Qt::Key_Delete));
}

TEST_F(PictureGrid, APointerRestingOnACellAsksForItsPreviewAndLeavingEndsIt) {
    hover(at(0, 1));
    // The delay is 100 ms: nothing at 99, the preview one millisecond later.
    scheduler.advance(99ms);
    EXPECT_TRUE(posts.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, names::kPreviewClip);
    EXPECT_EQ(posts[0].object.toString(), album(1));
    EXPECT_EQ(grid.contextMenuCellTitle(), album(1));
    // Into the spacing between the cells: the preview ends at once.
    hover(at(0, 1) + QPoint(0, ClipsMatrix::kCellHeight / 2 + 2));
    // Half a cell's height from the centre is its lower edge, and two points more lie in the gap.
    // The clock has not moved, so the end is posted without delay.
    ASSERT_EQ(posts.size(), 2u);
    // A post without an object means the preview ends; one with a title asks for it.
    EXPECT_FALSE(posts[1].object.isValid());
    // Passing over a cell in less than 0.1 s asks nothing.
    hover(at(1, 0));
    scheduler.advance(50ms);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&grid, &leave);
    scheduler.advance(1s);
    // The posts so far are one preview and two ends. Cell (1, 0) was left after 50 ms and its
    // title was not posted.
    EXPECT_EQ(postedNames(), QStringList(3, names::kPreviewClip));
    EXPECT_FALSE(posts[2].object.isValid());
    // Empty cells are not followed; a tab change drops the pending preview without a post.
    grid.model().emptyCell(2, 0);
    hover(at(2, 0));
    scheduler.advance(1s);
    hover(at(2, 1));
    // The pointer has just reached (2, 1), so its preview is still waiting when the tracking is
    // removed.
    grid.removeThumbnailTrackingRects();
    scheduler.advance(1s);
    EXPECT_EQ(posts.size(), 3u);
}

TEST(ClipMenuModel, TheMenusOfEachState) {
    // As the menus below show, the values are the selected count, whether replace mode is on,
    // whether a camera is connected, whether magnification is available, and the albums.
    PictureMenuState multiple{2, false, true, true, {"Trip"}};
    PictureMenuState alone{1, false, false, true, {}};
    PictureMenuState camera{1, false, true, false, {}};
    PictureMenuState replacing{1, true, true, true, {}};
    struct Case {
        PictureMenuState state;
        QStringList keys;
    };
    // With two pictures selected, the single-picture items are off even though magnification is
    // available, and the camera items are missing even though one is connected. Replace mode swaps
    // the separator and the delete item for its cancel item.
    const Case cases[] = {
        {multiple,
         {"MoveTo", "Open", "Print (off)", "Share Cells", "Save As (off)",
          "Set Magnification Level (off)", "-", "Delete Cells"}},
        {alone,
         {"MoveTo", "Open", "Print", "Share Cells", "Save As", "Set Magnification Level", "-",
          "Delete Cells"}},
        {camera,
         {"MoveTo", "Open", "Print", "Share Cells", "Save As", "Set Magnification Level (off)",
          "Transparent Mode", "Replace Picture Mode", "-", "Delete Cells"}},
        {replacing,
         {"MoveTo", "Open", "Print", "Share Cells", "Save As", "Set Magnification Level",
          "Cancel Replace Picture Mode"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(clipmenu::pictureContextMenu(c.state)), c.keys);
    EXPECT_EQ(clipmenu::pictureContextMenu(multiple)[0].albums, QStringList{"Trip"});
    EXPECT_EQ(keysOf(clipmenu::movieContextMenu(3)), (QStringList{"Open", "-", "Delete Cells"}));
    // Preview is offered for a single movie and left out for three.
    EXPECT_EQ(keysOf(clipmenu::movieContextMenu(1)),
              (QStringList{"Open", "-", "Preview", "-", "Delete Cells"}));
}

TEST_F(PictureGrid, MenuItemsPostTheDictionaryForTheCellClicked) {
    grid.setAlbumNames({"Tom & Jerry", "Trip"});
    grid.model().emptyCell(3, 1);
    EXPECT_EQ(grid.contextMenuAt(at(3, 1)), nullptr);                               // an empty cell
    EXPECT_EQ(grid.contextMenuAt(QPoint(ClipsMatrix::kCellWidth + 1, 5)), nullptr); // spacing

    click(0, 0);
    QMenu* menu = grid.contextMenuAt(at(1, 1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), localizedString("Picture Contextual Menu"));
    // With one cell selected the clicked cell becomes the selection.
    EXPECT_EQ(grid.model().selectedCells(), (QList<GridCell>{{1, 1}}));
    // Cell (1, 1) holds picture 3, whose title the posts below carry.
    actionTitled(menu, "Open")->trigger();
    QMenu* albums = actionTitled(menu, "MoveTo")->menu();
    ASSERT_NE(albums, nullptr);
    ASSERT_EQ(albums->actions().size(), 2);
    // Qt takes a single & in an action's text as a shortcut mark, so it is doubled for display;
    // the post further down still carries the plain folder name.
    EXPECT_EQ(albums->actions()[0]->text(), "Tom && Jerry"); // shown as the folder is named
    // The albums are triggered in reverse, so posts[1] is for Trip and posts[2] for Tom & Jerry.
    albums->actions()[1]->trigger();
    albums->actions()[0]->trigger();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].object.toMap(),
              (QVariantMap{{"CellAction", "OpenImage"}, {"CellTitle", album(3)}}));
    EXPECT_EQ(posts[1].object.toMap(),
              (QVariantMap{
                  {"CellAction", "MoveImage"}, {"MoveToAlbum", "Trip"}, {"CellTitle", album(3)}}));
    EXPECT_EQ(posts[2].object.toMap().value("MoveToAlbum"), "Tom & Jerry");
}

// The user confirms the replacement of one picture while a hover preview of another comes in:
// the confirmation names, and the post carries, the picture whose menu was opened.
TEST_F(PictureGrid, ReplacePictureModeActsOnTheCellClickedWhateverIsPreviewedMeanwhile) {
    // The replace item needs a connected camera, which the grid asks about through this callback.
    grid.setCameraConnected([] { return true; });
    click(0, 0);
    QMenu* menu = grid.contextMenuAt(at(0, 0));
    ASSERT_NE(menu, nullptr);
    QAction* replace = actionTitled(menu, "Replace Picture Mode");
    ASSERT_NE(replace, nullptr);
    hover(at(2, 1));
    scheduler.advance(100ms);
    // The hover has changed the grid's current title to picture 5 while the menu for picture 0 is
    // open, so the menu's action has to keep its own title.
    EXPECT_EQ(grid.contextMenuCellTitle(), album(5));
    replace->trigger();
    ASSERT_NE(grid.activeSheet(), nullptr);
    EXPECT_EQ(grid.activeSheet()->informativeText(),
              localizedFormat(QStringLiteral("Replace picture mode description"), album(0)));
    hover(at(3, 0));
    scheduler.advance(100ms); // another preview while the sheet is open
    answerSheet(QMessageBox::AcceptRole);
    ASSERT_FALSE(posts.empty());
    // The hovers posted previews as well, so the last post is the one examined.
    EXPECT_EQ(posts.back().object.toMap(),
              (QVariantMap{{"CellAction", "ReplacePictureMode"}, {"CellTitle", album(0)}}));
    // The mode starts with the confirmation, not with the menu item.
    EXPECT_TRUE(grid.replacePictureModeActive());

    // The mode's menu ends with its cancel item, which ends it.
    menu = grid.contextMenuAt(at(0, 0));
    // Deleting is not offered while the mode is on.
    EXPECT_EQ(actionTitled(menu, "Delete Cells"), nullptr);
    actionTitled(menu, "Cancel Replace Picture Mode")->trigger();
    EXPECT_EQ(posts.back().object.toMap(),
              (QVariantMap{{"CellAction", "CancelReplacePictureMode"}, {"CellTitle", album(0)}}));
    EXPECT_FALSE(grid.replacePictureModeActive());
}

TEST_F(PictureGrid, TheMagnificationItemFollowsTheRecordsProductId) {
    QTemporaryDir dir;
    ImageClipsDataManager library(dir.path());
    // The product id is the fifth of the record's seven values; the rest are fillers here.
    const auto record = [](const QString& path, int productId) {
        return QVariantList{path, "", 1.0f, 1.0f, productId, "", ""};
    };
    ASSERT_TRUE(library.addNewImageData(record(album(1), 0)));
    ASSERT_TRUE(library.addNewImageData(record(album(2), 0x9D7)));
    ASSERT_TRUE(library.addNewImageData(record(album(3), 0x9A9)));
    ASSERT_TRUE(library.addNewImageData(record(album(4), 0x9E0)));
    EXPECT_TRUE(grid.variableMagnificationLevelAvailableForImage(album(1))); // no library yet
    grid.setImageClipsDataManager(&library);
    // Picture 0 has no record and remains available, while picture 1 has a record with product id
    // 0 and does not. The answer for picture 1 was true just above, before the library was set.
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}};
    for (const auto& [picture, available] : cases)
        EXPECT_EQ(grid.variableMagnificationLevelAvailableForImage(album(picture)), available)
            << picture;
    click(0, 1);
    EXPECT_FALSE(
        actionTitled(grid.contextMenuAt(at(0, 1)), "Set Magnification Level")->isEnabled());
    library.flush();
}

TEST_F(PictureGrid, DraggingOutGivesTheFilesUrlsAndATrashDropDeletes) {
    QStringList dragged;
    // The starter captures this by reference, so changing it later changes how the next drag ends.
    Qt::DropAction answer = Qt::CopyAction;
    // Replaces the real drag and reports its result. The starter owns the data it receives and has
    // to delete it.
    grid.setDragStarter([&](QMimeData* data, const QPixmap& pixmap, QWidget*) {
        EXPECT_TRUE(data->hasFormat("text/uri-list"));
        EXPECT_FALSE(pixmap.isNull());
        for (const QUrl& url : data->urls())
            dragged.append(url.toLocalFile());
        delete data;
        return answer;
    });
    const auto drag = [&](int row, int column) {
        const QPoint from = at(row, column);
        send(QEvent::MouseButtonPress, from);
        // The move must exceed Qt's drag distance to count as a drag; the left button is still
        // held, as no release is sent.
        send(QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 2, 0));
    };
    // One other cell selected: the cell under the pointer is dragged.
    click(0, 0);
    drag(2, 1);
    EXPECT_EQ(dragged, QStringList{album(5)});
    // Several selected: all of them, wherever the drag starts.
    dragged.clear();
    click(0, 0);
    click(3, 1, Qt::ControlModifier);
    drag(1, 0);
    // The drag began on (1, 0), which is not selected, and that cell is not among the files.
    EXPECT_EQ(dragged, (QStringList{album(0), album(7)}));
    // A copy leaves the pictures where they are, so no deletion is posted.
    EXPECT_TRUE(posts.empty());
    // Dropped on the Trash (moved away): deleted without asking.
    answer = Qt::MoveAction;
    drag(0, 0);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, names::kDeleteSelectedClips);
    EXPECT_EQ(posts[0].object.toString(), "imageClips");
    EXPECT_EQ(grid.activeSheet(), nullptr);
}

TEST_F(MovieGrid, NoMenuWhileThePreviewIsOpenAndDeletionsNameTheMovieGrid) {
    click(0, 0);
    QMenu* menu = grid.contextMenuAt(at(0, 1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), localizedString("Movie Contextual Menu"));
    actionTitled(menu, "Preview")->trigger();
    EXPECT_EQ(posts.back().object.toMap(),
              (QVariantMap{{"CellAction", "PreviewMovie"}, {"CellTitle", album(1)}}));
    // While a preview is open, a filled cell gives null just as an empty one would.
    grid.setPreviewOpened(true);
    EXPECT_EQ(grid.contextMenuAt(at(0, 1)), nullptr);
    grid.setPreviewOpened(false);
    // From the menu a deletion is confirmed in a sheet before anything is posted.
    actionTitled(grid.contextMenuAt(at(0, 1)), "Delete Cells")->trigger();
    answerSheet(QMessageBox::AcceptRole);
    EXPECT_EQ(posts.back().name, names::kDeleteSelectedClips);
    // Both grids post under the same name, so this string is what tells the movie grid's deletion
    // from the picture grid's.
    EXPECT_EQ(posts.back().object.toString(), "movieClips");
}
