#pragma once

#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QMenu;

namespace kelvarion {

class KelvarionAVController;

// The capture controller as camera set-up drives it (KelvarionAVController). Thread: main.
class SessionVideoController {
public:
    virtual ~SessionVideoController() = default;
    // Gives the live view its frames and starts the capture session.
    virtual void setMicroscopeView() = 0;
    // Nothing when the camera reports no formats.
    virtual std::optional<QVariantList> getVideoFormats() const = 0;
    virtual std::optional<QVariantMap> getCurrentFormat() const = 0;
    virtual void changeVideoFormat(qint64 formatIndex) = 0;
    virtual qint64 currentVideoDeviceIndex() const = 0;
    virtual void closeVideoDevice() = 0;
    virtual void freezeImage() = 0;
    virtual void setDrawLiveTimeStamp(bool draw) = 0;
    virtual void captureImage() = 0;
    // The capture engine underneath (colour adjustment, recordings); none in a stand-in.
    virtual KelvarionAVController* avController() const { return nullptr; }
};

// What camera set-up asks of the objects around it: the capture controller, the camera menu, the
// key window and the default magnification. What it tells them are its signals. Thread: main.
class CameraSessionHost {
public:
    // initWithDevice:currentAVIndex:; nullptr when no capture device answers to the record.
    virtual std::unique_ptr<SessionVideoController> makeAVController(const QVariantMap& record,
                                                                     qint64 currentAVIndex) = 0;
    // The main window's camera menu; nullptr without a window.
    virtual QMenu* cameraMenu() = 0;
    virtual bool mainWindowIsKey() const = 0;
    // The full-screen window is key while the live view is in full screen.
    virtual bool fullScreenWindowIsKey() const = 0;
    // The magnification a camera of this product starts with.
    virtual float getDefaultMagnificationLevelForPID(int pid) = 0;

protected:
    ~CameraSessionHost() = default;
};

} // namespace kelvarion
