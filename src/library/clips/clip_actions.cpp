/*
 * Carries out what the user asks of selected clips, by way of the grid models, the picture
 * library, the live view or a hook. contextualMenuAction is the dispatcher for the context menu,
 * while deleteSelectedClips is its own entry. The grids are asked for again in each operation and
 * may be null, and hooks are tested before a call, except openUrl, which the constructor fills.
 * Answers to the sheets arrive through signals, so the second half of such an action runs in a
 * slot and must not count on the state from when the sheet was shown.
 */
#include "library/clips/clip_actions.h"

#include "library/clip_recycler.h"
#include "library/clips/magnification_level_entry.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/image_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_names.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

namespace {
QString key(const char* name) {
    return QString::fromLatin1(name);
}

QImage readImage(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a picture marked as rotated is laid upright
    // over the live video.
    reader.setAutoTransform(true);
    return reader.read();
}
} // namespace

ClipActions::ClipActions(ThumbnailGridController& grids, Hooks hooks, QObject* parent)
    : QObject(parent)
    , grids_(grids)
    , hooks_(std::move(hooks)) {
    // Filled in here so that openMovieClipWithAnotherApplication can call it without a test;
    // calling an empty std::function throws.
    if (!hooks_.openUrl)
        hooks_.openUrl = [](const QUrl& url) {
            return QDesktopServices::openUrl(url);
        };
}

ClipActions::~ClipActions() {
    // The QPointer reads null when the sheet was never made or is already gone, and deleting null
    // does nothing.
    delete magnificationWindow_.data();
}

void ClipActions::setMainWindow(QWidget* window, KelvarionDrawView* liveView,
                                QComboBox* albumPopup) {
    window_ = window;
    liveView_ = liveView;
    albumPopup_ = albumPopup;
}

KelvarionSnapshotClipsMatrix* ClipActions::pictures() const {
    return grids_.snapshotClipsMatrix();
}

KelvarionMovieClipsMatrix* ClipActions::movies() const {
    return grids_.movieClipsMatrix();
}

// ---- Deleting

void ClipActions::deleteSelectedClips(const QString& tag) {
    ClipsMatrix* grid = nullptr;
    ClipRecycler::Kind kind = ClipRecycler::Kind::Pictures;
    if (tag == QLatin1String(names::kImageClips)) {
        grid = pictures();
    } else if (tag == QLatin1String(names::kMovieClips)) {
        grid = movies();
        kind = ClipRecycler::Kind::Movies;
    }
    // An unknown tag ends here as well, because grid was never set.
    if (!grid)
        return;
    const QList<GridCell> selected = grid->model().selectedCells();
    if (selected.isEmpty()) {
        // This path never reaches deleteSelectedClipsComplete, so the grid's delete flag is
        // cleared here.
        grid->setDeleteOperationInProgress(false);
        return;
    }
    // The selection is in filling order: its first cell has the smallest row and the column of
    // the first cell of that row.
    const GridCell first = selected.first();
    QStringList clips;
    for (const GridCell& cell : selected) {
        // The name has to be read before emptyCell clears the cell. The loop runs over its own
        // list of cells, so emptying them does not disturb it.
        clips.append(grid->model().getFilenameAtRow(cell.row, cell.column));
        grid->model().emptyCell(cell.row, cell.column);
    }
    // A cell without a file gives an empty name, which must not reach the recycler.
    clips.removeAll(QString());
    // Clips that stay where they are come back with the refresh, which re-adds every clip of the
    // folder after the first emptied cell.
    (void)ClipRecycler(kind).recycle(clips);
    // The count is that of the emptied cells, not of the recycled clips: three selected cells, one
    // of them without a file, pass 3 although two clips were handed over.
    grids_.deleteSelectedClipsComplete(tag, first.row, first.column,
                                       static_cast<int>(selected.size()));
}

// ---- Context actions

void ClipActions::contextualMenuAction(const QVariantMap& action) {
    // An action name that matches no case below does nothing. Missing map entries read as empty
    // strings.
    const QString cellAction = action.value(key(names::kCellAction)).toString();
    const QString path = action.value(key(names::kCellTitle)).toString();
    const auto teardown = [this] {
        if (hooks_.previewTeardown)
            hooks_.previewTeardown();
    };
    if (cellAction == u"MoveImage") {
        if (hooks_.movePicturesToFolder)
            hooks_.movePicturesToFolder(action.value(key(names::kMoveToAlbum)).toString());
    } else if (cellAction == u"OpenImage") {
        openImageClipInMeasurementWindow();
    } else if (cellAction == u"PrintImage") {
        if (hooks_.printImage)
            hooks_.printImage(path);
    } else if (cellAction == u"ShareImage") {
        teardown();
        if (hooks_.shareSelectedImageClips && pictures())
            hooks_.shareSelectedImageClips(pictures()->model().selectedTitles());
    } else if (cellAction == u"SaveImageAs") {
        teardown();
        if (hooks_.saveImageAs)
            hooks_.saveImageAs(path);
    } else if (cellAction == u"SetMagnificationLevel") {
        teardown();
        showMagnificationLevelEntryWindow(path);
    } else if (cellAction == u"TransparentMode") {
        teardown();
        loadOverlayImage(path);
    } else if (cellAction == u"ReplacePictureMode") {
        teardown();
        // Only this menu path disables the popup; cancelReplacePictureMode enables it again,
        // however the mode was started.
        if (albumPopup_)
            albumPopup_->setEnabled(false);
        enableReplacePictureMode(path);
    } else if (cellAction == QLatin1String(names::kCancelReplacePictureMode)) {
        cancelReplacePictureMode();
    } else if (cellAction == u"OpenMovie") {
        openMovieClipWithAnotherApplication();
    } else if (cellAction == u"PreviewMovie") {
        if (hooks_.previewMovieClip)
            hooks_.previewMovieClip();
    }
}

// ---- Opening

void ClipActions::openImageClipInMeasurementWindow() {
    KelvarionSnapshotClipsMatrix* grid = pictures();
    if (!grid)
        return;
    const int count = grid->model().selectedCount();
    // With the constant at 6, six pictures open at once and seven ask first. An empty selection
    // also goes this way and opens nothing.
    if (count <= kOpenWithoutAsking) {
        openSelectedPictures();
        return;
    }
    QMessageBox* alert = showWarningSheet(
        window_, localizedString(QStringLiteral("Warning")),
        localizedFormat(QStringLiteral("Opening More Than Six"), static_cast<qlonglong>(count)),
        {localizedString(QStringLiteral("Open")), localizedString(QStringLiteral("Cancel"))});
    alert_ = alert;
    // By the time Open is pressed this method has returned, and openSelectedPictures reads the
    // selection afresh, so it can differ from the count in the text. With this as the context
    // object, the connection ends when ClipActions is destroyed.
    connect(alert, &QMessageBox::buttonClicked, this, [this, alert](QAbstractButton* button) {
        if (alert->buttonRole(button) == QMessageBox::AcceptRole)
            openSelectedPictures();
    });
}

void ClipActions::openSelectedPictures() {
    KelvarionSnapshotClipsMatrix* grid = pictures();
    if (!grid || !hooks_.openThisMeasurementImage)
        return;
    for (const QString& path : grid->model().selectedTitles())
        if (!path.isEmpty())
            hooks_.openThisMeasurementImage(path);
}

void ClipActions::openMovieClipWithAnotherApplication() {
    KelvarionMovieClipsMatrix* grid = movies();
    if (!grid)
        return;
    for (const QString& path : grid->model().selectedTitles()) {
        if (path.isEmpty())
            continue;
        // One movie that does not open gets its own warning and the loop goes on with the next.
        if (!hooks_.openUrl(QUrl::fromLocalFile(path)))
            warnCouldNotOpen(path);
    }
}

void ClipActions::warnCouldNotOpen(const QString& path) {
    systemLogFormat("could not open the movie %@ with another application", path);
    // alert_ holds the latest sheet alone: after two failures activeAlert() gives the second.
    alert_ = showWarningSheet(
        window_, localizedString(QStringLiteral("Warning")),
        localizedFormat(QStringLiteral("Could Not Open Movie"), QFileInfo(path).fileName()),
        {localizedString(QStringLiteral("OK"))});
}

// ---- Magnification

void ClipActions::showMagnificationLevelEntryWindow(const QString& path) {
    // One sheet is kept and reused, so its signal is connected once; connecting at each opening
    // would run the update several times for one click.
    if (!magnificationWindow_) {
        magnificationWindow_ = new MagnificationLevelEntryWindow(window_);
        connect(magnificationWindow_, &MagnificationLevelEntryWindow::buttonClicked, this,
                &ClipActions::updateMagnificationLevelViaContext);
    }
    // The sheet itself carries the path: updateMagnificationLevelViaContext reads it back from
    // this field. Clearing the value keeps the previous picture's entry from being applied to this
    // one.
    magnificationWindow_->magnificationLevelEntryFilename()->setText(path);
    magnificationWindow_->magnificationLevelEntryText()->clear();
    magnificationWindow_->open();
}

MagnificationLevelEntryWindow* ClipActions::magnificationLevelEntryWindow() const {
    return magnificationWindow_.data();
}

void ClipActions::updateMagnificationLevelViaContext(int tag) {
    MagnificationLevelEntryWindow* sheet = magnificationWindow_.data();
    if (!sheet)
        return;
    // Any button closes the sheet, but only tag 1 goes on to store the value.
    sheet->close();
    if (tag != 1)
        return;
    ImageClipsDataManager* library = hooks_.imageLibrary ? hooks_.imageLibrary() : nullptr;
    const QString path = sheet->magnificationLevelEntryFilename()->text();
    const std::optional<float> value =
        parseMagnificationLevel(sheet->magnificationLevelEntryText()->text());
    // Text that does not parse is dropped without a message, and the record keeps its old
    // magnification.
    if (!library || !value)
        return;
    std::optional<QVariantMap> record = library->imageDataForFilename(path);
    if (!record)
        return;
    // The change is made in a copy of the whole record, so the other fields go back to the library
    // as they were.
    record->insert(key(names::kMagnification), QVariant::fromValue(*value));
    library->updateDataForFilename(path, *record);
}

// ---- Overlay and replace-picture mode

void ClipActions::loadOverlayImage(const QString& path) {
    const QImage image = readImage(path);
    // An unreadable picture leaves the overlay that is already shown.
    if (image.isNull() || !liveView_)
        return;
    liveView_->setOverlayImage(image);
}

void ClipActions::enableReplacePictureMode(const QString& path) {
    // Cancelling does not clear this path, since removeReplacePictureModeBadge still needs it;
    // replacePictureMode() tells whether the mode is on.
    replacePictureModeFilename_ = path;
    if (liveView_)
        liveView_->setReplacePictureMode(true);
    addReplacePictureModeBadge();
    replacePictureMode_ = true;
    if (hooks_.setReplacePictureMode)
        hooks_.setReplacePictureMode(true, path);
}

// Takes back each thing enableReplacePictureMode set, and the popup that the menu action disabled.
// Without a badge the removal step finds no cell and returns, but the popup is enabled all the
// same.
void ClipActions::cancelReplacePictureMode() {
    replacePictureMode_ = false;
    if (hooks_.setReplacePictureMode)
        hooks_.setReplacePictureMode(false, QString());
    if (liveView_)
        liveView_->setReplacePictureMode(false);
    if (KelvarionSnapshotClipsMatrix* grid = pictures())
        grid->setReplacePictureModeActive(false);
    removeReplacePictureModeBadge();
    if (albumPopup_)
        albumPopup_->setEnabled(true);
}

void ClipActions::addReplacePictureModeBadge() {
    KelvarionSnapshotClipsMatrix* grid = pictures();
    if (!grid)
        return;
    const QList<GridCell> selected = grid->model().selectedCells();
    // Without a selection the mode is still on, just with no badge in the grid.
    if (selected.isEmpty())
        return;
    // Loaded from the resources on first use and kept for later badges.
    static const QImage badge(QStringLiteral(":/images/replace.png"));
    grid->setReplaceBadgeImage(badge);
    // The badge goes to the first selected cell in filling order; the mode's path is not used to
    // find it.
    grid->setCurrentReplacePictureModeCell(selected.first());
    grid->update();
}

void ClipActions::removeReplacePictureModeBadge() {
    KelvarionSnapshotClipsMatrix* grid = pictures();
    if (!grid)
        return;
    const GridCell cell = grid->currentReplacePictureModeCell();
    if (cell.isNone())
        return;
    // Resetting the cell makes a second removal stop at the isNone test.
    grid->setCurrentReplacePictureModeCell(GridCell());
    // The cell reads its thumbnail again: the "tn" one when it exists, else the picture.
    const QString picture = grid->model().getFilenameAtRow(cell.row, cell.column);
    // The thumbnail is that of the mode's picture, or of the cell's own when no path was stored:
    // /a/b.png gives /a/tn/b.jpg.
    const QFileInfo info(replacePictureModeFilename_.isEmpty() ? picture
                                                               : replacePictureModeFilename_);
    const QString thumbnail =
        QDir(info.absolutePath())
            .filePath(QStringLiteral("tn/") + info.completeBaseName() + QStringLiteral(".jpg"));
    if (!picture.isEmpty()) {
        // The thumbnail's path stays the same when its file is rewritten, so the cached image is
        // dropped first; otherwise the cell could be given the old one.
        grid->cache().invalidate(thumbnail);
        grid->model().setCellThumbnail(cell.row, cell.column,
                                       QFileInfo::exists(thumbnail) ? thumbnail : picture, picture);
    }
    grid->update();
}

} // namespace kelvarion
