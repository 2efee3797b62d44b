/*
 * Keeps the album popup, the current album and the picture files in step. Choosing or making an
 * album writes its folder and name to the process state and the settings first, then has the grid
 * controller clear the grid, because the reload that follows reads the folder from that state.
 * Moving pictures renames files on disk, empties their cells and lets the grid controller refill
 * the grid from the first gap. Popup indexes carry meaning throughout: with n user albums, 0 is
 * the default, 1 to n are the albums, n + 1 is the separator and n + 2 the command.
 */
#include "library/grid/picture_albums.h"

#include "library/grid/album_name_controller.h"
#include "library/grid/album_names.h"
#include "library/grid/clip_file_moves.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace kelvarion {

namespace {
using albumnames::kDefaultAlbum;
using albumnames::kThumbnailFolder;

// The popup's first item and its last two, the separator and the new-album command.
constexpr int kFixedTrailingItems = 2;

// Copes with a folder that already ends in a slash: "/p/" and "/p" joined with "A" both give
// "/p/A".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString latin(const char* text) {
    return QString::fromLatin1(text);
}
} // namespace

// guard_ points at this object itself; loadAlbumNames hands it to the main-thread call as the
// object the call belongs to.
PictureAlbums::PictureAlbums(SettingsStore& store, ProcessState& state, QObject* parent)
    : QObject(parent)
    , store_(store)
    , state_(state)
    , guard_(this) {
}

// Null detaches the popup; the other methods check for that and skip their popup work. The default
// item carries data 0, which is how selectPictureAlbum recognises it whatever its title.
void PictureAlbums::setPopup(QComboBox* popup) {
    popup_ = popup;
    if (!popup)
        return;
    popup->clear();
    popup->addItem(latin(kDefaultAlbum), 0);
    popup->insertSeparator(popup->count());
    popup->addItem(localizedString(QStringLiteral("New Album…")));
    // The activated signal comes from the user's choice only, so the setCurrentIndex calls
    // elsewhere here do not start another album change.
    connect(popup, &QComboBox::activated, this, &PictureAlbums::popupActivated);
}

// One title for each item, in popup order, so the separator's empty text and the new-album command
// are in the list too.
QStringList PictureAlbums::popupTitles() const {
    QStringList titles;
    if (popup_)
        for (int i = 0; i < popup_->count(); ++i)
            titles.append(popup_->itemText(i));
    return titles;
}

// The root is read on each call, so a changed pictures root takes effect without telling this
// object.
QString PictureAlbums::albumFolder(const QString& name) const {
    return joined(state_.picturesRootFolder.get(), name);
}

void PictureAlbums::popupActivated(int index) {
    if (!popup_)
        return;
    // The command is the last item. With two user albums the count is 5: index 4 makes an album, 3
    // is the separator and does nothing, 0 to 2 choose an album.
    if (index == popup_->count() - 1) {
        addNewPictureAlbum();
        return;
    }
    if (index >= 0 && index < popup_->count() - kFixedTrailingItems)
        selectPictureAlbum(index);
}

// ---- The album list

void PictureAlbums::loadAlbumNames() {
    const QStringList names = albumnames::listAlbumNames(state_.picturesRootFolder.get());
    // On the main thread the names are applied at once, so the popup and the grid have them when
    // this returns; from another thread they arrive later.
    if (mainthread::isMainThread()) {
        loadAlbumnNamesOnMainThread(names);
        return;
    }
    // Whoever lists here off the main thread is joined before this object goes.
    mainthread::runOnMain(guard_, [this, names] { loadAlbumnNamesOnMainThread(names); });
}

// Names are inserted from index 1, in front of the separator, with data 1 and up to tell them from
// the default's 0. Items already there are not removed, so before listing again the old albums
// must leave through removeUserAlbumItems.
void PictureAlbums::loadAlbumnNamesOnMainThread(const QStringList& names) {
    if (popup_) {
        for (int i = 0; i < names.size(); ++i)
            popup_->insertItem(i + 1, names[i], i + 1);
        selectCurrentAlbumItem();
    }
    if (grid_)
        grid_->setAlbumNames(names);
}

// Moves the popup to the album the state names, without loading anything. An album that is not in
// the popup leaves the selection as it is, which addNewPictureAlbum has to allow for.
void PictureAlbums::selectCurrentAlbumItem() {
    if (!popup_)
        return;
    const QString name = state_.currentAlbumName.get();
    // No name, "All", the default's name, or a current folder that is the pictures root itself all
    // show as item 0.
    if (name.isEmpty() || name == u"All" || name == QLatin1String(kDefaultAlbum) ||
        state_.currentAlbumFolder.get() == state_.picturesRootFolder.get()) {
        popup_->setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < popup_->count() - kFixedTrailingItems; ++i)
        if (popup_->itemText(i) == name) {
            popup_->setCurrentIndex(i);
            return;
        }
}

void PictureAlbums::removeUserAlbumItems() {
    if (!popup_)
        return;
    // Runs from the last album down, because each removal shifts the items behind it. With two
    // albums the count is 5, so items 2 and 1 go.
    for (int i = popup_->count() - 3; i >= 1; --i)
        popup_->removeItem(i);
}

void PictureAlbums::selectFirstItem() {
    if (popup_)
        popup_->setCurrentIndex(0);
}

// ---- Choosing and making albums

void PictureAlbums::selectPictureAlbum(int index) {
    if (!popup_ || index < 0 || index >= popup_->count() - kFixedTrailingItems)
        return;
    popup_->setEnabled(false); // the reload enables it again
    const QString title = popup_->itemText(index);
    // The default's folder name is fixed and not taken from the item's title.
    const bool isDefault = popup_->itemData(index).toInt() == 0;
    const QString folder = albumFolder(isDefault ? latin(kDefaultAlbum) : title);
    const QString thumbnails = joined(folder, latin(kThumbnailFolder));
    // The state must hold the new folders before clearThumbnailList below, whose reload reads them
    // when it starts.
    state_.currentAlbumFolder.set(folder);
    state_.albumThumbnailFolder.set(thumbnails);
    store_.setString(latin(names::pref::kImageUploadDirectory), folder);
    state_.currentAlbumName.set(title);
    store_.setString(latin(names::pref::kPicturesAlbumName), title);
    // An album made in a file manager has no thumbnail folder yet; snapshots need one.
    if (!clipfiles::ensureFolder(thumbnails))
        systemLogFormat("Failed to create the pictures thumbnail folder: %@", thumbnails);
    if (grids_)
        grids_->showThumbnailMessageWindow();
    if (grid_) {
        // clearThumbnailList empties only the selected cells, so everything is selected first;
        // otherwise pictures of the previous album would stay in the grid.
        grid_->model().selectCell(0, 0);
        grid_->model().selectAll();
    }
    if (grids_)
        grids_->clearThumbnailList(latin(names::kImageClips));
}

void PictureAlbums::addNewPictureAlbum() {
    // Acts only while the command is the popup's current item.
    if (!popup_ || popup_->currentIndex() != popup_->count() - 1)
        return;
    AlbumNameController sheet(popupTitles(), store_, sheetWindow_, state_);
    if (nameSheetRunner_) {
        nameSheetRunner_(sheet);
    } else {
        // The earlier modal state is put back afterwards, not simply switched off, so a modal
        // session that was already on stays on.
        const bool wasModal = scheduler_ && scheduler_->modalSessionActive();
        if (scheduler_)
            scheduler_->setModalSessionActive(true);
        sheet.exec();
        if (scheduler_)
            scheduler_->setModalSessionActive(wasModal);
    }
    // Events ran while the sheet was up, so the popup may have been destroyed meanwhile.
    if (!popup_)
        return;
    if (!sheet.createdNameAlbumName()) {
        // The popup shows the album that is still current, not the command.
        selectCurrentAlbumItem();
        // The current album was not found in the popup, so the command is still selected; the
        // default stands in for it.
        if (popup_->currentIndex() == popup_->count() - 1)
            popup_->setCurrentIndex(0);
        return;
    }
    const QString name = sheet.newAlbumName();
    // This is the separator's index, so the new album goes in just before it: with two albums the
    // count is 5, the album takes index 3 and the separator moves to 4. The index also serves as
    // non-zero item data.
    const int index = popup_->count() - kFixedTrailingItems;
    popup_->insertItem(index, name, index);
    popup_->setCurrentIndex(index);
    if (grid_)
        grid_->clearAllThumbnails();
    const QString folder = albumFolder(name);
    state_.currentAlbumFolder.set(folder);
    state_.albumThumbnailFolder.set(joined(folder, latin(kThumbnailFolder)));
    store_.setString(latin(names::pref::kImageUploadDirectory), folder);
    state_.currentAlbumName.set(name);
    store_.setString(latin(names::pref::kPicturesAlbumName), name);
    if (grids_)
        grids_->clearThumbnailList(latin(names::kImageClips));
    // The list in the grid is replaced as a whole from disk, so it includes the new album.
    if (grid_)
        grid_->setAlbumNames(albumnames::listAlbumNames(state_.picturesRootFolder.get()));
}

// ---- Moving pictures

void PictureAlbums::movePicturesToFolder(const QString& album) {
    if (!grid_ || album.isEmpty())
        return;
    ClipGridModel& model = grid_->model();
    // The loop empties cells as it goes, so it works from its own copy of the selection.
    const QList<GridCell> cells = model.selectedCells();
    const int count = static_cast<int>(cells.size());
    const QString target = albumFolder(album);
    const QString targetThumbnails = joined(target, latin(kThumbnailFolder));
    GridCell firstMoved;
    for (const GridCell& cell : cells) {
        const QString path = model.getFilenameAtRow(cell.row, cell.column);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        const QString name = info.fileName();
        int code = 0;
        QString description;
        // A picture that cannot be moved is logged and keeps its cell; the others still move.
        if (!clipfiles::moveWithoutReplacing(path, joined(target, name), &code, &description)) {
            systemLogFormat("error moving selected image %@", name);
            systemLogFormat("error moving selected image error: %ld description:%@",
                            static_cast<qint64>(code), description);
            continue;
        }
        // The cells come in filling order: the first moved one is the gap's start.
        if (firstMoved.isNone())
            firstMoved = cell;
        // Every moved picture's cell goes, whichever album the popup shows.
        model.emptyCell(cell.row, cell.column);
        // Thumbnails are .jpg whatever the picture's type, and only the last suffix is replaced:
        // "a.b.png" has "a.b.jpg".
        const QString thumbnail = joined(joined(info.path(), latin(kThumbnailFolder)),
                                         info.completeBaseName() + QStringLiteral(".jpg"));
        clipfiles::ensureFolder(targetThumbnails);
        // A failure here is only logged: the picture has already moved and its cell is gone, and a
        // missing thumbnail is replaced by the picture itself when it is shown.
        if (!clipfiles::moveWithoutReplacing(
                thumbnail,
                joined(targetThumbnails, info.completeBaseName() + QStringLiteral(".jpg")), &code,
                &description)) {
            systemLogFormat("error moving selected image thumbnail %@", name);
            systemLogFormat("error moving selected image thumbnail error: %ld description:%@",
                            static_cast<qint64>(code), description);
        }
    }
    // When nothing moved, no cell was emptied and the grid needs no refill.
    if (firstMoved.isNone() || !grids_)
        return;
    grids_->deleteSelectedClipsComplete(latin(names::kImageClips), firstMoved.row,
                                        firstMoved.column, count);
}

void PictureAlbums::movePicturesToDefaultFolderWithMessage(bool withMessage) {
    const QString root = state_.picturesRootFolder.get();
    // An empty root must not reach QDir, which would take it for the working directory and list
    // unrelated files.
    const QStringList entries =
        root.isEmpty()
            ? QStringList()
            : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList loose;
    for (const QString& entry : entries) {
        const QString suffix = QFileInfo(entry).suffix().toLower();
        // Suffixes are compared in lower case, so "A.JPG" counts. The thumbnail folder is moved as
        // one entry, together with what it holds.
        if (suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png" ||
            entry == QLatin1String(kThumbnailFolder))
            loose.append(entry);
    }
    // The sheet only when there is something to move.
    withMessage = withMessage && !loose.isEmpty();
    if (withMessage && grids_)
        grids_->showThumbnailMessageWindow();
    const QString defaultAlbum = joined(root, latin(kDefaultAlbum));
    for (const QString& entry : loose) {
        int code = 0;
        QString description;
        if (!clipfiles::moveWithoutReplacing(joined(root, entry), joined(defaultAlbum, entry),
                                             &code, &description)) {
            systemLogFormat("Error moving file, %@, to Default folder.", entry);
            systemLogFormat("Error moving file to Default folder error code:%ld description:%@",
                            static_cast<qint64>(code), description);
        }
    }
    if (withMessage && grids_)
        grids_->closeThumbnailMessageWindow();
    // Set also when nothing lay loose in the root.
    state_.filesMovedToDefaultSetting = true;
    store_.setBool(latin(names::pref::kFilesMovedToDefault), true);
}

} // namespace kelvarion
