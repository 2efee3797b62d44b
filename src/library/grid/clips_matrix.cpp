/*
 * Paints a grid of clip thumbnails and turns mouse, key and menu input into selection changes,
 * signals and notifications. The model holds cells and selection; its signals bring about repaints
 * and size changes, so code here changes the model and does not paint directly. A plain press on a
 * filled cell decides nothing by itself: the release makes it a click, and enough movement first
 * makes it a drag. Deleting and the menu actions are only announced through the notification
 * center, with the grid's tag or the clip's path, and are carried out by whoever listens.
 */
#include "library/grid/clips_matrix.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QUrl>

namespace kelvarion {

namespace {
const QColor kGridBackground = QColor::fromRgbF(0.813f, 0.813f, 0.813f);
const QColor kCellBackground = QColor(236, 236, 236);
const QColor kCellBorder = QColor(150, 150, 150);
const QColor kSelectionFrame = QColor::fromRgbF(0.0f, 0.0f, 0.9f);
// Beyond the system's double-click interval, before a click selects its cell alone.
constexpr int kDelayedSelectionExtraMs = 250;
// Each further dragged item is drawn this much aside.
constexpr int kDragItemOffset = 16;

QString text(const QString& key) {
    return localizedString(key);
}

// exec runs until the drag ends and returns what the target did. The drag takes over the mime
// data, and copy is the action proposed by default.
Qt::DropAction runDrag(QMimeData* data, const QPixmap& pixmap, QWidget* source) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(0, 0));
    // Copies outside the application, and moves (to the Trash); nothing inside it takes drops.
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
} // namespace

// A null scheduler or center selects a private scheduler or the default center. scheduler_ reads
// ownScheduler_, so ownScheduler_ has to stay declared before it in the class.
ClipsMatrix::ClipsMatrix(const QString& tag, int verticalSpacing, bool drawsCellBackground,
                         QWidget* parent, Scheduler* scheduler, NotificationCenter* center)
    : QWidget(parent)
    , tag_(tag)
    , verticalSpacing_(verticalSpacing)
    , drawsCellBackground_(drawsCellBackground)
    , ownScheduler_(scheduler ? nullptr : std::make_unique<QtScheduler>())
    , scheduler_(scheduler ? scheduler : ownScheduler_.get())
    , center_(center ? *center : NotificationCenter::defaultCenter())
    , dragStarter_(runDrag) {
    setObjectName(tag);
    setFocusPolicy(Qt::ClickFocus);
    // Qt then does not erase the background first; paintEvent must go on filling the whole exposed
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(false);
    // Repaints whole rows, from the top of the first cell's row to the bottom of the last one's:
    // cells 3 to 4 give rows 1 and 2 over the full width.
    connect(&model_, &ClipGridModel::cellsChanged, this, [this](int first, int last) {
        const QRect top = cellFrame(first / 2, first % 2);
        const QRect bottom = cellFrame(last / 2, last % 2);
        update(QRect(0, top.top(), width(), bottom.bottom() - top.top() + 1));
    });
    connect(&model_, &ClipGridModel::rowCountChanged, this, [this] { scheduleGeometryUpdate(); });
    connect(&model_, &ClipGridModel::selectionChanged, this, [this] { update(); });
    connect(&cache_, &ThumbnailCache::thumbnailReady, this, [this] { update(); });
    // The model's first rows exist before the connections above, so no signal sets the starting
    // size.
    resize(sizeHint());
}

ClipsMatrix::~ClipsMatrix() {
    // The pending callback uses this object and must not run after it is gone.
    if (doubleClickTimer_)
        scheduler_->cancel(doubleClickTimer_);
}

// The spacing lies only between cells: 6 rows have 5 gaps, and the two columns have one.
QSize ClipsMatrix::sizeHint() const {
    const int rows = model_.rowCount();
    return {ClipGridModel::kColumns * kCellWidth + kHorizontalSpacing,
            rows * kCellHeight + (rows - 1) * verticalSpacing_};
}

void ClipsMatrix::scheduleGeometryUpdate() {
    // Thousands of rows may be added in one pass: the size follows once.
    if (geometryUpdateQueued_)
        return;
    geometryUpdateQueued_ = true;
    // Runs from the event loop, when the current pass of changes is over. With this object as
    // context, Qt drops the call if the widget is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change made during it can queue another update.
            geometryUpdateQueued_ = false;
            resize(sizeHint());
            updateGeometry();
            update();
        },
        Qt::QueuedConnection);
}

QRect ClipsMatrix::cellFrame(int row, int column) const {
    return QRect(column * (kCellWidth + kHorizontalSpacing), row * rowPitch(), kCellWidth,
                 kCellHeight);
}

GridCell ClipsMatrix::cellAtPoint(const QPoint& point) const {
    // Needed because integer division rounds towards zero: a slightly negative coordinate would
    // otherwise fall into row or column 0.
    if (point.x() < 0 || point.y() < 0)
        return {};
    const int row = point.y() / rowPitch();
    const int column = point.x() / (kCellWidth + kHorizontalSpacing);
    // The division also assigns the gap after a cell to that cell; the test against the frame
    // rejects such points.
    if (!model_.contains(row, column) || !cellFrame(row, column).contains(point))
        return {};
    return {row, column};
}

GridCell ClipsMatrix::trackedCellAt(const QPoint& point) const {
    const GridCell cell = cellAtPoint(point);
    if (cell.isNone() || !model_.isEnabled(cell.row, cell.column))
        return {};
    // Only the part of the cell inside the visible region counts. A cell scrolled away to 3 pixels
    // or less gives no cell, so the pointer does not track it.
    const QRect shown = cellFrame(cell.row, cell.column) & visibleRegion().boundingRect();
    if (shown.height() <= 3)
        return {};
    return cell;
}

void ClipsMatrix::scrollCellToVisible(int row, int column) {
    if (!model_.contains(row, column))
        return;
    // The scroll area is not the direct parent, as its viewport lies between, so the search climbs
    // until it finds one. Without a scroll area nothing happens.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // The size may still be on its way; the area needs it first.
            resize(sizeHint());
            const QRect frame = cellFrame(row, column);
            // The vertical margin of half a cell plus 4 around the centre brings the full height
            // into view, not just the middle point.
            area->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2 + 4);
            return;
        }
}

void ClipsMatrix::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, kGridBackground);
    // Only rows that touch the exposed area are painted, which keeps scrolling cheap in a long
    // grid.
    const int first = std::max(0, area.top() / rowPitch());
    const int last = std::min(model_.rowCount() - 1, area.bottom() / rowPitch());
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < ClipGridModel::kColumns; ++column) {
            const QRect frame = cellFrame(row, column);
            const ClipGridModel::Cell& cell = model_.cellAt(row, column);
            if (drawsCellBackground_)
                painter.fillRect(frame, kCellBackground);
            if (cell.enabled) {
                const QImage image = cache_.thumbnail({cell.thumbnail, cell.fallback});
                const QSize size = ThumbnailCache::thumbnailSize();
                const QRect place(frame.x() + (frame.width() - size.width()) / 2,
                                  frame.y() + (frame.height() - size.height()) / 2, size.width(),
                                  size.height());
                // Without an image the cell just shows its background; thumbnailReady causes
                // another paint when the cache has one.
                if (!image.isNull())
                    painter.drawImage(place, image);
                if (model_.badgedCell() == GridCell{row, column})
                    paintBadge(painter, place);
            }
            painter.setPen(kCellBorder);
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline is drawn one pixel beyond the rectangle's size at the right and
            // bottom, so the rectangle is shrunk to keep the border inside the frame.
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
            if (model_.isSelected(row, column)) {
                // Width 2, just inside the cell's frame.
                painter.setPen(QPen(kSelectionFrame, 2));
                // A pen of width 2 reaches 1 to each side of its line, so moving the line in by 1
                // keeps the outer edge on the frame.
                painter.drawRect(QRectF(frame).adjusted(1, 1, -1, -1));
            }
        }
    }
}

// ---- Clicks

void ClipsMatrix::mousePressEvent(QMouseEvent* event) {
    pressed(event, false);
}

// Qt sends this in place of the second press, so it must start a press of its own for the release
// that follows.
void ClipsMatrix::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed(event, true);
}

// Handles both kinds of press. With Shift or a toggle key on a filled cell the selection changes
// at once, and Shift wins when both are held. A plain press beside the filled cells deselects
// everything, while one with a modifier leaves the selection as it is.
void ClipsMatrix::pressed(QMouseEvent* event, bool doubleClick) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const GridCell cell = cellAtPoint(point);
    const bool filled = !cell.isNone() && model_.isEnabled(cell.row, cell.column);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool extend = mods.testFlag(Qt::ShiftModifier);
    const bool toggle = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
    // Forgets an earlier press, so that a release after a modified click is not taken for a plain
    // one.
    plainPress_ = false;
    if (filled && !extend && !toggle) {
        // Nothing yet: the release decides, and a drag may begin.
        plainPress_ = true;
        doubleClick_ = doubleClick;
        pressPoint_ = point;
        return;
    }
    // The matrix's own handling, which reports the new selection through the cells' action.
    if (filled && extend)
        model_.extendSelection(cell.row, cell.column);
    else if (filled && toggle)
        model_.toggleCell(cell.row, cell.column);
    else if (!extend && !toggle)
        model_.deselectAll();
    clipsSelected();
}

void ClipsMatrix::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !plainPress_) {
        event->ignore();
        return;
    }
    plainPress_ = false;
    // The cell under the release counts, not the one under the press; letting go over a gap or an
    // empty cell selects nothing.
    const GridCell cell = cellAtPoint(event->position().toPoint());
    if (cell.isNone() || !model_.isEnabled(cell.row, cell.column))
        return;
    clickReleased(cell);
}

// A double click on several selected cells arrives as two releases. The first starts the delayed
// selection, and the second cancels it before it runs, so doubleAction still finds the whole
// selection. Outside a multiple selection the first release has already selected the cell.
void ClipsMatrix::clickReleased(const GridCell& cell) {
    if (doubleClick_) {
        doubleClick_ = false;
        if (doubleClickTimer_)
            scheduler_->cancel(doubleClickTimer_);
        doubleClickTimer_ = 0;
        emit doubleAction();
        return;
    }
    // A click on one cell of a multiple selection waits: a double click opens them all.
    if (model_.selectedCount() > 1 && model_.isSelected(cell.row, cell.column)) {
        selectDelayed(cell);
        return;
    }
    // A delayed selection still waiting from an earlier click would otherwise replace this one
    // later.
    if (doubleClickTimer_)
        scheduler_->cancel(doubleClickTimer_);
    doubleClickTimer_ = 0;
    model_.selectCell(cell.row, cell.column);
    clipsSelected();
}

// Restarts the wait, so at most one delayed selection is pending. With a system interval of 400 ms
// the cell is selected alone after 650 ms.
void ClipsMatrix::selectDelayed(const GridCell& cell) {
    if (doubleClickTimer_)
        scheduler_->cancel(doubleClickTimer_);
    const int interval =
        QGuiApplication::styleHints()->mouseDoubleClickInterval() + kDelayedSelectionExtraMs;
    doubleClickTimer_ =
        scheduler_->scheduleAfter(std::chrono::milliseconds(interval), [this, cell] {
            // The timer has fired, so its number is dropped first; 0 means that none is pending.
            doubleClickTimer_ = 0;
            model_.selectCell(cell.row, cell.column);
            clipsSelected();
        });
}

// ---- Pointer movement: drags out and the hover preview

void ClipsMatrix::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (plainPress_ && event->buttons().testFlag(Qt::LeftButton)) {
        // Small movements still count as part of a click; the press stays valid until the distance
        // reaches the system's drag threshold.
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return;
        // The press is used up: the release after a drag must not select, and further movement
        // must not start a second drag.
        plainPress_ = false;
        const GridCell cell = cellAtPoint(point);
        if (!cell.isNone() && model_.isEnabled(cell.row, cell.column))
            startDrag(cell);
        return;
    }
    updatePointer(point);
}

void ClipsMatrix::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A negative x stands for no cell in updatePointer, so a hovered cell is left even though no
    // move event follows outside the widget.
    updatePointer(QPoint(-1, -1));
}

void ClipsMatrix::updatePointer(const QPoint& point) {
    const GridCell cell = point.x() < 0 ? GridCell() : trackedCellAt(point);
    // Movement inside the same cell reports nothing. On a change, the exit from the old cell is
    // reported before the entry into the new one.
    if (cell == hoveredCell_)
        return;
    if (!hoveredCell_.isNone())
        pointerExitedCell(point);
    if (!cell.isNone())
        pointerEnteredCell(cell, point);
}

// The result has no owner yet; in startDrag it passes to the drag starter, whose default hands it
// to the QDrag.
QMimeData* ClipsMatrix::dragMimeData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

void ClipsMatrix::startDrag(const GridCell& cell) {
    // With a single selection (or none) the cell under the pointer is the one dragged; several
    // selected cells go together wherever the drag starts.
    if (model_.selectedCount() <= 1)
        model_.selectCell(cell.row, cell.column);
    const QList<GridCell> cells = model_.selectedCells();
    QStringList paths;
    QList<QImage> images;
    for (const GridCell& selected : cells) {
        const ClipGridModel::Cell& item = model_.cellAt(selected.row, selected.column);
        // Keeps paths and images in step: a selected empty cell adds to neither list.
        if (item.title.isEmpty())
            continue;
        paths.append(item.title);
        images.append(cache_.thumbnail({item.thumbnail, item.fallback}));
    }
    if (paths.isEmpty())
        return;
    // The items fanned out from the pointer, 16 points apart.
    const QSize size = ThumbnailCache::thumbnailSize();
    // At most five thumbnails are drawn, but the paths of all selected clips are dragged.
    const int shown = static_cast<int>(std::min<qsizetype>(images.size(), 5));
    // Each item after the first needs one more offset: three items make the pixmap 32 larger in
    // both directions.
    QPixmap pixmap(size + QSize(kDragItemOffset, kDragItemOffset) * (shown - 1));
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed on.
        QPainter painter(&pixmap);
        // Drawn from the back, so that the first clip lies on top and has its corner at the
        // pointer.
        for (int k = shown - 1; k >= 0; --k) {
            const QImage& image = images[k].isNull() ? ThumbnailCache::placeholder() : images[k];
            painter.drawImage(QPoint(k * kDragItemOffset, k * kDragItemOffset), image);
        }
    }
    const Qt::DropAction action = dragStarter_(dragMimeData(paths), pixmap, this);
    // Dropped on the Trash: the clips are deleted without a confirmation.
    if (action == Qt::MoveAction)
        center_.post(QString::fromLatin1(names::kDeleteSelectedClips), tag_);
}

// ---- Delete key

bool ClipsMatrix::performKeyEquivalent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return false;
    // While a delete is under way the key is not taken, so a second press cannot open another
    // sheet; keyPressEvent passes it to the base class.
    if (deleteOperationInProgress_)
        return false;
    performDeleteOperation();
    return true;
}

void ClipsMatrix::keyPressEvent(QKeyEvent* event) {
    if (performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Opens the confirmation and returns at once. The flag is set before the sheet appears and stays
// set after a confirmation.
void ClipsMatrix::performDeleteOperation() {
    deleteOperationInProgress_ = true;
    const QString informative = text(model_.selectedCount() < 2 ? QStringLiteral("Delete Clip")
                                                                : QStringLiteral("Delete Clips"));
    openSheet(informative, QStringLiteral("Warning"), QStringLiteral("Delete"),
              QStringLiteral("Cancel"), [this](bool remove) {
                  // Nothing is posted on a refusal, so the flag has to be cleared here, or the
                  // delete key would stay blocked.
                  if (!remove) {
                      deleteOperationInProgress_ = false;
                      return;
                  }
                  // The controller clears the flag once the grid has been refilled.
                  center_.post(QString::fromLatin1(names::kDeleteSelectedClips), tag_);
              });
}

// Shows the sheet without blocking; the answer comes later through answered, with true only for
// the first button. The informative text must already be localized, while the other three texts
// are looked up here by key.
QMessageBox* ClipsMatrix::openSheet(const QString& informativeText, const QString& messageKey,
                                    const QString& firstButtonKey, const QString& secondButtonKey,
                                    std::function<void(bool)> answered) {
    auto* alert = new QMessageBox(QMessageBox::Warning, text(messageKey), text(messageKey),
                                  QMessageBox::NoButton, window());
    alert->setInformativeText(informativeText);
    QPushButton* first = alert->addButton(text(firstButtonKey), QMessageBox::AcceptRole);
    alert->addButton(text(secondButtonKey), QMessageBox::RejectRole);
    alert->setDefaultButton(first);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the sheet in some other way, such as with Escape, also ends here and counts as
    // false. With this object as context, answered is not called once the matrix is gone.
    connect(alert, &QMessageBox::finished, this, [alert, first, answered = std::move(answered)] {
        answered(alert->clickedButton() == first);
    });
    sheet_ = alert;
    alert->open();
    return alert;
}

// ---- Context menu

void ClipsMatrix::postMenuAction(const QString& cellAction, const QString& path,
                                 const QString& album) {
    QVariantMap dictionary{{QString::fromLatin1(names::kCellAction), cellAction},
                           {QString::fromLatin1(names::kCellTitle), path}};
    // Tests for null, not for empty: an action without an album carries no album entry at all.
    if (!album.isNull())
        dictionary.insert(QString::fromLatin1(names::kMoveToAlbum), album);
    center_.post(QString::fromLatin1(names::kContextualMenuAction), dictionary);
}

// Prepares the menu without showing it and returns null when there is none to offer. The menu
// deletes itself when closed, so the caller must not keep the pointer.
QMenu* ClipsMatrix::contextMenuAt(const QPoint& point) {
    const GridCell cell = cellAtPoint(point);
    if (!contextMenuOffered() || cell.isNone() || !model_.isEnabled(cell.row, cell.column))
        return nullptr;
    // The path is taken now: whatever happens before an item acts (a hover preview, the
    // confirmation sheet), the item acts on the cell that was clicked.
    const QString path = model_.getFilenameAtRow(cell.row, cell.column);
    contextMenuCellTitle_ = path;
    const QVector<ClipMenuItem> items = contextMenuItems(cell);
    if (items.isEmpty())
        return nullptr;
    // A single selection moves to the clicked cell, so that items working on the selection, such
    // as delete, match it. Several selected cells stay selected, even when the click was on
    // another cell.
    if (model_.selectedCount() == 1)
        model_.selectCell(cell.row, cell.column);
    // At most one menu exists at a time; one left from an earlier call goes first.
    delete menu_.data();
    auto* menu = new QMenu(text(contextMenuTitleKey()), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildMenu(*menu, items, path);
    menu_ = menu;
    return menu;
}

void ClipsMatrix::buildMenu(QMenu& menu, const QVector<ClipMenuItem>& items, const QString& path) {
    using Kind = ClipMenuItem::Kind;
    for (const ClipMenuItem& item : items) {
        if (item.kind == Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        if (item.kind == Kind::AlbumSubmenu) {
            QMenu* albums = menu.addMenu(text(item.titleKey));
            albums->setTitle(text(item.titleKey));
            for (const QString& album : item.albums) {
                // A folder's name as it is: "&" is no shortcut mark.
                QAction* entry =
                    albums->addAction(QString(album).replace(u'&', QStringLiteral("&&")));
                connect(entry, &QAction::triggered, this, [this, path, album] {
                    postMenuAction(QStringLiteral("MoveImage"), path, album);
                });
            }
            continue;
        }
        QAction* action = menu.addAction(text(item.titleKey));
        action->setEnabled(item.enabled);
        action->setData(item.cellAction);
        switch (item.kind) {
        case Kind::Action:
            // Path and action name are captured by value, because the item list is gone by the
            // time the user chooses.
            connect(action, &QAction::triggered, this, [this, path, cellAction = item.cellAction] {
                postMenuAction(cellAction, path);
            });
            break;
        case Kind::DeleteCells:
            // Deletes the selection, not the clicked path, and asks first.
            connect(action, &QAction::triggered, this, [this] { performDeleteOperation(); });
            break;
        case Kind::ReplacePictureMode:
            connect(action, &QAction::triggered, this,
                    [this, path] { replacePictureModeChosen(path); });
            break;
        case Kind::CancelReplacePictureMode:
            connect(action, &QAction::triggered, this,
                    [this, path] { cancelReplacePictureModeChosen(path); });
            break;
        // Both kinds were handled above and left the loop pass with continue; the labels only
        // complete the switch.
        case Kind::Separator:
        case Kind::AlbumSubmenu:
            break;
        }
    }
}

void ClipsMatrix::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = contextMenuAt(event->pos())) {
        // popup returns at once while the menu stays open, which is why it lives on the heap.
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace kelvarion
