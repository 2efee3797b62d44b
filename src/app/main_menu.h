#pragma once

#include "app/menu_validation.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kelvarion {

// The application's main menu: one set of menus and items that every window with a menu bar
// shows (the main window and each measurement window, each with a bar of its own), so that an
// item chosen in a window's own bar acts while that window is key. The items carry their tag in
// their data and their action (menu_action.h), by which validate() enables and ticks them; the
// camera's items that camera set-up adds to the camera menu follow the same rules. The menu asks
// for validation (validationDue) whenever its items are about to be seen or used: a menu opens,
// a key is pressed that may be a shortcut, an item was chosen. The edit items act on the text
// field with the keyboard focus, the window items on the windows that show the menu.
// Thread: main.
class MainMenu : public QObject {
    Q_OBJECT
public:
    // Zoom items: tag 1 zooms in, any other tag out.
    static constexpr int kZoomInTag = 1;
    static constexpr int kZoomOutTag = 2;
    // The compression items' tags, stored as "StreamingVideoFormat".
    static constexpr int kCompressionMJPEGTag = 0;
    static constexpr int kCompressionYUVTag = 1;

    explicit MainMenu(QObject* parent = nullptr);
    ~MainMenu() override;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // The menus in the bar, in order.
    void attachTo(QMenuBar* bar);
    // A bar of its own at the top of the layout of a window without one.
    QMenuBar* addMenuBar(QWidget* window);
    // The windows whose bars show the menu, those still there.
    QList<QWidget*> windows() const;

    // Applies the rules to every item with an action, the submenus' included, and the edit items
    // to the focused text field.
    void validate(const MenuState& state);
    // The rules applied to the items of one menu and its submenus.
    static void validateItems(QMenu* menu, const MenuState& state);

    QMenu* applicationMenu() const { return applicationMenu_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* captureMenu() const { return captureMenu_; }
    // controlResolutionMenu's submenu: camera set-up adds its items at its end.
    QMenu* cameraMenu() const { return cameraMenu_; }
    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* compressionMenu() const { return compressionMenu_; }
    QList<QMenu*> menus() const;

    QAction* preferencesAction() const { return preferencesAction_; }
    QAction* quitAction() const { return quitAction_; }
    QAction* openSelectedImageAction() const { return openSelectedImageAction_; }
    QAction* saveAsAction() const { return saveAsAction_; }
    QAction* shareAction() const { return shareAction_; }
    QAction* pageSetupAction() const { return pageSetupAction_; }
    QAction* printAction() const { return printAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    QAction* cutAction() const { return cutAction_; }
    QAction* copyAction() const { return copyAction_; }
    QAction* pasteAction() const { return pasteAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }
    QAction* zoomInAction() const { return zoomInAction_; }
    QAction* zoomOutAction() const { return zoomOutAction_; }
    QAction* liveTimeStampAction() const { return liveTimeStampAction_; }
    QAction* fullScreenAction() const { return fullScreenAction_; }
    QAction* fontPanelAction() const { return fontPanelAction_; }
    QAction* colorsAction() const { return colorsAction_; }
    QAction* liveMeasurementAction() const { return liveMeasurementAction_; }
    QAction* magnifierAction() const { return magnifierAction_; }
    QAction* snapshotAction() const { return snapshotAction_; }
    QAction* capturePictureAction() const { return capturePictureAction_; }
    QAction* captureRealTimeMovieAction() const { return captureRealTimeMovieAction_; }
    QAction* captureTimeLapseMovieAction() const { return captureTimeLapseMovieAction_; }
    QAction* freezeAction() const { return freezeAction_; }
    QList<QAction*> compressionActions() const;
    QAction* minimizeAction() const { return minimizeAction_; }

signals:
    void validationDue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* addMenu(const char* titleKey);
    QAction* addItem(QMenu* menu, const char* titleKey, MenuAction action);
    void buildApplicationAndFileMenus();
    void buildEditMenu();
    void buildViewAndCaptureMenus();
    void buildCameraMenu();
    void buildWindowMenu();
    void listWindows();
    // Validation asked for when the menu opens and after one of its items was chosen.
    void watchMenu(QMenu* menu);
    void validateEditItems();

    // Parentless: a menu opened from any window's bar belongs to that window's screen.
    std::vector<std::unique_ptr<QMenu>> menus_;
    QList<QPointer<QMenuBar>> bars_;
    QMenu* applicationMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* captureMenu_ = nullptr;
    QMenu* cameraMenu_ = nullptr;
    QMenu* compressionMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* preferencesAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* openSelectedImageAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* shareAction_ = nullptr;
    QAction* pageSetupAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QAction* zoomInAction_ = nullptr;
    QAction* zoomOutAction_ = nullptr;
    QAction* liveTimeStampAction_ = nullptr;
    QAction* fullScreenAction_ = nullptr;
    QAction* fontPanelAction_ = nullptr;
    QAction* colorsAction_ = nullptr;
    QAction* liveMeasurementAction_ = nullptr;
    QAction* magnifierAction_ = nullptr;
    QAction* snapshotAction_ = nullptr;
    QAction* capturePictureAction_ = nullptr;
    QAction* captureRealTimeMovieAction_ = nullptr;
    QAction* captureTimeLapseMovieAction_ = nullptr;
    QAction* freezeAction_ = nullptr;
    QAction* minimizeAction_ = nullptr;
    // The window list's entries, made anew each time the window menu opens.
    QList<QAction*> windowEntries_;
};

} // namespace kelvarion
