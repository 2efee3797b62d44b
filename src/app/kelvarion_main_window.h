#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace kelvarion {

class KelvarionDrawView;

// The main window: the live view, the capture and lighting buttons, the camera name, video size,
// magnification and zoom texts, the status line, and the menus. Closing it asks the application
// to quit; the window itself never closes on its own. The live view sits in an area of its own
// without a layout: the area only stretches the view's height, the window handling sets its
// width to the camera's ratio. Esc posts "Stop Recording Movie Notification". Thread: main.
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
    // The camera menu: camera set-up adds its items here.
    QMenu* controlResolutionMenu() const { return controlResolutionMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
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
    void resizeToDelegateSize(const QSize& size);
    // windowWillResize:toSize:, applied once a resize by the user has settled.
    void setWillResize(std::function<QSize(const QSize&)> willResize);

signals:
    // The close button was clicked; the window stays open.
    void closeRequested();
    void quitRequested();
    // windowDidResize: (the live view's area has its new size) and windowDidMove:.
    void liveViewAreaResized();
    void moved();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int menuBarOffset() const;
    void applyWillResize();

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
    QMenu* controlResolutionMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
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
    QTimer* resizeSettled_ = nullptr;
    // The last size asked of the window system, in window terms: its answer is no user resize,
    // and a refusal is not asked again.
    QSize requestedSize_;
};

} // namespace kelvarion
