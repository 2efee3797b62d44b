#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QMenu;

namespace kelvarion {

class CaptureButtonPoller;

// The camera menu's "SnapKey" item (tag 1711) and its submenu: the three actions, a separator
// and the three triggers, which change the poller's modes. Each time the submenu opens its
// entries are enabled while the camera's button may be used and ticked by "SnapKeySetting".
// Thread: main.
class SnapKeyMenu {
public:
    static constexpr int kSnapKeyTag = 1711;

    // addSnapKeyMenuOptions: appends the item to the camera menu and returns its submenu.
    // enabled: whether a camera is connected and its button may be used now
    // (deviceSnapKeySupported).
    static QMenu* addSnapKeyMenuOptions(QMenu* cameraMenu, CaptureButtonPoller& poller,
                                        std::function<bool()> enabled);
    // Menu validation: enabled entries are ticked when their tag is the action (low nibble) or
    // the trigger (high nibble) of the modes; disabled ones keep their tick.
    static void validate(QMenu* submenu, bool enabled, std::int64_t snapKeyModes);
};

} // namespace kelvarion
