#pragma once

#include "platform/process_state.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace kelvarion {

class AlbumNameController;
class KelvarionSnapshotClipsMatrix;
class Scheduler;
class SettingsStore;
class ThumbnailGridController;

// The application controller's albums: the album popup (item 0 "Default", the user albums, a
// separator and the new-album command), choosing an album (the snapshots' folder follows and the
// picture grid reloads), making one through the album-name sheet, moving selected pictures with
// their thumbnails into another album, and the move of pictures lying loose in the pictures root
// into "Default". Thread: main, except loadAlbumNames, which may list the root on any thread.
class PictureAlbums : public QObject {
    Q_OBJECT
public:
    // Runs the album-name sheet to its end; default: window-modal on the main window, with the
    // scheduler's modal session on meanwhile.
    using NameSheetRunner = std::function<void(AlbumNameController& sheet)>;

    PictureAlbums(SettingsStore& store, ProcessState& state = processState(),
                  QObject* parent = nullptr);

    // The popup gets its first and last two items here; choosing an item acts.
    void setPopup(QComboBox* popup);
    QComboBox* pictureAlbumPopupButton() const { return popup_.data(); }
    void setPictureGrid(KelvarionSnapshotClipsMatrix* grid) { grid_ = grid; }
    void setGridController(ThumbnailGridController* grids) { grids_ = grids; }
    void setSheetWindow(QWidget* window) { sheetWindow_ = window; }
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }
    void setNameSheetRunner(NameSheetRunner runner) { nameSheetRunner_ = std::move(runner); }

    // Lists the albums (on the calling thread) and hands them to the main thread.
    void loadAlbumNames();
    void loadAlbumnNamesOnMainThread(const QStringList& names);
    // The chosen popup item becomes the current album and the picture grid reloads from it.
    void selectPictureAlbum(int index);
    void addNewPictureAlbum();
    void addNewMovieAlbum() {}
    // The selected pictures and their thumbnails move into the album; their cells go and the grid
    // closes the gap.
    void movePicturesToFolder(const QString& album);
    void movePicturesToDefaultFolderWithMessage(bool withMessage);
    // The pictures root changed: the user albums leave the popup (the first and last two items
    // stay), and the first item's album is current.
    void removeUserAlbumItems();
    void selectFirstItem();

    QStringList popupTitles() const;

private:
    void popupActivated(int index);
    void selectCurrentAlbumItem();
    QString albumFolder(const QString& name) const;

    SettingsStore& store_;
    ProcessState& state_;
    QPointer<QComboBox> popup_;
    QPointer<KelvarionSnapshotClipsMatrix> grid_;
    QPointer<ThumbnailGridController> grids_;
    QPointer<QWidget> sheetWindow_;
    Scheduler* scheduler_ = nullptr;
    NameSheetRunner nameSheetRunner_;
    QPointer<QObject> guard_;
};

} // namespace kelvarion
