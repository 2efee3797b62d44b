/*
 * Sets up the shared grid for movies, without a cell background, and supplies the title and items
 * of its context menu.
 */
#include "library/grid/kelvarion_movie_clips_matrix.h"

#include "platform/notification_names.h"

namespace kelvarion {

KelvarionMovieClipsMatrix::KelvarionMovieClipsMatrix(QWidget* parent, Scheduler* scheduler,
                                                     NotificationCenter* center)
    : ClipsMatrix(QString::fromLatin1(names::kMovieClips), kVerticalSpacing, false, parent,
                  scheduler, center) {
}

QString KelvarionMovieClipsMatrix::contextMenuTitleKey() const {
    return QString::fromLatin1(clipmenu::kMovieMenuTitle);
}

// The items depend on how many cells are selected, not on which one was clicked.
QVector<ClipMenuItem> KelvarionMovieClipsMatrix::contextMenuItems(const GridCell&) {
    return clipmenu::movieContextMenu(model().selectedCount());
}

} // namespace kelvarion
