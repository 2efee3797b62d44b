#pragma once

#include "measurement/calibration_window_access.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kelvarion {

class CalibrationController;
class NotificationCenter;
class RoutedMeasurementWindow;
class SettingsStore;

// The calibration side of the application controller's hub: opens the calibration window for a
// picture (openCalibrationManager:), answers every command of "Calibration Notification"
// (calibrationAction:) on the measurement window that shows the calibration picture, keeps the
// application's calibrations and writes them whole to "CalibrationSettings" after each change.
// The measurement routing reaches it as its CalibrationWindowAccess. Thread: main.
class CalibrationRouter : public QObject, public CalibrationWindowAccess {
    Q_OBJECT
public:
    struct Services {
        // The open measurement windows in the order they opened.
        std::function<std::vector<RoutedMeasurementWindow*>()> openedMeasurementWindows;
        // The application's calibrations, the list every window holds by reference.
        QVariantList* calibrationSettings = nullptr;
        // "CalibrationSettings" is written here.
        SettingsStore* settings = nullptr;
        // Snapshot saving's flags: a snapshot is pending, and the next one is to be calibrated
        // with. Flags of the router's own when null.
        std::atomic<bool>* takeSnapshotFirstWindow = nullptr;
        std::atomic<bool>* requestCalibrationImageOpen = nullptr;
        // Whether a camera is connected; none without it.
        std::function<bool()> microscopeConnected;
        NotificationCenter* center = nullptr;
    };

    explicit CalibrationRouter(Services services, QObject* parent = nullptr);
    ~CalibrationRouter() override;

    // "Calibration Notification": its object is a CalibrationCommand; anything else is ignored.
    void calibrationAction(const QVariant& object);
    // Camera set-up tells the open window whether a camera is connected.
    void setWhichMicroscopeConnected(bool connected);

    CalibrationController* calibrationController() const { return calibrationController_.get(); }
    bool requestCalibrationImageOpen() const { return requestCalibrationImageOpen_->load(); }

    // CalibrationWindowAccess
    bool calibrationWindowExists() const override { return calibrationController_ != nullptr; }
    bool calibrationManagerIsOpened() const override { return calibrationManagerIsOpened_; }
    void openCalibrationManager(const QString& fileName) override;
    bool takeCalibrationImageRequest() override;
    void setCalibrationImageName(const QString& fileName) override;
    void setMagnificationTextEntry(float magnification) override;
    void setMeasurementUnitsText(int unitsCode) override;
    void releaseCalibrationWindow() override;

signals:
    // The window opened or closed (calibrationManagerIsOpened).
    void calibrationManagerOpenedChanged(bool open);

private:
    RoutedMeasurementWindow* matchingWindow() const;
    std::vector<RoutedMeasurementWindow*> openedWindows() const;
    void enableLineTool();
    void lengthInPixels();
    void setInputMagnification();
    void deleteAll();
    void deleteTitle(const QString& title);
    void saveCalibrationSettings();

    Services services_;
    NotificationCenter* center_;
    std::atomic<bool> ownTakeSnapshotFirstWindow_{false};
    std::atomic<bool> ownRequestCalibrationImageOpen_{false};
    std::atomic<bool>* takeSnapshotFirstWindow_;
    std::atomic<bool>* requestCalibrationImageOpen_;
    std::unique_ptr<CalibrationController> calibrationController_;
    bool calibrationManagerIsOpened_ = false;
};

} // namespace kelvarion
