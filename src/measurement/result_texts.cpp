/*
 * Turns measured numbers and a units code into the text shown for them. The length, circle and
 * area functions refuse values that are not finite, then choose a format through rowOf. Formats
 * with a fixed unit suffix are literals given to formatTextWith, and the others are looked up by
 * key through localizedFormat. Numbers are printed as they come, without conversion, so callers
 * must pass them already in the unit the code names.
 */
#include "measurement/result_texts.h"

#include "measurement/measurement_records.h"
#include "platform/strings_table.h"
#include "platform/text_format.h"

#include <cmath>
#include <initializer_list>

namespace kelvarion {

namespace {

// False for NaN and for either infinity. One such value among several withholds the whole text, so
// no partly filled result is shown.
bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The result also indexes the key tables below, so the unit codes must run from 0 in the order
// millimetres, micrometres, inches, mil. A new unit needs an entry in each table and a wider range
// here.
int rowOf(int unitsCode) {
    return unitsCode >= kUnitsMillimetres && unitsCode <= kUnitsMil ? unitsCode : kUnitsMillimetres;
}

} // namespace

std::optional<QString> lengthText(float length, int unitsCode) {
    if (!allFinite({length}))
        return std::nullopt;
    // Three decimals are kept even when they are zeros: 2.5 in inches reads "2.500 in".
    switch (rowOf(unitsCode)) {
    case kUnitsMicrometres:
        return localizedFormat(QStringLiteral("Length Micrometers"), length);
    case kUnitsInches:
        return formatTextWith(QStringLiteral("%.03f in"), length);
    case kUnitsMil:
        return formatTextWith(QStringLiteral("%.03f mil"), length);
    default:
        return formatTextWith(QStringLiteral("%.03f mm"), length);
    }
}

std::optional<QString> runningTotalText(float total, int unitsCode) {
    if (!allFinite({total}))
        return std::nullopt;
    // The same units and decimals as lengthText with "T=" in front, so 12.3456 mm reads "T=12.346
    // mm".
    switch (rowOf(unitsCode)) {
    case kUnitsMicrometres:
        return localizedFormat(QStringLiteral("Continuous Line Total Micrometers"), total);
    case kUnitsInches:
        return formatTextWith(QStringLiteral("T=%.03f in"), total);
    case kUnitsMil:
        return formatTextWith(QStringLiteral("T=%.03f mil"), total);
    default:
        return formatTextWith(QStringLiteral("T=%.03f mm"), total);
    }
}

std::optional<QString> angleText(float degrees) {
    if (!allFinite({degrees}))
        return std::nullopt;
    return localizedFormat(QStringLiteral("Measured Angle"), degrees);
}

std::optional<QString> circleRadiusText(const CircleValues& v, int unitsCode) {
    if (!allFinite({v.size, v.circumference, v.area}))
        return std::nullopt;
    static const char* const keys[] = {"Circle Radius Millimeters", "Circle Radius Micrometers",
                                       "Circle Radius Inches", "Circle Radius Mil"};
    // The arguments fill the format by position, so the table's text must take size, circumference
    // and area in this order. The size is shown as a radius here and as a diameter in
    // circleDiameterText, and the caller must fill it to match.
    return localizedFormat(QString::fromLatin1(keys[rowOf(unitsCode)]), v.size, v.circumference,
                           v.area);
}

std::optional<QString> circleDiameterText(const CircleValues& v, int unitsCode) {
    if (!allFinite({v.size, v.circumference, v.area}))
        return std::nullopt;
    static const char* const keys[] = {"Circle Diameter Millimeters", "Circle Diameter Micrometers",
                                       "Circle Diameter Inches", "Circle Diameter Mil"};
    return localizedFormat(QString::fromLatin1(keys[rowOf(unitsCode)]), v.size, v.circumference,
                           v.area);
}

std::optional<QString> polygonAreaText(float area, float perimeter, int unitsCode) {
    if (!allFinite({area, perimeter}))
        return std::nullopt;
    // These are lookup keys, not display text; their spelling, "Milimeters" included, has to agree
    // with the strings table.
    static const char* const keys[] = {
        "Area Perimeter Milimeters Squared", "Area Perimeter Micrometers Squared",
        "Area Perimeter Inches Squared", "Area Perimeter Mil Squared"};
    return localizedFormat(QString::fromLatin1(keys[rowOf(unitsCode)]), area, perimeter);
}

std::optional<QString> freehandAreaText(float area, int unitsCode) {
    if (!allFinite({area}))
        return std::nullopt;
    static const char* const keys[] = {"Area Milimeters Squared", "Area Micrometers Squared",
                                       "Area Inches Squared", "Area Mil Squared"};
    return localizedFormat(QString::fromLatin1(keys[rowOf(unitsCode)]), area);
}

// The default also catches codes that name no unit, which agrees with the millimetre fallback of
// rowOf in scaleBarText. A changed length must still fit the decimals printed there: 0.05 needs
// two, while 1 and 50 get by with one.
float scaleBarUnitLength(int unitsCode) {
    switch (unitsCode) {
    case kUnitsMicrometres:
        return 1000.0f;
    case kUnitsInches:
        return 0.05f;
    case kUnitsMil:
        return 50.0f;
    default:
        return 1.0f;
    }
}

// Gives "1.0 mm", "0.05 in" or "50.0 mil"; micrometres take their format from the strings table.
QString scaleBarText(int unitsCode) {
    const float k = scaleBarUnitLength(unitsCode);
    switch (rowOf(unitsCode)) {
    case kUnitsMicrometres:
        return localizedFormat(QStringLiteral("Length Micrometers 1 Decimal"), k);
    case kUnitsInches:
        return formatTextWith(QStringLiteral("%.02f in"), k);
    case kUnitsMil:
        return formatTextWith(QStringLiteral("%.01f mil"), k);
    default:
        return formatTextWith(QStringLiteral("%.01f mm"), k);
    }
}

QString gridPitchText(float pitch, int unitsCode) {
    switch (rowOf(unitsCode)) {
    case kUnitsMicrometres:
        return localizedFormat(QStringLiteral("Length Micrometers 1 Decimal"), pitch);
    case kUnitsInches:
        return formatTextWith(QStringLiteral("%.02f in"), pitch);
    case kUnitsMil:
        return formatTextWith(QStringLiteral("%.01f mil"), pitch);
    default:
        return formatTextWith(QStringLiteral("%.02f mm"), pitch);
    }
}

std::optional<QString> timeStampText(const QString& name) {
    // The last cut takes positions 13 and 14, hence the minimum of 15. Position 8, the separator,
    // is skipped and anything from position 15 on is ignored. Only the length is tested, not the
    // digits: "abcdefghijklmno" would give "abcd-ef-gh jk:lm:no".
    if (name.size() < 15)
        return std::nullopt;
    return formatTextWith(QStringLiteral("%@-%@-%@ %@:%@:%@"), name.mid(0, 4), name.mid(4, 2),
                          name.mid(6, 2), name.mid(9, 2), name.mid(11, 2), name.mid(13, 2));
}

} // namespace kelvarion
