/*
 * Adds to the shared grid what pictures need: a hover preview, a replace picture mode with its
 * badge, and a context menu that depends on the camera and the clicked picture. Entering a cell
 * starts a timer; when it expires, the cell's path is posted as a preview notification, and
 * leaving posts the same notification without a path. The timer id, the hovered cell and the entry
 * point carry this state between the calls, and an id of 0 means that no timer is pending.
 */
#include "library/grid/kelvarion_snapshot_clips_matrix.h"

#include "library/image_clips_data_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/strings_table.h"

#include <QCursor>
#include <QMessageBox>
#include <QPainter>

#include <algorithm>
#include <array>

namespace kelvarion {

namespace {
// Cameras whose pictures keep the magnification they were taken with: no record of theirs has its
// magnification set by hand.
constexpr std::array<int, 21> kFixedMagnificationProducts{
    0x000, 0x611, 0x613, 0x615, 0x711, 0x713, 0x714, 0x841, 0x871, 0x9A5, 0x9A6,
    0x9A7, 0x9A8, 0x9A9, 0x9AA, 0x9AB, 0x9AC, 0x9D1, 0x9D3, 0x9D6, 0x9D7};
constexpr int kBadgeSize = 32;
} // namespace

// The connection state is held as a function, so each menu reads the current value and not the one
// at construction.
KelvarionSnapshotClipsMatrix::KelvarionSnapshotClipsMatrix(QWidget* parent, Scheduler* scheduler,
                                                           NotificationCenter* center)
    : ClipsMatrix(QString::fromLatin1(names::kImageClips), kVerticalSpacing, true, parent,
                  scheduler, center)
    , cameraConnected_([] { return processState().microscopeConnected.load(); }) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

// The pending callback captures this, so it must not outlive the grid. The base class still holds
// the scheduler here.
KelvarionSnapshotClipsMatrix::~KelvarionSnapshotClipsMatrix() {
    if (mouseEnteredTimer_)
        scheduler().cancel(mouseEnteredTimer_);
}

void KelvarionSnapshotClipsMatrix::setCurrentReplacePictureModeCell(const GridCell& cell) {
    model().setBadgedCell(cell.row, cell.column);
}

// The count says how many cells to clear, so it is zeroed only after the model has used it. Rows
// are refitted to the parent's height, or to the grid's own without a parent.
void KelvarionSnapshotClipsMatrix::clearAllThumbnails() {
    const double viewHeight = parentWidget() ? parentWidget()->height() : height();
    model().clearTheLastNumberOfCells(imageCount_);
    model().resetRows(viewHeight);
    model().selectCell(0, 0);
    model().deselectAll();
    imageCount_ = 0;
}

// Forgets the hover silently: unlike pointerExitedCell, it posts no notification.
void KelvarionSnapshotClipsMatrix::removeThumbnailTrackingRects() {
    if (mouseEnteredTimer_)
        scheduler().cancel(mouseEnteredTimer_);
    mouseEnteredTimer_ = 0;
    hoveredCell_ = GridCell();
}

void KelvarionSnapshotClipsMatrix::resetCursorRects() {
    if (!underMouse())
        return;
    updatePointer(mapFromGlobal(QCursor::pos()));
}

// Answers true whenever the camera can't be determined: no data manager, no record, or no numeric
// product id.
bool KelvarionSnapshotClipsMatrix::variableMagnificationLevelAvailableForImage(
    const QString& path) const {
    if (!imageClipsDataManager_)
        return true;
    const std::optional<QVariantMap> record = imageClipsDataManager_->imageDataForFilename(path);
    if (!record)
        return true;
    bool isNumber = false;
    const int productId = record->value(QString::fromLatin1(names::kProductID)).toInt(&isNumber);
    // A missing id converts to 0, which is in the table; without this check such a picture would
    // count as a fixed magnification one.
    if (!isNumber)
        return true;
    return std::find(kFixedMagnificationProducts.begin(), kFixedMagnificationProducts.end(),
                     productId) == kFixedMagnificationProducts.end();
}

QString KelvarionSnapshotClipsMatrix::contextMenuTitleKey() const {
    return QString::fromLatin1(clipmenu::kPictureMenuTitle);
}

QVector<ClipMenuItem> KelvarionSnapshotClipsMatrix::contextMenuItems(const GridCell& clicked) {
    PictureMenuState state;
    state.selectedCount = model().selectedCount();
    state.replacePictureMode = replacePictureModeActive_;
    // Calling an empty std::function throws, hence the test first; without a function the camera
    // counts as not connected.
    state.cameraConnected = cameraConnected_ && cameraConnected_();
    state.magnificationAvailable = variableMagnificationLevelAvailableForImage(
        model().getFilenameAtRow(clicked.row, clicked.column));
    state.albumNames = albumNames_;
    return clipmenu::pictureContextMenu(state);
}

// The mode starts only if the sheet's first button is chosen. The path is captured by value
// because the answer may come after this call has returned.
void KelvarionSnapshotClipsMatrix::replacePictureModeChosen(const QString& path) {
    openSheet(localizedFormat(QStringLiteral("Replace picture mode description"), path),
              QStringLiteral("Replace Picture Mode Title"), QStringLiteral("OK"),
              QStringLiteral("Cancel"), [this, path](bool accepted) {
                  if (!accepted)
                      return;
                  postMenuAction(QStringLiteral("ReplacePictureMode"), path);
                  replacePictureModeActive_ = true;
              });
}

void KelvarionSnapshotClipsMatrix::cancelReplacePictureModeChosen(const QString& path) {
    postMenuAction(QString::fromLatin1(names::kCancelReplacePictureMode), path);
    replacePictureModeActive_ = false;
}

void KelvarionSnapshotClipsMatrix::paintBadge(QPainter& painter, const QRect& thumbnail) {
    if (replaceBadge_.isNull())
        return;
    // Takes the bottom left part of the badge, at most 32 x 32: an image 48 high is read from y =
    // 16. A smaller image is used whole and stretched to 32 x 32.
    const QRect source(0, std::max(0, replaceBadge_.height() - kBadgeSize),
                       std::min(kBadgeSize, replaceBadge_.width()),
                       std::min(kBadgeSize, replaceBadge_.height()));
    // QRect::right() is left + width - 1, so the 1 is added back: for a thumbnail at x = 0, 84
    // wide, the badge covers x = 52 to 83.
    painter.drawImage(QRect(thumbnail.right() + 1 - kBadgeSize, thumbnail.bottom() + 1 - kBadgeSize,
                            kBadgeSize, kBadgeSize),
                      replaceBadge_, source);
}

// ---- Hover preview

void KelvarionSnapshotClipsMatrix::pointerEnteredCell(const GridCell& cell, const QPoint& point) {
    mouseEntryPoint_ = point;
    hoveredCell_ = cell;
    // Each entry restarts the delay, so at most one preview is pending.
    if (mouseEnteredTimer_)
        scheduler().cancel(mouseEnteredTimer_);
    mouseEnteredTimer_ = scheduler().scheduleAfter(
        kHoverDelay, [this, cell, point] { mouseEnteredTimerCheckExpired(cell, point); });
}

void KelvarionSnapshotClipsMatrix::mouseEnteredTimerCheckExpired(const GridCell& cell,
                                                                 const QPoint& entryPoint) {
    // The timer has fired; clearing its id keeps later calls from cancelling a spent one.
    mouseEnteredTimer_ = 0;
    if (hoveredCell_ != cell && mouseEntryPoint_ != entryPoint)
        return; // the pointer has moved on
    const QString path = model().getFilenameAtRow(cell.row, cell.column);
    if (path.isEmpty())
        return;
    setContextMenuCellTitle(path);
    center().post(QString::fromLatin1(names::kPreviewClip), path);
}

void KelvarionSnapshotClipsMatrix::pointerExitedCell(const QPoint& point) {
    mouseEntryPoint_ = point;
    hoveredCell_ = GridCell();
    if (mouseEnteredTimer_)
        scheduler().cancel(mouseEnteredTimer_);
    mouseEnteredTimer_ = 0;
    // Posted even if the delay had not yet run out and no preview was announced for the cell.
    center().post(QString::fromLatin1(names::kPreviewClip));
}

} // namespace kelvarion
