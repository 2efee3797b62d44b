#pragma once

#include <QFont>
#include <QString>
#include <QVariant>

#include <cstddef>

class QWidget;

namespace kelvarion {

// The open measurement windows (the controller's list of them), as the controller's life cycle
// and notification handlers use them: counted and closed at quit, released when one reports
// closing, opened for picture files handed to the application, and the measurement windows'
// notifications routed. The measurement windows implement it.
// Thread: main.
class MeasurementWindows {
public:
    virtual ~MeasurementWindows() = default;

    virtual std::size_t count() const = 0;
    // Asks each open window to close, going through a copy of the list. A window closes at once
    // (and posts "Release Measurement Window Notification") unless it has unsaved changes.
    virtual void performCloseAll() = 0;
    // Drops the window that the release notification names (its last entry in the list).
    virtual void release(const QVariant& window) = 0;
    // Opens the picture in a measurement window (one window per file name).
    virtual void openThisMeasurementImage(const QString& path) = 0;

    // The notifications of the measurement windows, by their objects.
    virtual void updateMeasurementData(const QVariant&) {}
    virtual void releaseThisWindow(const QString&) {}
    virtual void openMeasurementTextComment(const QVariant&) {}
    virtual void measurementTextCommentTextFieldAction(const QVariant&) {}
    // "Calibration Notification" of the calibration window.
    virtual void calibrationAction(const QVariant&) {}
    // The magnifier window's menu action.
    virtual void openMagnifyingGlassWindow() {}
    // Esc: the first window in full screen leaves it; false when none is.
    virtual bool leaveFullScreen() { return false; }
    // A font picked in the font panel for the windows shown in that window.
    virtual void setFontOfWindowsIn(QWidget*, const QFont&) {}
    // Page Setup and Print while a measurement window is key: that window lays out or prints.
    virtual void runPageLayoutForKeyWindow() {}
    virtual void printKeyWindow() {}
    // Save As and Share: the key measurement window saves its measured picture as a new file or
    // sends it by e-mail. False and nothing while none is key.
    virtual bool hasKeyWindow() const { return false; }
    virtual void saveKeyWindowAs() {}
    virtual void shareKeyWindow() {}
};

} // namespace kelvarion
