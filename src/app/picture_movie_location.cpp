/*
 * Brings albums, grids and library stores into line after a media folder has changed. The new
 * folders are read from the process state, so they must be set there before the call. The object
 * string selects the pictures branch, which also resets the current album; any other string takes
 * the movies branch. Stores and grid hooks may be absent, and their steps are then skipped.
 */
#include "app/picture_movie_location.h"

#include "app/user_preferences.h"
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

namespace kelvarion {

PictureMovieLocation::PictureMovieLocation(UserPreferences& preferences, SettingsStore& store)
    : preferences_(preferences)
    , store_(store) {
}

void PictureMovieLocation::changedPictureMovieLocation(const QString& object,
                                                       ImageClipsDataManager* pictures,
                                                       MovieClipsDataManager* movies) {
    ProcessState& state = processState();
    if (object == QLatin1String(names::kChangePictures)) {
        // Loose pictures of the new root move into its "Default", which becomes the album.
        preferences_.configurePictureFolderFromPreferences(false);
        // Image data held from the old folder is released before the grid reloads.
        if (pictures)
            pictures->releaseImageData();
        if (grids_.reloadPictureGrid)
            grids_.reloadPictureGrid();
        // The album popup's first item, "Default", is the current album.
        const QString album = QStringLiteral("Default");
        // The process value and the stored preference are set together so that they name the same
        // album.
        state.currentAlbumName.set(album);
        store_.setString(QString::fromLatin1(names::pref::kPicturesAlbumName), album);
        if (pictures)
            pictures->updateFilenameWithNewPreferencePath(state.picturesRootFolder.get());
        return;
    }
    if (grids_.reloadMovieGrid)
        grids_.reloadMovieGrid();
    if (movies)
        movies->updateFilenameWithNewPreferencePath(state.moviesFolder.get());
}

} // namespace kelvarion
