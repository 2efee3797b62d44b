/*
 * Checks the picture and movie grids, the album popup and the folder preferences of the running
 * application against files on disk. The fixture lays out a small library before the controller
 * exists, and start() waits until the first load has filled the grids. Tests then take pictures by
 * clicking the live view, switch albums or change folders, and compare the grid contents with the
 * folders. Reloads finish later than the call that starts them, so each step waits for a visible
 * result before going on.
 */
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/preference_settings.h"
#include "library/grid/album_name_controller.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/picture_albums.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/grid/thumbnail_message_window.h"
#include "liveview/kelvarion_draw_view.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_recording.h"
#include "recording/real_time_recorder.h"
#include "recording/recording_actions.h"
#include "simulated_application.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

QImage solid(const QColor& colour) {
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The application in a temporary home whose album and movies folder hold clips already.
class LibraryBrowsing : public SimulatedApplicationTest {
protected:
    // Runs before start() makes the controller, so the first load already finds these clips. The
    // clips are empty files; only their thumbnails in "tn" hold an image, JPEG for pictures and
    // PNG for movies.
    LibraryBrowsing() {
        // The folders the start-up makes: the user's Pictures and Videos folders.
        const QString album = homePath("Pictures/OrvaKest/Default");
        QDir().mkpath(album + "/tn");
        QDir().mkpath(homePath("Pictures/OrvaKest/Zoo"));
        // Gives names ending in 120000000, 120000001 and 120000002, so their name order is also
        // the order the tests expect in the grid.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("20240301_12000000%1").arg(i);
            touch(album + "/" + name + ".png");
            solid(Qt::red).save(album + "/tn/" + name + ".jpg", "JPG");
        }
        const QString movies = homePath("Videos/OrvaKest");
        QDir().mkpath(movies + "/tn");
        touch(movies + "/20240301_130000000.mov");
        solid(Qt::blue).save(movies + "/tn/20240301_130000000.png", "PNG");
    }
    // Creates an empty file, or empties one that exists. The folder must be there already.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Without a camera no video is attached, so liveFrames() and picturesInAlbumAfterClick() may
    // be used only after start(true).
    void start(bool withCamera) {
        if (withCamera) {
            const UsbDeviceInfo camera = bus_.addDevice(sim::demoCamera());
            video_ = provider_.attachVideo(camera.locationId());
        }
        makeController();
        controller_->awakeFromNib();
        window_.show();
        controller_->continueLaunchingApplication();
        ASSERT_TRUE(spinUntil([&] { return controller_->camera().imageClipsDataManager(); }));
        // One selected picture marks the end of the first load; before that the grid may still be
        // filling.
        ASSERT_TRUE(spinUntil([&] { return pictures().model().selectedCount() == 1; }));
    }
    bool liveFrames() {
        return spinUntil([&] {
            video_->deliverFrames(1);
            return window_.microscopeDrawView()->currentFrame() != nullptr;
        });
    }
    KelvarionSnapshotClipsMatrix& pictures() { return *window_.snapshotClipsMatrix(); }
    KelvarionMovieClipsMatrix& movies() { return *window_.movieClipsMatrix(); }
    // Lists file names in grid order. The grid has two columns and its next free cell gives the
    // count: with three clips that cell is row 1, column 1, so 1 * 2 + 1 = 3, and clip 2 is found
    // at row 1, column 0.
    static QStringList titles(ClipsMatrix& grid) {
        QStringList out;
        const ClipGridModel& model = grid.model();
        for (int i = 0; i < model.nextAvailableRow() * 2 + model.nextAvailableColumn(); ++i)
            out.append(QFileInfo(model.getFilenameAtRow(i / 2, i % 2)).fileName());
        return out;
    }
    // Empty unless exactly one cell is selected, so a test that expects one new clip also notices
    // a selection that grew.
    static QString lastSelected(ClipsMatrix& grid) {
        const QList<GridCell> cells = grid.model().selectedCells();
        return cells.size() == 1 ? grid.model().getFilenameAtRow(cells[0].row, cells[0].column)
                                 : QString();
    }
    // Sends only the press, without a release, straight to the middle of the view.
    void clickLiveView() {
        KelvarionDrawView* view = window_.microscopeDrawView();
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);
        QMouseEvent click(QEvent::MouseButtonPress, centre, view->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &click);
    }
    // The count is taken before the click, so the new picture is noticed however soon it arrives.
    // The result is the path of the selected cell, which is the new picture once it has been
    // added.
    QString picturesInAlbumAfterClick() {
        const int before = pictures().imageCount();
        clickLiveView();
        spinUntil([&] {
            video_->deliverFrames(1);
            return pictures().imageCount() > before;
        });
        return lastSelected(pictures());
    }
};

} // namespace

TEST_F(LibraryBrowsing, APictureTakenAndAMovieRecordedAppearInTheirGrids) {
    start(true);
    EXPECT_EQ(titles(pictures()), (QStringList{"20240301_120000000.png", "20240301_120000001.png",
                                               "20240301_120000002.png"}));
    EXPECT_EQ(titles(movies()), QStringList{"20240301_130000000.mov"});
    EXPECT_EQ(window_.statusMessageText()->text(), "");
    ASSERT_TRUE(spinUntil([&] { return cameraSetUp().avFirstController() != nullptr; }));
    ASSERT_TRUE(liveFrames());

    // A click on the live view: the new picture's cell comes last and is selected.
    const QString picture = picturesInAlbumAfterClick();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(QFileInfo(picture).path(), processState().currentAlbumFolder.get());
    EXPECT_TRUE(QFileInfo::exists(picture));
    EXPECT_EQ(titles(pictures()).size(), 4);
    // The fourth picture has index 3, which in two columns is row 1, column 1.
    EXPECT_EQ(pictures().model().selectedCells(), (QList<GridCell>{{1, 1}}));

    // A real-time movie: its cell shows its first frame.
    controller_->recording().automaticallyStartRealTimeForFirstVideo();
    KelvarionMovieWriter& writer = controller_->currentMovieRecording()->realTime().movieWriter();
    // Three written frames make sure that the movie has a first frame to show in its cell.
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return writer.framesWritten() >= 3;
    }));
    controller_->manuallyStopRecording();
    ASSERT_TRUE(spinUntil([&] {
        video_->deliverFrames(1);
        return movies().movieCount() == 2;
    }));
    EXPECT_EQ(titles(movies()).size(), 2);
    const QString movie = lastSelected(movies());
    EXPECT_TRUE(movie.endsWith(".mov"));
    EXPECT_EQ(QFileInfo(movie).path(), processState().moviesFolder.get());
    // The recorded movie is the second clip, so its cell is row 0, column 1.
    const ClipGridModel::Cell& cell = movies().model().cellAt(0, 1);
    EXPECT_FALSE(movies().cache().thumbnail({cell.thumbnail, cell.fallback}).isNull());

    // A taller window (its bottom edge dragged, maximised): the whole picture, centred.
    window_.resize(870, 1000);
    // The new layout arrives through the event loop. It is in place when the view is lower than
    // its area and has a gap above it.
    ASSERT_TRUE(spinUntil([&] {
        const QRect view = window_.microscopeDrawView()->geometry();
        return view.height() < window_.liveViewArea()->height() && view.y() > 0;
    }));
    const QRect view = window_.microscopeDrawView()->geometry();
    EXPECT_TRUE(window_.liveViewArea()->rect().contains(view));
    // Whole pixels cannot always give exactly 4 / 3, hence the tolerance.
    EXPECT_NEAR(double(view.width()) / view.height(), 4.0 / 3.0, 0.01);
}

TEST_F(LibraryBrowsing, ANewAlbumTakesTheNextPictures) {
    start(true);
    ASSERT_TRUE(spinUntil([&] { return cameraSetUp().avFirstController() != nullptr; }));
    ASSERT_TRUE(liveFrames());
    QComboBox* popup = window_.pictureAlbumPopupButton();
    EXPECT_EQ(controller_->albums().popupTitles().mid(0, 2), (QStringList{"Default", "Zoo"}));
    // Stands in for the modal name sheet: it fills in the name and presses Create at once. It must
    // be set before the popup entry is activated, or the test would face the real sheet.
    controller_->albums().setNameSheetRunner([](AlbumNameController& sheet) {
        sheet.nameField()->setText("Trip");
        sheet.closeAlbumName(AlbumNameController::kCreateTag);
    });
    // The last entry asks for a new album. Setting the index from code does not emit activated(),
    // so the test emits it as a user's choice would.
    popup->setCurrentIndex(popup->count() - 1);
    emit popup->activated(popup->count() - 1);
    EXPECT_EQ(popup->currentText(), "Trip");
    ASSERT_TRUE(spinUntil([&] { return titles(pictures()).isEmpty(); }));
    const QString picture = picturesInAlbumAfterClick();
    EXPECT_EQ(QFileInfo(picture).path(), homePath("Pictures/OrvaKest/Trip"));
    EXPECT_EQ(titles(pictures()), QStringList{QFileInfo(picture).fileName()});
    EXPECT_TRUE(QFileInfo::exists(homePath("Pictures/OrvaKest/Trip/tn/") +
                                  QFileInfo(picture).completeBaseName() + ".jpg"));
    // "Default" is left out of this list, while the current album "Trip" is in it.
    EXPECT_EQ(pictures().albumNames(), (QStringList{"Trip", "Zoo"}));

    // Back to "Default": its pictures, and the next snapshot there.
    popup->setCurrentIndex(0);
    emit popup->activated(0);
    // The popup is enabled again only when the reload is over, so both conditions must hold before
    // the next picture is taken.
    ASSERT_TRUE(spinUntil([&] { return titles(pictures()).size() == 3 && popup->isEnabled(); }));
    EXPECT_EQ(QFileInfo(picturesInAlbumAfterClick()).path(), homePath("Pictures/OrvaKest/Default"));
}

TEST_F(LibraryBrowsing, ANewFolderRebuildsTheAlbumsAndReloadsTheGrids) {
    start(false);
    const QString root = homePath("Elsewhere/Pictures");
    QDir().mkpath(root + "/Beach");
    touch(root + "/loose.png"); // moves into the new root's "Default"
    const QString movies = homePath("Elsewhere/Movies");
    QDir().mkpath(movies + "/tn");
    for (const char* name : {"20240101_000000000", "20240102_000000000"}) {
        touch(movies + "/" + name + ".mov");
        solid(Qt::green).save(movies + "/tn/" + name + ".png", "PNG");
    }
    // Connected before the first folder change, so no reload can finish unseen. It counts over the
    // whole test: 1 after the pictures folder, 2 after the movies folder.
    QSignalSpy reloaded(&controller_->grids(), &ThumbnailGridController::reloadFinished);
    PreferenceSettings settings(*settings_);
    ASSERT_EQ(settings.setPicturesFolder(root), PreferenceSettings::Refusal::None);
    ThumbnailMessageWindow* sheet = controller_->grids().thumbnailMessageWindow();
    ASSERT_NE(sheet, nullptr);
    // The message sheet covers the time of the reload: visible as soon as the folder is set,
    // hidden when reloadFinished has come.
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 1; }));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(controller_->albums().popupTitles().mid(0, 3), (QStringList{"Default", "Beach", ""}));
    EXPECT_EQ(window_.pictureAlbumPopupButton()->currentIndex(), 0);
    // The new root had no "Default" album; the loose picture was moved into one, and that album
    // became the current one.
    EXPECT_EQ(titles(pictures()), QStringList{"loose.png"});
    EXPECT_EQ(processState().currentAlbumFolder.get(), root + "/Default");
    EXPECT_EQ(settings_->stringForKey("PicturesAlbumName"), "Default");
    EXPECT_EQ(pictures().albumNames(), QStringList{"Beach"});

    ASSERT_EQ(settings.setMoviesFolder(movies), PreferenceSettings::Refusal::None);
    ASSERT_TRUE(spinUntil([&] { return reloaded.count() == 2; }));
    // The local path named movies hides the fixture's method, hence this->.
    EXPECT_EQ(titles(this->movies()),
              (QStringList{"20240101_000000000.mov", "20240102_000000000.mov"}));
}

TEST_F(LibraryBrowsing, AQuitDuringAReloadEndsWithoutWaitingForIt) {
    start(false);
    std::atomic<bool> scanned{false};
    // Holds the scan until the grids are told to stop, so the quit surely falls in the middle of a
    // reload. The hook must run off the main thread, as the main thread is the one that asks for
    // the quit; the flag is atomic for that reason.
    controller_->grids().setScanHook([&] {
        scanned = true;
        while (!controller_->grids().stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QComboBox* popup = window_.pictureAlbumPopupButton();
    popup->setCurrentIndex(1);
    emit popup->activated(1); // "Zoo"
    // Quitting is allowed only once the scan has begun, otherwise there would be no reload to
    // interrupt.
    ASSERT_TRUE(spinUntil([&] { return scanned.load(); }));
    controller_->requestTermination();
    EXPECT_TRUE(controller_->terminated());
    // The window outlives the controller here, so a late result would still have a grid to land
    // in.
    controller_.reset();
    // Whatever the reload had on its way is dropped with the grids' controller.
    QElapsedTimer timer;
    timer.start();
    // Runs the event loop for 200 ms to let anything still queued be delivered before the grid is
    // checked.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(titles(pictures()).isEmpty());
}
