#pragma once

#include "app/set_up_capture_controller.h"

#include <QVariantMap>

#include <memory>

class QMenu;

namespace kelvarion {

// What camera set-up asks of the objects around it: the capture controller, the camera menu, the
// key window and the default magnification. What it tells them are its signals. Thread: main.
class CameraSetUpHost {
public:
    // initWithDevice:currentAVIndex:; nullptr when no capture device answers to the record.
    virtual std::unique_ptr<SetUpCaptureController> makeAVController(const QVariantMap& record,
                                                                     qint64 currentAVIndex) = 0;
    // The main window's camera menu; nullptr without a window.
    virtual QMenu* cameraMenu() = 0;
    virtual bool mainWindowIsKey() const = 0;
    // The full-screen window is key while the live view is in full screen.
    virtual bool fullScreenWindowIsKey() const = 0;
    // The magnification a camera of this product starts with.
    virtual float getDefaultMagnificationLevelForPID(int pid) = 0;

protected:
    ~CameraSetUpHost() = default;
};

} // namespace kelvarion
