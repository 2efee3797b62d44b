/*
 * Packs calibration commands and records into QVariants, reads them back with type checks, and
 * does the arithmetic behind a calibration. Titles need not be unique: looking up an offset
 * favours the last match, while removal takes the first.
 */
#include "measurement/calibration_record.h"

#include "platform/notification_names.h"

#include <cmath>

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

QVariant calibrationCommandObject(const CalibrationCommand& command) {
    return QVariant::fromValue(command);
}

std::optional<CalibrationCommand> calibrationCommandOf(const QVariant& object) {
    // Compared exactly, because value() on a foreign type would return a default command, and its
    // kind is DeleteTitle.
    if (object.metaType() != QMetaType::fromType<CalibrationCommand>())
        return std::nullopt;
    return object.value<CalibrationCommand>();
}

float calibrationAdjustedMagnification(float pixels, float zoom, float calibrationFactor,
                                       float knownLength) {
    // For example 500 pixels at zoom 2, factor 5 and length 10 give 250, then 50, then 5. Merging
    // the divisions could round differently.
    float adjusted = pixels / zoom;
    adjusted = adjusted / calibrationFactor;
    adjusted = adjusted / knownLength;
    return adjusted;
}

bool isUsableCalibrationInput(float value) {
    // The finite test is needed as well, since infinity is above 0.
    return std::isfinite(value) && value > 0.0f;
}

QVariantMap calibrationRecord(const QString& title, float adjustedMagnificationOffset) {
    return {
        {key(names::kCalibrationTitle), title},
        {key(names::kCalibrationAdjustedMag), QVariant::fromValue(adjustedMagnificationOffset)}};
}

QString calibrationTitleOf(const QVariant& record) {
    if (record.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant title = record.toMap().value(key(names::kCalibrationTitle));
    // A title of another type counts as none rather than being converted to text.
    return title.typeId() == QMetaType::QString ? title.toString() : QString();
}

std::optional<float> calibrationOffsetTitled(const QVariantList* calibrations,
                                             const QString& title) {
    if (!calibrations)
        return std::nullopt;
    std::optional<float> offset;
    // Runs to the end so that a later match wins, but an unusable offset does not replace an
    // earlier good one: 2 followed by NaN gives 2.
    for (const QVariant& entry : *calibrations) {
        const QVariantMap record = entry.toMap();
        if (record.value(key(names::kCalibrationTitle)).toString() != title)
            continue;
        bool ok = false;
        const float value = record.value(key(names::kCalibrationAdjustedMag)).toFloat(&ok);
        if (ok && std::isfinite(value))
            offset = value;
    }
    return offset;
}

bool removeFirstCalibrationTitled(QVariantList& calibrations, const QString& title) {
    for (qsizetype i = 0; i < calibrations.size(); ++i) {
        // The map test matters for an empty title, which an entry that is no record would
        // otherwise match.
        if (calibrations[i].typeId() == QMetaType::QVariantMap &&
            calibrationTitleOf(calibrations[i]) == title) {
            calibrations.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace kelvarion
