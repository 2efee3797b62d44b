#pragma once

class QMenu;

namespace kelvarion {

class CaptureButtonPoller;

// The camera menu's "SnapKey" item (tag 1711) and its submenu: the three actions, a separator
// and the three triggers, which change the poller's modes. The entries carry their tags and their
// menu actions; menu validation enables and ticks them. Thread: main.
class SnapKeyMenu {
public:
    static constexpr int kSnapKeyTag = 1711;

    // addSnapKeyMenuOptions: appends the item to the camera menu and returns its submenu.
    static QMenu* addSnapKeyMenuOptions(QMenu* cameraMenu, CaptureButtonPoller& poller);
};

} // namespace kelvarion
