#pragma once

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace kelvarion {

class SettingsStore;

// The preference "LiveMagnificationLevel": a dictionary whose one key "MagLevelPID_1" holds 8 plain
// bytes, the magnification as a 32-bit float and the camera's USB product ID as a 32-bit signed
// integer, both little-endian. Only plain bytes are read back: nothing in the file is ever
// unarchived into objects.
struct LiveMagnificationLevel {
    float magnification = 0;
    std::int32_t productId = 0;
    friend bool operator==(const LiveMagnificationLevel&, const LiveMagnificationLevel&) = default;
};

QByteArray encodeLiveMagnificationLevel(const LiveMagnificationLevel& level);
// A byte array of at least 8 bytes whose magnification is a finite number; nothing for any other
// value.
std::optional<LiveMagnificationLevel> decodeLiveMagnificationLevel(const QVariant& value);

// Replaces the whole preference with the one camera's magnification.
void storeLiveMagnificationLevel(SettingsStore& settings, const LiveMagnificationLevel& level);

// getDefaultMagnificationLevelForPID: the remembered magnification of the camera (the last of
// several matches), 0.0 without one.
float getDefaultMagnificationLevelForPID(const SettingsStore& settings, std::int32_t productId);

} // namespace kelvarion
