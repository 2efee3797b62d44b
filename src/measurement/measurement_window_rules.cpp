/*
 * Works out the values a measuring window needs: which controls a camera gets, text and grid
 * steps, window and full-screen geometry, and numbers taken from picture records or typed text.
 * The functions share no state and can be called in any order. Unusable input gives a fallback,
 * such as a 4:3 ratio, an empty optional or 0.
 */
#include "measurement/measurement_window_rules.h"

#include "camera/pid_ranges.h"
#include "platform/notification_names.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kelvarion {

namespace {

// Cameras without measuring (0: no camera known).
constexpr PidRange kWithoutMeasuring[] = {
    {0},     {0x611}, {0x613},        {0x615}, {0x711}, {0x713}, {0x714},
    {0x841}, {0x871}, {0x9A5, 0x9AC}, {0x9D1}, {0x9D3}, {0x9D6}, {0x9D7},
};
// Cameras that measure without calibrations.
constexpr PidRange kWithoutCalibration[] = {{0x610}, {0x715}, {0x9AD}, {0x9D2}};

// The type test comes first because QVariant would also convert a string or a boolean to a number;
// those, and a missing record entry, give no value.
std::optional<double> numberValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

// An id in neither table gets all controls, so a camera that cannot measure has to be listed.
MeasuringControls measuringControlsFor(int productId) {
    if (inRanges(productId, kWithoutMeasuring))
        return MeasuringControls::None;
    if (inRanges(productId, kWithoutCalibration))
        return MeasuringControls::WithoutCalibration;
    return MeasuringControls::All;
}

int textSizeForPictureWidth(float width) {
    if (width >= 1280)
        return 28;
    if (width >= 1024)
        return 22;
    if (width >= 800)
        return 18;
    if (width >= 640)
        return 14;
    return 12;
}

// The steps match in length within each system: 0.1 mm is 100 µm, and 0.005 inch is 5
// milli-inches.
float gridPitchStep(int unitsCode) {
    switch (unitsCode) {
    case 1:
        return 100.0f;
    case 2:
        return 0.005f;
    case 3:
        return 5.0f;
    default:
        return 0.1f;
    }
}

float pictureRatio(const QSizeF& pictureSize) {
    const double w = pictureSize.width();
    const double h = pictureSize.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w / h))
        return 4.0f / 3.0f;
    return static_cast<float>(w / h);
}

// Rounding absorbs the float ratio's error: width 660, border 20 by 100 and 4:3 give 579.99999,
// which truncation would make 579 instead of 580.
int heightForWidth(int proposedWidth, const QSizeF& border, float ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 4.0f / 3.0f;
    const double viewWidth = std::max(0.0, proposedWidth - border.width());
    return static_cast<int>(std::lround(viewWidth / ratio + border.height()));
}

QRectF fullScreenViewFrame(const QSizeF& screen, const QSizeF& pictureSize) {
    const double pw = pictureSize.width();
    const double ph = pictureSize.height();
    if (!(pw > 0) || !(ph > 0) || !(screen.width() > 0) || !(screen.height() > 0))
        return QRectF(QPointF(0, 0), screen);
    // Fitted to the height, as wide as that makes the picture; narrower screens fit the width.
    double width = screen.height() / ph * pw;
    double height = screen.height();
    // A 1600x1200 picture on a 1920x1080 screen stays 1440 wide, at x 240; a 3840x1080 one is cut
    // to 1920x540, at y 270.
    if (width > screen.width()) {
        width = screen.width();
        height = screen.width() / pw * ph;
    }
    return QRectF((screen.width() - width) * 0.5, (screen.height() - height) * 0.5, width, height);
}

std::optional<float> calibratedMagnification(float magnification, float offset) {
    const float adjusted = magnification - offset;
    if (!std::isfinite(adjusted) || !(adjusted > 0))
        return std::nullopt;
    return adjusted;
}

// Each entry is checked alone, and a bad one keeps its field's default. A zoom of exactly 1 is
// taken, a magnification of 1 is not.
PictureRecordValues pictureRecordValues(const QVariantMap& record) {
    PictureRecordValues values;
    if (const auto zoom = numberValue(record.value(QString::fromLatin1(names::kDigtalZoom)));
        zoom && std::isfinite(*zoom) && *zoom >= 1.0)
        values.digitalZoom = static_cast<float>(*zoom);
    if (const auto mag = numberValue(record.value(QString::fromLatin1(names::kMagnification)));
        mag && std::isfinite(*mag) && *mag > 1.0)
        values.magnification = static_cast<float>(*mag);
    const QVariant comment = record.value(QString::fromLatin1(names::kTextComment));
    if (comment.typeId() == QMetaType::QString)
        values.comment = comment.toString();
    if (const auto pid = numberValue(record.value(QString::fromLatin1(names::kProductID)));
        pid && *pid >= 0 && *pid <= 0xFFFF && std::floor(*pid) == *pid)
        values.productId = static_cast<int>(*pid);
    return values;
}

// A comma is a decimal point, never a thousands separator: "1,234" gives 1.234, and "1.234,5"
// fails and gives 0.
float typedNumber(const QString& text) {
    QString digits = text.trimmed();
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float value = digits.toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

// Seven significant digits hide the float's tail, so 0.1f shows as 0.1.
QString shownNumber(float value) {
    return QString::number(static_cast<double>(value), 'g', 7);
}

} // namespace kelvarion
