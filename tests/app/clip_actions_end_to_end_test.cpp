/*
 * Drives the application without a camera through the notifications its clip grids post, and
 * checks what reaches the Trash, the live view, snapshot saving and the library files. The fixture
 * puts the clips on disk first, then starts the controller and waits until the picture grid has a
 * selection, so a test begins with a filled picture grid. The clip actions are started by posting
 * to the default notification center, and their results are read from the controller, the window
 * or the disk. Work that ends on the event loop is awaited with spinUntil before it is checked.
 */
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "library/clips/clip_previews.h"
#include "library/clips/movie_playback.h"
#include "library/clips/movie_preview_controller.h"
#include "library/clips/preview_comment_controller.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/image_clips_data_manager.h"
#include "library/library_reconciler.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/plist_codec.h"
#include "platform/strings_table.h"
#include "simulated_application.h"
#include "snapshot/snapshot_controller.h"

#include <QComboBox>
#include <QImage>
#include <QMessageBox>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

// The application without a camera in a temporary home whose album and movies folder hold
// clips, its Trash in that home.
class ClipActionsEndToEnd : public SimulatedApplicationTest {
protected:
    // The clips must exist before makeController(), because the tests count on start-up finding
    // them. The checks here are EXPECT forms since a constructor cannot use ASSERT, so a failed
    // one is reported but does not stop the set-up.
    ClipActionsEndToEnd() {
        chooseMoviePlaybackBackend(); // as main() does
        const QString album = homePath("Pictures/OrvaKest/Default");
        QDir().mkpath(album + "/tn");
        // For i = 1 this makes 20240301_120000001.png and, under tn, 20240301_120000001.jpg:
        // picture and thumbnail share the base name and differ in folder and extension.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("20240301_12000000%1").arg(i);
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::red);
            picture.save(album + "/" + name + ".png", "PNG");
            // 64x48 and 80x60 are both 4:3, so scaling to a fixed size does not distort the
            // picture.
            picture.scaled(80, 60).save(album + "/tn/" + name + ".jpg", "JPG");
        }
        const QString movies = homePath("Videos/OrvaKest");
        QDir().mkpath(movies + "/tn");
        // Not empty: the start-up pass removes an empty movie, maybe before the grid shows it.
        QFile movie(movies + "/20240301_130000000.mov");
        EXPECT_TRUE(movie.open(QIODevice::WriteOnly));
        EXPECT_EQ(movie.write("not a movie"), 11);
        // Closing flushes the 11 buffered bytes, so the file already has a size when the start-up
        // pass looks at it.
        movie.close();
        QImage(80, 60, QImage::Format_RGB32).save(movies + "/tn/20240301_130000000.png", "PNG");
        makeController();
        controller_->awakeFromNib();
        window_.show();
        controller_->continueLaunchingApplication();
        // The data manager appears some turns of the event loop after launching continues, so it
        // is awaited before the grid is asked for anything.
        EXPECT_TRUE(spinUntil([&] { return controller_->camera().imageClipsDataManager(); }));
        // One selected clip is the sign that the picture grid has loaded.
        EXPECT_TRUE(spinUntil([&] { return pictures().model().selectedCount() == 1; }));
    }
    // Several tests read the outcome on the next line, so they count on the observers having run
    // by the time this returns.
    static void post(const char* name, const QVariant& object) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object);
    }
    QString picture(int i) const {
        return homePath(QStringLiteral("Pictures/OrvaKest/Default/20240301_12000000%1.png").arg(i));
    }
    KelvarionSnapshotClipsMatrix& pictures() { return *window_.snapshotClipsMatrix(); }
    KelvarionMovieClipsMatrix& movies() { return *window_.movieClipsMatrix(); }

    // Declared before dataEnv_, whose initialiser reads its path. Both are set up before the
    // constructor body runs, so the controller starts with XDG_DATA_HOME already pointing here,
    // and the Trash checks look in this folder rather than in the user's own data.
    QTemporaryDir data_;
    ScopedEnv dataEnv_{"XDG_DATA_HOME", QFile::encodeName(data_.path())};
};

} // namespace

TEST_F(ClipActionsEndToEnd, TheGridsNotificationsReachTheClipActionsAndPreviews) {
    // Deleting the second picture: it and its thumbnail go to the Trash, the grid closes up.
    pictures().model().selectCell(0, 1);
    // Set before the post because the wait below watches for it to be cleared; were it still
    // false, the wait would end at once and the checks could run before the deletion.
    pictures().setDeleteOperationInProgress(true);
    post(names::kDeleteSelectedClips, QStringLiteral("imageClips"));
    ASSERT_TRUE(spinUntil([&] { return !pictures().deleteOperationInProgress(); }));
    EXPECT_FALSE(QFileInfo::exists(picture(1)));
    EXPECT_TRUE(QFileInfo::exists(data_.filePath("Trash/files/20240301_120000001.png")));
    EXPECT_TRUE(QFileInfo::exists(data_.filePath("Trash/files/20240301_120000001.jpg")));
    // The pictures filled columns 0 to 2 of row 0. With column 1 gone, picture(2) moves from
    // column 2 into its place.
    EXPECT_EQ(pictures().model().getFilenameAtRow(0, 1), picture(2));

    // The hover preview shows the picture in the live view until the pointer leaves.
    post(names::kPreviewClip, picture(0));
    EXPECT_FALSE(window_.microscopeDrawView()->model().previewImage().isNull());
    EXPECT_TRUE(controller_->clipPreviews().previewingImageClip());
    // An empty variant in place of a path is how the end of hovering is told.
    post(names::kPreviewClip, QVariant());
    EXPECT_TRUE(window_.microscopeDrawView()->model().previewImage().isNull());

    // Replace-picture mode reaches snapshot saving.
    pictures().model().selectCell(0, 0);
    // CellAction selects what to do and CellTitle carries the full path of the picture, which must
    // come out unchanged as the file name to replace.
    post(names::kContextualMenuAction,
         QVariantMap{{"CellAction", "ReplacePictureMode"}, {"CellTitle", picture(0)}});
    EXPECT_TRUE(controller_->camera().snapshots().replacePictureMode);
    EXPECT_EQ(controller_->camera().snapshots().replacePictureModeFilename.get(), picture(0));
    // The album cannot be switched while a picture is waiting to be replaced; cancelling the mode
    // gives the button back.
    EXPECT_FALSE(window_.pictureAlbumPopupButton()->isEnabled());
    post(names::kContextualMenuAction,
         QVariantMap{{"CellAction", "CancelReplacePictureMode"}, {"CellTitle", picture(0)}});
    EXPECT_FALSE(controller_->camera().snapshots().replacePictureMode);
    EXPECT_TRUE(window_.pictureAlbumPopupButton()->isEnabled());

    // The movie preview opens from the menu and its release writes the movie's record.
    const QString movie = homePath("Videos/OrvaKest/20240301_130000000.mov");
    // The PreviewMovie action below carries no CellTitle, unlike the picture actions above, so the
    // cell is selected beforehand.
    movies().model().selectCell(0, 0);
    post(names::kContextualMenuAction, QVariantMap{{"CellAction", "PreviewMovie"}});
    EXPECT_TRUE(controller_->clipPreviews().previewingMovieClip());
    EXPECT_TRUE(movies().previewOpened());
    // The text in the notification's object says which window goes and how; here it ends the movie
    // preview.
    post(names::kReleaseThisWindow, QStringLiteral("moviePreview-closed"));
    EXPECT_FALSE(controller_->clipPreviews().previewingMovieClip());
    const std::optional<QVariantMap> record =
        controller_->camera().movieClipsDataManager()->movieDataForFilename(movie);
    // Stops the test here if there is no record, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("TextComment"), QString());
}

TEST_F(ClipActionsEndToEnd, AFailedSaveOfASnapshotOrAMovieIsToldInASheet) {
    // Collects the text of visible boxes only, so a hidden box still owned by the window does not
    // count. Comparing the whole list also shows that there is just one sheet.
    const auto sheetText = [&] {
        QStringList texts;
        for (QMessageBox* box : window_.findChildren<QMessageBox*>())
            if (box->isVisible())
                texts.append(box->informativeText());
        return texts;
    };
    // A warning name that is not known brings up no sheet.
    controller_->camera().displayDestinationWarning("SomethingElse");
    EXPECT_TRUE(sheetText().isEmpty());
    controller_->camera().displayDestinationWarning("MovieWarning");
    EXPECT_EQ(sheetText(), QStringList{localizedString("Could not save the movie to disk")});
}

TEST_F(ClipActionsEndToEnd, AQuitWritesTheCommentsOfOpenPreviewsToTheLibraries) {
    // The start-up pass gives the pictures their records: a picture without one shows no comment.
    ASSERT_TRUE(spinUntil([&] {
        const LibraryReconciler* pass = controller_->camera().libraryReconciler();
        return pass && pass->finished();
    }));
    // Confirms that the pass has made the record the picture's comment is to be stored in.
    ASSERT_TRUE(controller_->camera().imageClipsDataManager()->imageDataForFilename(picture(0)));
    const QString movie = homePath("Videos/OrvaKest/20240301_130000000.mov");
    movies().model().selectCell(0, 0);
    post(names::kContextualMenuAction, QVariantMap{{"CellAction", "PreviewMovie"}});
    ASSERT_TRUE(controller_->clipPreviews().moviePreviewController());
    controller_->clipPreviews().moviePreviewController()->setCommentText("typed in the preview");

    // The movie preview is not released first, so the quit meets two open previews, each with a
    // comment typed but not yet confirmed by closing.
    post(names::kPreviewClip, picture(0));
    ASSERT_TRUE(controller_->clipPreviews().previewingImageClip());
    controller_->clipPreviews().previewCommentController().setComment(QString("under the picture"));

    controller_->requestTermination();
    // The quit completes on the event loop; the library files are read only after it, when the
    // comments should be on disk.
    ASSERT_TRUE(spinUntil([&] { return controller_->terminated(); }));
    // From here on the local names movies and pictures hide the fixture's grid accessors of the
    // same names.
    const auto movies = plist::readFile(homePath("Videos/OrvaKest/OrvaKestMovieLibrary.xml"));
    ASSERT_TRUE(movies);
    ASSERT_EQ(movies->toList().size(), 1);
    EXPECT_EQ(movies->toList()[0].toMap().value("TextComment"), "typed in the preview");
    const auto pictures = plist::readFile(homePath("Pictures/OrvaKest/OrvaKestImageLibrary.xml"));
    ASSERT_TRUE(pictures);
    // The library holds records of other pictures too, so path and comment must match within the
    // same record; a comment stored with the wrong picture leaves this false.
    bool found = false;
    for (const QVariant& record : pictures->toList())
        found |= record.toMap().value("ImageFilename") == picture(0) &&
                 record.toMap().value("TextComment") == "under the picture";
    EXPECT_TRUE(found);
}
