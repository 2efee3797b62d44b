#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// A command of "Calibration Notification". It travels as this typed value, never as a string, so a
// calibration titled like a command word is deleted like any other title and runs nothing.
struct CalibrationCommand {
    enum class Kind {
        CaptureImage,
        EnableLineTool,
        LengthInPixels,
        SetInputMagnification,
        DeleteAll,
        // Deletes the first calibration of the title.
        DeleteTitle,
    };
    Kind kind = Kind::DeleteTitle;
    QString title;

    friend bool operator==(const CalibrationCommand&, const CalibrationCommand&) = default;
};

// The notification's object for the command; nothing for any other object.
QVariant calibrationCommandObject(const CalibrationCommand& command);
std::optional<CalibrationCommand> calibrationCommandOf(const QVariant& object);

// The magnification at which a line of that many pixels is the known length long: pixels / zoom
// / calibration factor / length, in single precision and in exactly this order.
float calibrationAdjustedMagnification(float pixels, float zoom, float calibrationFactor,
                                       float knownLength);

// A typed magnification or known length that a calibration can use: finite and above 0.
bool isUsableCalibrationInput(float value);

// The Calibration record: {"CalibrationTitle": title, "CalibrationAdjustedMag": offset (float)}.
QVariantMap calibrationRecord(const QString& title, float adjustedMagnificationOffset);
// The title of a record read from the settings; empty for anything that is not a record with a
// string title.
QString calibrationTitleOf(const QVariant& record);

// The offset of the calibration of the title in the list (the last of equal titles), read with
// care: the list comes from the settings file. Nothing without a record of a finite offset.
std::optional<float> calibrationOffsetTitled(const QVariantList* calibrations,
                                             const QString& title);

// Removes the first record of the title; false when there is none.
bool removeFirstCalibrationTitled(QVariantList& calibrations, const QString& title);

} // namespace kelvarion

Q_DECLARE_METATYPE(kelvarion::CalibrationCommand)
