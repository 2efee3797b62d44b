/*
 * Connects one calibration controller to whichever open measurement window shows the image the
 * controller has selected. Opening creates the controller on first need; commands then enter
 * through calibrationAction, whose handlers look the window up afresh by file name each time. A
 * finished measurement becomes a record that is checked, appended to the shared list, saved and
 * handed to the open windows, in that order. Two atomic flags carry a capture request over to
 * snapshot handling. Without a controller, the setters and the window lookup do nothing.
 */
#include "measurement/calibration_router.h"

#include "measurement/calibrated_window.h"
#include "measurement/calibration_controller.h"
#include "measurement/calibration_record.h"
#include "measurement/routed_measurement_window.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/settings_store.h"

#include <cmath>

namespace kelvarion {

// Services is moved first, so the later initializers read services_ and not the emptied parameter;
// this relies on services_ being declared before them. Both flag pointers end up non-null, which
// is why the rest of the class dereferences them unchecked.
CalibrationRouter::CalibrationRouter(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , center_(services_.center ? services_.center : &NotificationCenter::defaultCenter())
    , takeSnapshotFirstWindow_(services_.takeSnapshotFirstWindow ? services_.takeSnapshotFirstWindow
                                                                 : &ownTakeSnapshotFirstWindow_)
    , requestCalibrationImageOpen_(services_.requestCalibrationImageOpen
                                       ? services_.requestCalibrationImageOpen
                                       : &ownRequestCalibrationImageOpen_) {
}

// Defined here because the unique_ptr needs the complete CalibrationController type to delete it,
// and the header only declares that type.
CalibrationRouter::~CalibrationRouter() = default;

// Without a callback the list is empty, so the loops over it simply do not run.
std::vector<RoutedMeasurementWindow*> CalibrationRouter::openedWindows() const {
    return services_.openedMeasurementWindows ? services_.openedMeasurementWindows()
                                              : std::vector<RoutedMeasurementWindow*>();
}

// The first window with the selected file name decides. If it is not a CalibratedWindow the result
// is null, and later windows of the same name are not tried. A non-null result therefore tells
// callers two things: a controller exists, and the cast to CalibratedWindow succeeds.
RoutedMeasurementWindow* CalibrationRouter::matchingWindow() const {
    if (!calibrationController_)
        return nullptr;
    const QString fileName = calibrationController_->selectedImageFilename();
    for (RoutedMeasurementWindow* window : openedWindows())
        if (window->imageFilename() == fileName)
            return dynamic_cast<CalibratedWindow*>(window) ? window : nullptr;
    return nullptr;
}

// ---- Opening and closing

void CalibrationRouter::openCalibrationManager(const QString& fileName) {
    // An existing controller is reused, so a second call points the same window at another
    // picture.
    if (!calibrationController_)
        calibrationController_ = std::make_unique<CalibrationController>(center_);
    CalibrationController& calibration = *calibrationController_;
    calibration.showWindow();
    // The callback is tested before it is called, because calling an empty std::function throws; a
    // missing one counts as no camera.
    calibration.setWhichMicroscopeConnected(services_.microscopeConnected &&
                                            services_.microscopeConnected());
    // Its "EnableLineTool" is answered before the popup is filled.
    calibration.setCalibrationImageName(fileName);
    calibration.updateCalibrationSettingsPopupMenu(services_.calibrationSettings);
    // Set before the signal, so slots already see the manager as open. The signal goes out on each
    // call, even if the window was open before.
    calibrationManagerIsOpened_ = true;
    emit calibrationManagerOpenedChanged(true);
}

// The pointer is emptied at once, so calibrationWindowExists turns false and a repeated call stops
// at the guard. The object itself is destroyed later by the event loop, since its own code may
// still be on the call stack.
void CalibrationRouter::releaseCalibrationWindow() {
    if (!calibrationController_)
        return;
    // The tag comes from inside the window's closing.
    calibrationController_.release()->deleteLater();
    calibrationManagerIsOpened_ = false;
    // Closed without a snapshot: a later ordinary snapshot must not open for a calibration that
    // is gone.
    requestCalibrationImageOpen_->store(false);
    emit calibrationManagerOpenedChanged(false);
}

bool CalibrationRouter::takeCalibrationImageRequest() {
    // Reading and clearing are one atomic step, so one capture request is answered with true a
    // single time.
    return requestCalibrationImageOpen_->exchange(false);
}

void CalibrationRouter::setCalibrationImageName(const QString& fileName) {
    if (!calibrationController_)
        return;
    calibrationController_->setCalibrationImageName(fileName);
    // Tested again because setting the name can send a command back into this router before it
    // returns, and the controller may have been released meanwhile.
    if (calibrationController_)
        calibrationController_->makeKeyAndOrderFront();
}

void CalibrationRouter::setMagnificationTextEntry(float magnification) {
    if (calibrationController_)
        calibrationController_->setMagnificationTextEntry(magnification);
}

void CalibrationRouter::setMeasurementUnitsText(int unitsCode) {
    if (calibrationController_)
        calibrationController_->setMeasurementUnitsText(unitsCode);
}

void CalibrationRouter::setWhichMicroscopeConnected(bool connected) {
    // Unlike the setters above, this also waits for the opened flag; until then
    // openCalibrationManager asks for the camera state itself.
    if (calibrationManagerIsOpened_ && calibrationController_)
        calibrationController_->setWhichMicroscopeConnected(connected);
}

// ---- Commands

void CalibrationRouter::calibrationAction(const QVariant& object) {
    const std::optional<CalibrationCommand> command = calibrationCommandOf(object);
    if (!command)
        return;
    switch (command->kind) {
    case CalibrationCommand::Kind::CaptureImage:
        // No picture is taken here: the next snapshot the user takes is the one.
        takeSnapshotFirstWindow_->store(true);
        // Stays pending until takeCalibrationImageRequest collects it or releaseCalibrationWindow
        // drops it.
        requestCalibrationImageOpen_->store(true);
        break;
    case CalibrationCommand::Kind::EnableLineTool:
        enableLineTool();
        break;
    case CalibrationCommand::Kind::LengthInPixels:
        lengthInPixels();
        break;
    case CalibrationCommand::Kind::SetInputMagnification:
        setInputMagnification();
        break;
    case CalibrationCommand::Kind::DeleteAll:
        deleteAll();
        break;
    case CalibrationCommand::Kind::DeleteTitle:
        deleteTitle(command->title);
        break;
    }
}

void CalibrationRouter::enableLineTool() {
    RoutedMeasurementWindow* window = matchingWindow();
    if (!window)
        return;
    auto* calibrated = dynamic_cast<CalibratedWindow*>(window);
    // Read before the mode changes, so the text entry below receives the value the window had on
    // arrival.
    const float magnification = calibrated->inputMagnification();
    calibrated->setCalibrationMeasurementMode();
    window->setCalibratingDistance(true);
    window->makeKeyAndOrderFront();
    // No null check is needed: matchingWindow finds a window only when there is a controller.
    CalibrationController& calibration = *calibrationController_;
    calibration.setMeasurementUnitsText(calibrated->measurementUnits());
    calibration.setMagnificationTextEntry(magnification);
    calibration.showWindow();
}

void CalibrationRouter::lengthInPixels() {
    if (!calibrationController_)
        return;
    CalibrationController& calibration = *calibrationController_;
    RoutedMeasurementWindow* window = matchingWindow();
    auto* calibrated = window ? dynamic_cast<CalibratedWindow*>(window) : nullptr;
    // With no matching window the controller is still told a length of 0, and the method ends at
    // the check below.
    const float pixels = calibrated ? calibrated->numberOfMeasuredPixels() : 0.0f;
    const float zoom = calibrated ? calibrated->getDigitalZoomValue() : 1.0f;
    calibration.setLengthNumberOfPixels(pixels);
    // Written as a negated comparison so that a NaN length is refused too; "pixels <= 0" would let
    // it through.
    if (!(pixels > 0) || !calibrated)
        return;
    calibration.setCurrentCalibrationFactor(calibrated->currentCalibrationFactor());
    // The length and the calibration factor are handed over before this call, and the record is
    // fetched after it, so the checks below judge the new result.
    calibration.calculateAdjustedMagnification(zoom);
    const QVariantMap record = calibration.calibrationData();
    // An offset of zero or below passes the test that follows, which stops only NaN and infinity;
    // the adjusted level must also be above zero.
    const float offset =
        record.value(QString::fromLatin1(names::kCalibrationAdjustedMag)).toFloat();
    // A zoom or scale of 0 or an overflow would store an offset that is no number for good; the
    // window stays in calibration mode for another try.
    if (!std::isfinite(calibration.adjustedMagnificationLevel()) ||
        !(calibration.adjustedMagnificationLevel() > 0) || !std::isfinite(offset)) {
        calibration.calibrationDataIncompleteWarning(QStringLiteral("PixelWarning"));
        return;
    }
    window->setCalibratingDistance(false);
    if (services_.calibrationSettings)
        services_.calibrationSettings->append(record);
    // Must follow the append, since the whole list is written.
    saveCalibrationSettings();
    calibration.addNewCalibrationSetting();
    for (RoutedMeasurementWindow* open : openedWindows())
        open->setCalibrationSettings(services_.calibrationSettings);
    calibration.currentCalibrationCompleted();
}

void CalibrationRouter::setInputMagnification() {
    RoutedMeasurementWindow* window = matchingWindow();
    if (!window)
        return;
    // A typed 10 is passed on as both the magnification and the adjusted one; no record is made or
    // saved.
    const float magnification = calibrationController_->inputMagnification();
    window->setMagnification(magnification);
    window->setAdjustedMagnification(magnification, false);
}

void CalibrationRouter::deleteAll() {
    // Windows let go of the list before it is emptied. They get it back from this class at the
    // next completed calibration or deleteTitle.
    for (RoutedMeasurementWindow* open : openedWindows())
        open->setCalibrationSettings(nullptr);
    if (services_.calibrationSettings)
        services_.calibrationSettings->clear();
    saveCalibrationSettings();
}

void CalibrationRouter::deleteTitle(const QString& title) {
    // Settings are written only if a record was really removed, while the windows are refreshed
    // either way.
    if (services_.calibrationSettings &&
        removeFirstCalibrationTitled(*services_.calibrationSettings, title))
        saveCalibrationSettings();
    for (RoutedMeasurementWindow* open : openedWindows())
        open->setCalibrationSettings(services_.calibrationSettings);
}

void CalibrationRouter::saveCalibrationSettings() {
    // With no store or no list nothing is written and no error is reported. An empty list is
    // written like any other, which is how deleteAll clears the stored calibrations.
    if (!services_.settings || !services_.calibrationSettings)
        return;
    // The records themselves, not an archive of them.
    services_.settings->setObject(QString::fromLatin1(names::pref::kCalibrationSettings),
                                  *services_.calibrationSettings);
}

} // namespace kelvarion
