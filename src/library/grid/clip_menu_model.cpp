/*
 * Builds the context menus of the picture and movie grids as plain lists of items, without
 * creating widgets or running anything. Three small helpers make the items, and the two menu
 * functions choose and order them by the selection count and, for pictures, the grid's state. The
 * order in the list is the order on screen.
 */
#include "library/grid/clip_menu_model.h"

namespace kelvarion::clipmenu {

namespace {
using Kind = ClipMenuItem::Kind;

// Passing nullptr as cellAction keeps the title in the menu but disables it, whatever enabled
// says.
ClipMenuItem action(const char* key, const char* cellAction, bool enabled = true) {
    ClipMenuItem item;
    item.titleKey = QString::fromLatin1(key);
    if (cellAction)
        item.cellAction = QString::fromLatin1(cellAction);
    // An item without an action cannot be chosen.
    item.enabled = enabled && cellAction != nullptr;
    return item;
}

ClipMenuItem separator() {
    ClipMenuItem item;
    item.kind = Kind::Separator;
    return item;
}

// Leaves cellAction empty; the kind tells the grid what to do, and callers that need an action
// name set it afterwards.
ClipMenuItem special(Kind kind, const char* key) {
    ClipMenuItem item;
    item.kind = kind;
    item.titleKey = QString::fromLatin1(key);
    return item;
}
} // namespace

QVector<ClipMenuItem> pictureContextMenu(const PictureMenuState& state) {
    ClipMenuItem moveTo = special(Kind::AlbumSubmenu, "MoveTo");
    moveTo.albums = state.albumNames;
    QVector<ClipMenuItem> menu{moveTo};
    // Also taken for a count of 0. Print, Save As and the magnification item stay visible but
    // disabled, since they need exactly one picture, and the replace-picture items are left out.
    if (state.selectedCount != 1) {
        menu << action("Open", "OpenImage") << action("Print", nullptr)
             << action("Share Cells", "ShareImage") << action("Save As", nullptr)
             << action("Set Magnification Level", nullptr) << separator()
             << special(Kind::DeleteCells, "Delete Cells");
        return menu;
    }
    menu << action("Open", "OpenImage") << action("Print", "PrintImage")
         << action("Share Cells", "ShareImage") << action("Save As", "SaveImageAs")
         << action("Set Magnification Level", "SetMagnificationLevel",
                   state.magnificationAvailable);
    // This mode is tested before the camera, so Cancel is offered even when cameraConnected is
    // false. Its menu has neither a delete item nor Transparent Mode.
    if (state.replacePictureMode) {
        ClipMenuItem cancel =
            special(Kind::CancelReplacePictureMode, "Cancel Replace Picture Mode");
        cancel.cellAction = QStringLiteral("CancelReplacePictureMode");
        menu << cancel;
    } else if (state.cameraConnected) {
        ClipMenuItem replace = special(Kind::ReplacePictureMode, "Replace Picture Mode");
        replace.cellAction = QStringLiteral("ReplacePictureMode");
        menu << action("Transparent Mode", "TransparentMode") << replace << separator()
             << special(Kind::DeleteCells, "Delete Cells");
    } else {
        menu << separator() << special(Kind::DeleteCells, "Delete Cells");
    }
    return menu;
}

QVector<ClipMenuItem> movieContextMenu(int selectedCount) {
    // Preview is offered for exactly one movie; otherwise the menu keeps Open and the delete item.
    if (selectedCount != 1)
        return {action("Open", "OpenMovie"), separator(),
                special(Kind::DeleteCells, "Delete Cells")};
    return {action("Open", "OpenMovie"), separator(), action("Preview", "PreviewMovie"),
            separator(), special(Kind::DeleteCells, "Delete Cells")};
}

} // namespace kelvarion::clipmenu
