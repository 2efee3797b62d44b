/*
 * Reads and saves the colours of the colours sheet through one table that ties each well to its
 * preference key, its label and its field in the process state. current() copies the process-wide
 * values into an array indexed by well, the sheet edits such an array, and save() writes it back
 * to both the process state and the settings store.
 */
#include "app/measurement_colors.h"

#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

namespace kelvarion {

namespace {

namespace pref = names::pref;

// The value is a pointer to member, so one loop can reach a different ProcessState field for each
// well.
struct WellSetting {
    const char* key;
    const char* label;
    PublishedValue<RgbaColor> ProcessState::*value;
};

// Indexed by the Well enum, so the rows must stay in its order; a swapped row would save one
// well's colour under another's key.
const WellSetting kWells[MeasurementColors::kWellCount] = {
    {pref::kLiveTimeStampColor, "Live Time Stamp Color", &ProcessState::liveTimeStampColor},
    {pref::kTimeStampColor, "Time Stamp Color", &ProcessState::timeStampColor},
    {pref::kTextLabelColor, "Text Label Color", &ProcessState::textLabelColor},
    {pref::kDrawingToolsColor, "Drawing Tools Color", &ProcessState::drawingToolsColor},
    {pref::kMeasurementToolsColor, "Measurement Tools Color", &ProcessState::measurementToolsColor},
    {pref::kMeasurementTextColor, "Measurement Text Color", &ProcessState::measurementTextColor},
    {pref::kGridLineColor, "Grid Line Color", &ProcessState::gridLineColor},
};

} // namespace

const char* MeasurementColors::key(Well well) {
    return kWells[well].key;
}

const char* MeasurementColors::label(Well well) {
    return kWells[well].label;
}

MeasurementColors::Colors MeasurementColors::current() {
    const ProcessState& state = processState();
    Colors colors;
    for (int i = 0; i < kWellCount; ++i)
        colors[i] = toQColor((state.*kWells[i].value).get());
    return colors;
}

void MeasurementColors::save(SettingsStore& store, const Colors& colors) {
    ProcessState& state = processState();
    for (int i = 0; i < kWellCount; ++i) {
        // A well left as it was keeps its stored value exactly, not rounded through QColor.
        const RgbaColor was = (state.*kWells[i].value).get();
        // QColor holds 16 bits per channel: a stored red of 0.5 becomes 32768 of 65535 and would
        // read back as about 0.500008. Comparing as QColor sees no change, so 0.5 itself is kept.
        const RgbaColor color = toQColor(was) == colors[i] ? was : fromQColor(colors[i]);
        (state.*kWells[i].value).set(color);
        store.setData(QString::fromLatin1(kWells[i].key), archiveColor(color));
    }
}

QColor MeasurementColors::toQColor(const RgbaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

RgbaColor MeasurementColors::fromQColor(const QColor& color) {
    // A colour given in another model, such as HSV, is converted once before its components are
    // read.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace kelvarion
