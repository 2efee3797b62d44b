#pragma once

#include "app/main_menu.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace kelvarion {

class KelvarionDrawView;
class KelvarionMovieClipsMatrix;
class KelvarionSnapshotClipsMatrix;

// The main window: the live view with the capture and lighting buttons and the status line below
// it (the camera name, video size, magnification and zoom texts beside the status), and beside
// them the thumbnail tabs: the picture grid of the current album under the album popup, and the
// movie grid. Closing it asks the application to quit; the window itself never closes on its
// own. The live view sits in a black area of its own without a layout, which the window handling
// fills with the whole picture at the camera's ratio; every part of the window can shrink, so the
// window fits a small or scaled screen. Its bar shows the application's menu. Esc posts "Stop
// Recording Movie Notification"; Delete and Backspace go to the grid of the tab shown.
// Thread: main.
class KelvarionMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Room beside and below the live view (the thumbnail grids, the button bar), in pixels.
    static constexpr int kSideColumnWidth = 230;
    static constexpr int kBottomBarHeight = 60;

    explicit KelvarionMainWindow(QWidget* parent = nullptr);
    ~KelvarionMainWindow() override;

    KelvarionDrawView* microscopeDrawView() const { return microscopeDrawView_; }
    QWidget* liveViewArea() const { return liveViewArea_; }
    QLabel* statusMessageText() const { return statusMessageText_; }
    QLabel* qtVideoDriverName() const { return qtVideoDriverName_; }
    QLabel* qtActualImageResolutionText() const { return qtActualImageResolutionText_; }
    QLabel* realtimeMagnificationText() const { return realtimeMagnificationText_; }
    QLabel* digitalZoomText() const { return digitalZoomText_; }
    QPushButton* toggleFullScreenButton() const { return toggleFullScreenButton_; }
    QPushButton* toggleLEDButton() const { return toggleLEDButton_; }
    QPushButton* snapshotButton() const { return snapshotButton_; }
    QPushButton* captureRealTimeVideoButton() const { return captureRealTimeVideoButton_; }
    QPushButton* captureTimeLapseButton() const { return captureTimeLapseButton_; }
    KelvarionSnapshotClipsMatrix* snapshotClipsMatrix() const { return snapshotClipsMatrix_; }
    KelvarionMovieClipsMatrix* movieClipsMatrix() const { return movieClipsMatrix_; }
    QComboBox* pictureAlbumPopupButton() const { return pictureAlbumPopupButton_; }
    QTabWidget* thumbnailTabs() const { return thumbnailTabs_; }
    // The application's menu, which every measurement window's bar shows too.
    MainMenu& mainMenu() const { return *mainMenu_; }
    // Its menus and items.
    QMenu* controlResolutionMenu() const { return mainMenu_->cameraMenu(); }
    QMenu* viewMenu() const { return mainMenu_->viewMenu(); }
    QMenu* fileMenu() const { return mainMenu_->fileMenu(); }
    QMenu* captureMenu() const { return mainMenu_->captureMenu(); }
    QAction* pageSetupAction() const { return mainMenu_->pageSetupAction(); }
    QAction* printAction() const { return mainMenu_->printAction(); }
    QAction* quitAction() const { return mainMenu_->quitAction(); }
    QAction* preferencesAction() const { return mainMenu_->preferencesAction(); }
    QAction* colorsAction() const { return mainMenu_->colorsAction(); }
    QAction* liveMeasurementAction() const { return mainMenu_->liveMeasurementAction(); }
    QAction* zoomInAction() const { return mainMenu_->zoomInAction(); }
    QAction* zoomOutAction() const { return mainMenu_->zoomOutAction(); }
    QAction* liveTimeStampAction() const { return mainMenu_->liveTimeStampAction(); }
    QAction* fullScreenAction() const { return mainMenu_->fullScreenAction(); }
    QAction* fontPanelAction() const { return mainMenu_->fontPanelAction(); }
    QAction* capturePictureAction() const { return mainMenu_->capturePictureAction(); }
    QAction* captureRealTimeMovieAction() const { return mainMenu_->captureRealTimeMovieAction(); }
    QAction* captureTimeLapseMovieAction() const {
        return mainMenu_->captureTimeLapseMovieAction();
    }
    QAction* freezeAction() const { return mainMenu_->freezeAction(); }

    void centerOnScreen();

    // The size the window delegate reasons about: the window without a menu bar inside it.
    QSize delegateSize() const;
    // A size asked for by the application (camera set-up, a new format), kept on the screen.
    void resizeToDelegateSize(const QSize& size);
    // windowWillResize:toSize:, for a size asked for on the window's own account, so that it
    // keeps the camera's rule on a screen too small for it. A size the user or the window manager
    // gives the window is kept as it is: the live view fits into whatever area it leaves (a
    // resize asked for afterwards is refused silently by a tiling or maximising window manager,
    // and the window would then paint at a size it does not have).
    void setWillResize(std::function<QSize(const QSize&)> willResize);

signals:
    // The close button was clicked; the window stays open.
    void closeRequested();
    void quitRequested();
    // windowDidResize: (the live view's area has its new size) and windowDidMove:.
    void liveViewAreaResized();
    void moved();
    // The thumbnail tabs show the tab at index (0 pictures, 1 movies).
    void thumbnailTabChanged(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a window manager's frame takes beside the window, until the window has its frame.
    static constexpr QSize kFrameAllowance{16, 48};

    int menuBarOffset() const;
    // The window's room on its screen, less its frame.
    QSize screenRoom() const;
    // A delegate size that fits the screen: with the width-to-height rule, the widest that does.
    QSize fittingScreen(const QSize& wanted) const;

    KelvarionDrawView* microscopeDrawView_ = nullptr;
    QWidget* liveViewArea_ = nullptr;
    QLabel* statusMessageText_ = nullptr;
    QLabel* qtVideoDriverName_ = nullptr;
    QLabel* qtActualImageResolutionText_ = nullptr;
    QLabel* realtimeMagnificationText_ = nullptr;
    QLabel* digitalZoomText_ = nullptr;
    QPushButton* toggleFullScreenButton_ = nullptr;
    QPushButton* toggleLEDButton_ = nullptr;
    QPushButton* snapshotButton_ = nullptr;
    QPushButton* captureRealTimeVideoButton_ = nullptr;
    QPushButton* captureTimeLapseButton_ = nullptr;
    KelvarionSnapshotClipsMatrix* snapshotClipsMatrix_ = nullptr;
    KelvarionMovieClipsMatrix* movieClipsMatrix_ = nullptr;
    QComboBox* pictureAlbumPopupButton_ = nullptr;
    QTabWidget* thumbnailTabs_ = nullptr;
    MainMenu* mainMenu_ = nullptr;
    std::function<QSize(const QSize&)> willResize_;
};

} // namespace kelvarion
