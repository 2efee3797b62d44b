#pragma once

#include "platform/archive_codec.h"

#include <QColor>

#include <array>

namespace kelvarion {

class SettingsStore;

// The seven colours of the colours sheet: each with its preference key and process-wide value.
// The live time-stamp colour is edited and stored but drawn nowhere. Thread: main.
class MeasurementColors {
public:
    // In the order of the sheet.
    enum Well {
        LiveTimeStamp,
        TimeStamp,
        TextLabel,
        DrawingTools,
        MeasurementTools,
        MeasurementText,
        GridLine
    };
    static constexpr int kWellCount = 7;
    using Colors = std::array<QColor, kWellCount>;

    static const char* key(Well well);
    // The strings-table key of the well's label.
    static const char* label(Well well);

    // The process-wide colours.
    static Colors current();
    // Each becomes the process-wide colour and is stored, archived, under its key.
    static void save(SettingsStore& store, const Colors& colors);

    static QColor toQColor(const RgbaColor& color);
    static RgbaColor fromQColor(const QColor& color);
};

} // namespace kelvarion
