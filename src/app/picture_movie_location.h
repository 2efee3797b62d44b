#pragma once

#include <QString>

#include <functional>

namespace kelvarion {

class ImageClipsDataManager;
class MovieClipsDataManager;
class SettingsStore;
class UserPreferences;

// The handling of "Changed Picture Movie Location Notification": after the preferences window
// moved the pictures root ("changePictures") or the movies folder (any other object), the album
// folders are derived again and the library stores follow to the new folder. Thread: main.
class PictureMovieLocation {
public:
    // The thumbnail grids' part of the change: each empties its grid and reloads it from the new
    // folder. Unset until the grids exist.
    struct GridHooks {
        std::function<void()> reloadPictureGrid;
        std::function<void()> reloadMovieGrid;
    };

    PictureMovieLocation(UserPreferences& preferences, SettingsStore& store);

    void setGridHooks(GridHooks hooks) { grids_ = std::move(hooks); }

    // The stores are null until the start-up load has opened them; they then open on the new
    // folders by themselves.
    void changedPictureMovieLocation(const QString& object, ImageClipsDataManager* pictures,
                                     MovieClipsDataManager* movies);

private:
    UserPreferences& preferences_;
    SettingsStore& store_;
    GridHooks grids_;
};

} // namespace kelvarion
