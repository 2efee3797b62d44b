#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace kelvarion {

// One item of a grid's context menu: its strings-table key, what it does and whether it can be
// chosen. Thread: any (a value).
struct ClipMenuItem {
    enum class Kind {
        // Posts "Contextual Menu Action Notification" with cellAction (none: disabled item).
        Action,
        Separator,
        // "MoveTo": one item per album, each posting "MoveImage" with its title.
        AlbumSubmenu,
        // The grid's delete operation (with its confirmation).
        DeleteCells,
        // Asks first, then posts "ReplacePictureMode".
        ReplacePictureMode,
        // Posts "CancelReplacePictureMode" and ends the grid's replace-picture mode.
        CancelReplacePictureMode,
    };

    Kind kind = Kind::Action;
    QString titleKey;
    QString cellAction;
    bool enabled = true;
    QStringList albums;

    friend bool operator==(const ClipMenuItem&, const ClipMenuItem&) = default;
};

// What the picture grid's menu depends on. Thread: any (a value).
struct PictureMenuState {
    int selectedCount = 0;
    bool replacePictureMode = false;
    bool cameraConnected = false;
    // The clicked picture may have its magnification set (its record's product ID allows it).
    bool magnificationAvailable = false;
    QStringList albumNames;
};

// The menus of a right click on a filled cell, the same model for every way they are shown.
// Thread: any.
namespace clipmenu {

inline constexpr char kPictureMenuTitle[] = "Picture Contextual Menu";
inline constexpr char kMovieMenuTitle[] = "Movie Contextual Menu";

QVector<ClipMenuItem> pictureContextMenu(const PictureMenuState& state);
// No menu at all while the movie preview is open: the grid does not ask then.
QVector<ClipMenuItem> movieContextMenu(int selectedCount);

} // namespace clipmenu
} // namespace kelvarion
