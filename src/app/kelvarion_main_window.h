#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace kelvarion {

class KelvarionDrawView;

// The main window: the live view, the capture and lighting buttons, the camera name, video size,
// magnification and zoom texts, the status line, and the menus. Closing it asks the application
// to quit; the window itself never closes on its own. Thread: main.
class KelvarionMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Room beside and below the live view (the thumbnail grids, the button bar), in pixels.
    static constexpr int kSideColumnWidth = 230;
    static constexpr int kBottomBarHeight = 60;

    explicit KelvarionMainWindow(QWidget* parent = nullptr);
    ~KelvarionMainWindow() override;

    KelvarionDrawView* microscopeDrawView() const { return microscopeDrawView_; }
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
    QAction* quitAction() const { return quitAction_; }

    void centerOnScreen();

signals:
    // The close button was clicked; the window stays open.
    void closeRequested();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    KelvarionDrawView* microscopeDrawView_ = nullptr;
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
    QAction* quitAction_ = nullptr;
};

} // namespace kelvarion
