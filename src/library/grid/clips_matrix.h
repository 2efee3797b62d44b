#pragma once

#include "library/grid/clip_grid_model.h"
#include "library/grid/clip_menu_model.h"
#include "library/grid/thumbnail_cache.h"
#include "platform/scheduler.h"

#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;

namespace kelvarion {

class NotificationCenter;

// What the picture and the movie grid share: the cells of their model painted with thumbnails from
// their cache (84 x 64 cells over two columns on a grey ground, a blue frame round each selected
// cell); the selection by clicks, with a delayed single selection so that a double click opens a
// multiple selection; the double action; the Delete key and its confirmation sheet; dragging
// clips out as file URLs; and the context menu built from the menu model, whose items act on the
// path of the cell clicked when the menu was built. Thread: main.
class ClipsMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 84;
    static constexpr int kCellHeight = 64;
    static constexpr int kHorizontalSpacing = 3;
    // A drag's items; the answer is the drop's action (ignored: dropped nowhere or inside the
    // application). The default runs a QDrag.
    using DragStarter =
        std::function<Qt::DropAction(QMimeData* data, const QPixmap& pixmap, QWidget* source)>;

    ClipGridModel& model() { return model_; }
    const ClipGridModel& model() const { return model_; }
    ThumbnailCache& cache() { return cache_; }
    // "imageClips" or "movieClips", the grid's name in notifications.
    const QString& tag() const { return tag_; }

    QRect cellFrame(int row, int column) const;
    // The cell at a point of the grid; none in the spacing or outside.
    GridCell cellAtPoint(const QPoint& point) const;
    int rowPitch() const { return kCellHeight + verticalSpacing_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The Delete and Forward Delete keys start the delete operation unless one is under way;
    // true when the key was taken.
    bool performKeyEquivalent(QKeyEvent* event);
    // The confirmation sheet, then "Delete Selected Clips Notification" with the grid's tag.
    void performDeleteOperation();
    void setDeleteOperationInProgress(bool inProgress) { deleteOperationInProgress_ = inProgress; }
    bool deleteOperationInProgress() const { return deleteOperationInProgress_; }
    // The cells' action: remembers the number of selected cells.
    void clipsSelected() { rememberedSelectedCount_ = model_.selectedCount(); }
    int rememberedSelectedCount() const { return rememberedSelectedCount_; }
    // The path of the cell last right-clicked (the picture grid: or last previewed by hovering).
    const QString& contextMenuCellTitle() const { return contextMenuCellTitle_; }

    // Builds the context menu for a right click at a point; null where no menu is offered.
    QMenu* contextMenuAt(const QPoint& point);
    // The mime data of a drag of these paths: their file URLs (text/uri-list).
    static QMimeData* dragMimeData(const QStringList& paths);
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }
    // The sheet or menu on screen, if any (for the application and tests).
    QMessageBox* activeSheet() const { return sheet_.data(); }
    QMenu* activeMenu() const { return menu_.data(); }

    // The cell to scroll into view, in the grid's coordinates.
    void scrollCellToVisible(int row, int column);

signals:
    // A double click on a filled cell: the grid's double action (openImageClipInMeasurementWindow:
    // or openMovieClipWithAnotherApplication:), acting on the selected cells.
    void doubleAction();

protected:
    // tag: the grid's name; verticalSpacing: 4 for pictures, 3 for movies; scheduler and center:
    // null for the grid's own timers and the default notification centre.
    ClipsMatrix(const QString& tag, int verticalSpacing, bool drawsCellBackground, QWidget* parent,
                Scheduler* scheduler, NotificationCenter* center);
    ~ClipsMatrix() override;

    Scheduler& scheduler() { return *scheduler_; }
    NotificationCenter& center() { return center_; }
    void setContextMenuCellTitle(const QString& path) { contextMenuCellTitle_ = path; }
    void postMenuAction(const QString& cellAction, const QString& path,
                        const QString& album = QString());
    // A warning sheet on the grid's window; the first button is the default.
    QMessageBox* openSheet(const QString& informativeText, const QString& messageKey,
                           const QString& firstButtonKey, const QString& secondButtonKey,
                           std::function<void(bool first)> answered);

    // The menu of a right click on a filled cell; an empty list offers none.
    virtual QString contextMenuTitleKey() const = 0;
    virtual QVector<ClipMenuItem> contextMenuItems(const GridCell& clicked) = 0;
    virtual bool contextMenuOffered() const { return true; }
    virtual void replacePictureModeChosen(const QString&) {}
    virtual void cancelReplacePictureModeChosen(const QString&) {}
    // Hover preview of the picture grid.
    virtual void pointerEnteredCell(const GridCell&, const QPoint&) {}
    virtual void pointerExitedCell(const QPoint&) {}
    virtual void paintBadge(QPainter&, const QRect&) {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The cell under the pointer for the hover preview: filled, and more than three points of it
    // in view.
    GridCell trackedCellAt(const QPoint& point) const;
    // The pointer is at a point of the grid (x < 0: it left): the hover preview follows.
    void updatePointer(const QPoint& point);
    GridCell hoveredCell_;

private:
    void scheduleGeometryUpdate();
    void pressed(QMouseEvent* event, bool doubleClick);
    void clickReleased(const GridCell& cell);
    void startDrag(const GridCell& cell);
    void buildMenu(QMenu& menu, const QVector<ClipMenuItem>& items, const QString& path);
    void selectDelayed(const GridCell& cell);

    const QString tag_;
    const int verticalSpacing_;
    const bool drawsCellBackground_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_;
    NotificationCenter& center_;
    ClipGridModel model_;
    ThumbnailCache cache_;
    DragStarter dragStarter_;
    bool geometryUpdateQueued_ = false;

    int rememberedSelectedCount_ = 1;
    bool deleteOperationInProgress_ = false;
    QString contextMenuCellTitle_;
    // A plain press on a filled cell, waiting for its release or a drag.
    bool plainPress_ = false;
    bool doubleClick_ = false;
    QPoint pressPoint_;
    Scheduler::TimerId doubleClickTimer_ = 0;
    QPointer<QMessageBox> sheet_;
    QPointer<QMenu> menu_;
};

} // namespace kelvarion
