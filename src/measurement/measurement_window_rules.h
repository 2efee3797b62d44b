#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kelvarion {

// The arithmetic and the choices of a measurement window that need no window: which controls a
// camera keeps, the text size, the pitch steps, the window and full-screen geometry, the
// calibrated magnification and the values taken from a picture record.

// The measuring controls a picture's camera keeps.
enum class MeasuringControls {
    All,
    // Without the calibration popup and the adjusted magnification.
    WithoutCalibration,
    // Without magnification, units, calibration, help, grid and every measuring tool.
    None,
};
MeasuringControls measuringControlsFor(int productId);

// The text size of a picture's labels, comment and time stamp by its width.
int textSizeForPictureWidth(float width);

// One step of the grid pitch in the pitch's unit (Units code).
float gridPitchStep(int unitsCode);

// Width over height; 4:3 for a picture without extent, so nothing divides by a zero size.
float pictureRatio(const QSizeF& pictureSize);

// The window height for a proposed width that keeps the picture area at the ratio; the border is
// what the window has around the view.
int heightForWidth(int proposedWidth, const QSizeF& border, float ratio);

// The view's frame in a full-screen window of the given screen size: the picture as large as the
// screen allows at its own aspect, centred. The whole screen for a picture without extent.
QRectF fullScreenViewFrame(const QSizeF& screen, const QSizeF& pictureSize);

// Magnification less the calibration's offset; nothing when that is not a positive number, which
// would make every length negative or infinite.
std::optional<float> calibratedMagnification(float magnification, float offset);

// The values a picture record brings to its window, each checked: the record is read from a file.
struct PictureRecordValues {
    // "DigtalZoom": 1.0 unless a finite number of at least 1.
    float digitalZoom = 1.0f;
    // "Magnification": only a finite number above 1.0.
    std::optional<float> magnification;
    // "TextComment": only a string.
    std::optional<QString> comment;
    // "ProductID": an integer in 0..0xFFFF, else 0.
    int productId = 0;
};
PictureRecordValues pictureRecordValues(const QVariantMap& record);

// A typed number: C-locale digits, a decimal comma taken as the point; 0 for anything else.
float typedNumber(const QString& text);
// A number as the window shows it, whatever the locale.
QString shownNumber(float value);

} // namespace kelvarion
