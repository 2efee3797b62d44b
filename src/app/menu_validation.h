#pragma once

#include "platform/menu_action.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvarion {

// What the menu's rules look at, taken from the controller and the process state each time the
// menu is validated.
struct MenuState {
    bool microscopeConnected = false;
    bool movieRecording = false;
    bool previewingImageClip = false;
    bool previewingMovieClip = false;
    // Key windows. The live overlay lies in the main window: while it has the keyboard both are
    // key.
    bool mainWindowIsKey = false;
    bool liveOverlayIsKey = false;
    bool measurementWindowIsKey = false;
    std::size_t measurementWindowsOpen = 0;
    // The picture grid has a selected cell.
    bool pictureSelected = false;
    bool snapKeySupported = false;
    qint64 selectedFormatIndex = 0;
    qint64 selectedCompressionTag = 0;
    std::int64_t snapKeyModes = 0;
    std::int64_t currentSelectedDeviceIndex = 0;
};

struct MenuVerdict {
    bool enabled = true;
    // Set for the items with a tick rule while they are enabled; otherwise the tick stays.
    std::optional<bool> ticked;
    bool operator==(const MenuVerdict&) const = default;
};

// validateMenuItem: the rule of the item's action with its tag, the first that matches.
MenuVerdict validateMenuItem(MenuAction action, qint64 tag, const MenuState& state);

} // namespace kelvarion
