#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace kelvarion {

// A colour with calibrated RGBA components in 0..1.
struct RgbaColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

// Archived values of the settings store (colours, per-camera dictionaries, calibrations): a binary
// property list that names the archived type. Decoding checks the type and shape, so a value that
// does not decode is refused, never half-read.
QByteArray archiveColor(const RgbaColor& color);
std::optional<RgbaColor> unarchiveColor(const QByteArray& data);

// A dictionary, array, string, number or data value.
QByteArray archiveValue(const QVariant& value);
// nullopt unless data is an archive whose value has the expected type
// (QMetaType::QVariantMap, QVariantList ...; QMetaType::UnknownType accepts any).
std::optional<QVariant> unarchiveValue(const QByteArray& data,
                                       QMetaType::Type expected = QMetaType::UnknownType);

} // namespace kelvarion
