/*
 * Offers the exposure window in the camera menu and runs it as a sheet when the item is picked.
 * The dialog is kept between openings, so its state survives, and is replaced when the LED control
 * reports another device interface. While it runs, the scheduler is told that a modal session is
 * active.
 */
#include "camera/exposure/camera_exposure.h"

#include "camera/auto_exposure.h"
#include "camera/exposure/auto_exposure_controller.h"
#include "camera/led_control.h"
#include "platform/menu_action.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kelvarion {

CameraExposure::CameraExposure(Services services)
    : services_(std::move(services)) {
    Q_ASSERT(services_.scheduler);
    if (!services_.pauser)
        services_.pauser = &defaultPauser();
}

CameraExposure::~CameraExposure() {
    // Deleting null does nothing, so this also holds when no window was ever opened.
    delete autoExposureController_.data();
}

AutoExposureController* CameraExposure::autoExposureController() const {
    return autoExposureController_.data();
}

void CameraExposure::setMainWindow(QWidget* window) {
    mainWindow_ = window;
}

// The result tells whether the camera supports auto exposure, not whether an item was added: with
// a null menu it can still be true.
bool CameraExposure::addAutoExposureMenuForPID(int pid, QMenu* cameraMenu) {
    if (!AutoExposure::supportsAutoExposure(pid))
        return false;
    if (cameraMenu) {
        QAction* item = cameraMenu->addAction(localizedString(QStringLiteral("AutoExposure")));
        item->setData(kAutoExposureTag);
        setMenuAction(item, MenuAction::Other);
        QObject::connect(item, &QAction::triggered, &connections_,
                         [this] { openAutoExposureWindow(); });
    }
    return true;
}

void CameraExposure::openAutoExposureWindow() {
    if (!mainWindow_ || !mainWindow_->isActiveWindow())
        return;
    LEDControl* led = services_.firstLEDControl ? services_.firstLEDControl() : nullptr;
    if (!led)
        return;
    const DeviceInterface device = led->getDeviceInterface();
    // An existing dialog keeps talking to the interface it was made with, so it cannot serve
    // another one.
    if (autoExposureController_ && autoExposureController_->device() != device) {
        delete autoExposureController_.data();
        autoExposureController_ = nullptr;
    }
    if (!autoExposureController_)
        autoExposureController_ = new AutoExposureController(led->productID(), device,
                                                             mainWindow_.data(), *services_.pauser);
    runSheet(*autoExposureController_);
}

void CameraExposure::runSheet(QDialog& sheet) {
    Scheduler& scheduler = *services_.scheduler;
    // The earlier flag is put back at the end, so a sheet run inside another modal session does
    // not end that session's mark.
    const bool wasModal = scheduler.modalSessionActive();
    scheduler.setModalSessionActive(true);
    if (sheetRunner_) {
        // The runner has to block until the sheet is done, as exec() does, because the modal flag
        // is put back as soon as it returns.
        sheetRunner_(sheet);
    } else {
        sheet.setWindowModality(Qt::WindowModal);
        sheet.exec();
    }
    scheduler.setModalSessionActive(wasModal);
}

} // namespace kelvarion
