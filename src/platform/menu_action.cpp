/*
 * Keeps a menu item's action as an int in a dynamic property of the QAction, so one never tagged,
 * like a null item, reads back as None.
 */
#include "platform/menu_action.h"

#include <QAction>
#include <QVariant>

namespace kelvarion {

namespace {
constexpr char kProperty[] = "kelvarionMenuAction";
} // namespace

void setMenuAction(QAction* item, MenuAction action) {
    if (item)
        item->setProperty(kProperty, static_cast<int>(action));
}

MenuAction menuActionOf(const QAction* item) {
    if (!item)
        return MenuAction::None;
    const QVariant value = item->property(kProperty);
    return value.isValid() ? static_cast<MenuAction>(value.toInt()) : MenuAction::None;
}

} // namespace kelvarion
