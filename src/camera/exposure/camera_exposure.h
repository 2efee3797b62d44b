#pragma once

#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QMenu;
class QWidget;

namespace kelvarion {

class AutoExposureController;
class LEDControl;
class Scheduler;

// The exposure window of the camera in use, as the application controller runs it: the
// "AutoExposure" item (tag 1713) of the camera menu for the products with an exposure window,
// and the window opened from it as a window-modal sheet on the main window. The window is made
// on first use and made anew once the camera's device interface has changed, so that it never
// holds the interface of a closed camera. Thread: main.
class CameraExposure {
public:
    static constexpr int kAutoExposureTag = 1713;
    using SheetRunner = std::function<void(QDialog&)>;

    struct Services {
        // Its modal session holds the default-mode timers (the button poll) while the sheet
        // runs. Required.
        Scheduler* scheduler = nullptr;
        Pauser* pauser = nullptr; // the 50 µs pauses; default: the real one
        // The camera's device object: its product ID and device interface.
        std::function<LEDControl*()> firstLEDControl;
    };

    explicit CameraExposure(Services services);
    ~CameraExposure();
    CameraExposure(const CameraExposure&) = delete;
    CameraExposure& operator=(const CameraExposure&) = delete;

    // The window the sheet runs on; may be null.
    void setMainWindow(QWidget* window);
    // Runs the sheet to its end; by default a window-modal exec with the scheduler's modal
    // session on.
    void setSheetRunner(SheetRunner runner) { sheetRunner_ = std::move(runner); }

    // addAutoExposureMenu for a product with an exposure window: the item at the end of the
    // camera menu (none without a menu). False for any other product: nothing is added.
    bool addAutoExposureMenuForPID(int pid, QMenu* cameraMenu);
    // The item's action: only while the main window is the key window.
    void openAutoExposureWindow();

    AutoExposureController* autoExposureController() const;

private:
    void runSheet(QDialog& sheet);

    Services services_;
    QPointer<QWidget> mainWindow_;
    QPointer<AutoExposureController> autoExposureController_;
    SheetRunner sheetRunner_;
    // Context of the menu item's connection: it ends with this object.
    QObject connections_;
};

} // namespace kelvarion
