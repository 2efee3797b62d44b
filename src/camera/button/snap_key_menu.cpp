/*
 * Builds the submenu that chooses what a press of the camera button does and how it is triggered.
 * A fixed table drives one loop, which stores a row's tag as the entry's data and also captures it
 * in the click handler. The tag alone decides which poller method a click reaches, so menu and
 * poller must agree on the numbers.
 */
#include "camera/button/snap_key_menu.h"

#include "camera/capture_button_poller.h"
#include "platform/menu_action.h"
#include "platform/strings_table.h"

#include <QAction>
#include <QMenu>

#include <cstdint>

namespace kelvarion {

namespace {

// The entries' tags; actions below 16, triggers from 16 on.
bool isTrigger(std::int64_t tag) {
    // kDisabled (64) passes this test too, so "Disable SnapKey" changes the trigger and leaves the
    // chosen action alone.
    return tag >= CaptureButtonPoller::kSingleTouch;
}

} // namespace

QMenu* SnapKeyMenu::addSnapKeyMenuOptions(QMenu* cameraMenu, CaptureButtonPoller& poller) {
    if (!cameraMenu)
        return nullptr;
    const QString title = localizedString(QStringLiteral("SnapKey"));
    // The parent owns the submenu; addMenu() below inserts it without taking ownership.
    auto* submenu = new QMenu(title, cameraMenu);
    submenu->menuAction()->setData(kSnapKeyTag);
    struct Entry {
        const char* key;
        std::int64_t tag;
    };
    const Entry entries[] = {
        {"To take picture", CaptureButtonPoller::kTakePicture},
        {"To record video", CaptureButtonPoller::kRecordVideo},
        {"To freeze frame", CaptureButtonPoller::kFreezeFrame},
        {nullptr, 0},
        {"Single touch trigger", CaptureButtonPoller::kSingleTouch},
        {"Double touch trigger", CaptureButtonPoller::kDoubleTouch},
        {"Disable SnapKey", CaptureButtonPoller::kDisabled},
    };
    for (const Entry& entry : entries) {
        if (!entry.key) {
            submenu->addSeparator();
            continue;
        }
        QAction* item = submenu->addAction(localizedString(QString::fromLatin1(entry.key)));
        item->setData(qint64(entry.tag));
        const std::int64_t tag = entry.tag;
        setMenuAction(item, isTrigger(tag) ? MenuAction::ChangeSnapKeyTriggerMode
                                           : MenuAction::ChangeSnapKeyActionMode);
        item->setCheckable(true);
        // The poller is the connection's context object, so its destruction ends the connection
        // and the captured reference is not used afterwards.
        QObject::connect(item, &QAction::triggered, &poller, [&poller, tag] {
            if (isTrigger(tag))
                poller.changeSnapKeyTriggerMode(tag);
            else
                poller.changeSnapKeyActionMode(tag);
        });
    }
    cameraMenu->addMenu(submenu);
    return submenu;
}

} // namespace kelvarion
