#pragma once

#include <QString>
#include <QVariant>

#include <cstddef>

namespace kelvarion {

// The open measurement windows (the controller's list of them), as the controller's life cycle
// uses them: counted and closed at quit, released when one reports closing, and opened for
// picture files handed to the application. The measurement windows implement it.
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
};

// Until the measurement windows exist: none is ever open; a picture handed over is logged.
class NoMeasurementWindows final : public MeasurementWindows {
public:
    std::size_t count() const override { return 0; }
    void performCloseAll() override {}
    void release(const QVariant&) override {}
    void openThisMeasurementImage(const QString& path) override;
};

} // namespace kelvarion
