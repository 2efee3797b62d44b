#pragma once

#include "measurement/measurement_values.h"

#include <QString>

#include <optional>

namespace kelvarion {

// The texts of measured values by Units code. Literal formats and strings-table formats are filled
// by the checked formatter. A value that is not a finite number gives no text; a code that names
// no unit uses the millimetre texts.

std::optional<QString> lengthText(float length, int unitsCode);
std::optional<QString> runningTotalText(float total, int unitsCode);
std::optional<QString> angleText(float degrees);
std::optional<QString> circleRadiusText(const CircleValues& values, int unitsCode);
std::optional<QString> circleDiameterText(const CircleValues& values, int unitsCode);
std::optional<QString> polygonAreaText(float area, float perimeter, int unitsCode);
std::optional<QString> freehandAreaText(float area, int unitsCode);

// The length the scale bar stands for, in units: 1 mm, 1000 µm, 0.05 in, 50 mil.
float scaleBarUnitLength(int unitsCode);
QString scaleBarText(int unitsCode);

QString gridPitchText(float pitch, int unitsCode);

// "yyyy-MM-dd HH:mm:ss" cut from a name in the file-name form "yyyyMMdd_HHmmssSSS"; absent for a
// name shorter than 15 characters.
std::optional<QString> timeStampText(const QString& name);

} // namespace kelvarion
