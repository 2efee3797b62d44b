#pragma once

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
// window fits a small or scaled screen. Esc posts "Stop Recording Movie Notification"; Delete and
// Backspace go to the grid of the tab shown. Thread: main.
class KelvarionMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Room beside and below the live view (the thumbnail grids, the button bar), in pixels.
    static constexpr int kSideColumnWidth = 230;
    static constexpr int kBottomBarHeight = 60;
    // Zoom menu items: tag 1 zooms in, any other tag out.
    static constexpr int kZoomInTag = 1;
    static constexpr int kZoomOutTag = 2;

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
    // The camera menu: camera set-up adds its items here.
    QMenu* controlResolutionMenu() const { return controlResolutionMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QAction* pageSetupAction() const { return pageSetupAction_; }
    // Its shortcut works in every window of the application: it prints the key measurement window.
    QAction* printAction() const { return printAction_; }
    QAction* quitAction() const { return quitAction_; }
    QAction* preferencesAction() const { return preferencesAction_; }
    QAction* colorsAction() const { return colorsAction_; }
    // Opens the live measurement overlay's controls.
    QAction* liveMeasurementAction() const { return liveMeasurementAction_; }
    QAction* zoomInAction() const { return zoomInAction_; }
    QAction* zoomOutAction() const { return zoomOutAction_; }
    QAction* liveTimeStampAction() const { return liveTimeStampAction_; }
    QAction* fullScreenAction() const { return fullScreenAction_; }
    QAction* fontPanelAction() const { return fontPanelAction_; }
    QMenu* captureMenu() const { return captureMenu_; }
    QAction* capturePictureAction() const { return capturePictureAction_; }
    QAction* captureRealTimeMovieAction() const { return captureRealTimeMovieAction_; }
    QAction* captureTimeLapseMovieAction() const { return captureTimeLapseMovieAction_; }
    QAction* freezeAction() const { return freezeAction_; }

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
    QMenu* controlResolutionMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* pageSetupAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* preferencesAction_ = nullptr;
    QAction* colorsAction_ = nullptr;
    QAction* liveMeasurementAction_ = nullptr;
    QAction* zoomInAction_ = nullptr;
    QAction* zoomOutAction_ = nullptr;
    QAction* liveTimeStampAction_ = nullptr;
    QAction* fullScreenAction_ = nullptr;
    QAction* fontPanelAction_ = nullptr;
    QMenu* captureMenu_ = nullptr;
    QAction* capturePictureAction_ = nullptr;
    QAction* captureRealTimeMovieAction_ = nullptr;
    QAction* captureTimeLapseMovieAction_ = nullptr;
    QAction* freezeAction_ = nullptr;
    std::function<QSize(const QSize&)> willResize_;
};

} // namespace kelvarion
