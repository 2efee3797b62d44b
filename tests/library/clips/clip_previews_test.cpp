/*
 * Tests what a hover over a picture or the opening of a movie does to the main window, and the
 * comment pane that goes with it. The first tests drive PreviewCommentController alone; the
 * fixture then joins ClipPreviews to real grids, clip libraries and a live view over a temporary
 * folder. Its hooks read fixture members at each call, so a test flips a flag between two calls to
 * change the application's state. Changed picture comments come out as notifications that the
 * fixture collects, while movie comments are looked up in the movie library.
 */
#include "../grid/grid_test_support.h"
#include "library/clips/clip_previews.h"
#include "library/clips/movie_playback.h"
#include "library/clips/movie_preview_controller.h"
#include "library/clips/preview_comment_controller.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "recording/movie_file_writer.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelvarion;
using namespace kelvarion::test;

// Qt 6.4's FFmpeg media plugin never frees the options it opens a decoder with (a few bytes per
// movie played). FFmpeg's libraries keep no frame pointers: only the slow unwinder reaches the
// plugin's frames that the suppression names. Built in, so they hold however the binary starts.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
// The leak checker's runtime calls this by its plain C name. The text holds one pattern per line,
// matched against the stack of each leak, so only leaks that pass through this plugin are hidden.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libffmpegmediaplugin.so\n";
}

TEST(PreviewCommentOverlay, ItsHeightFollowsTheCommentsLinesUpToTen) {
    PreviewCommentController overlay(QRect(0, 0, 800, 600), QRect(100, 50, 640, 480), 0.1);
    const struct {
        QString comment;
        double height;
    } cases[] = {
        {"", 14.5}, {"one", 14.5}, {"a\nb\nc", 43.5}, {QString("x\n").repeated(11) + "x", 145.0}};
    // Each line takes 14.5 and an empty comment counts as one line, so three lines give 43.5. The
    // last case has 12 lines but stops at ten, 145.
    for (const auto& c : cases) {
        overlay.setComment(c.comment);
        EXPECT_DOUBLE_EQ(overlay.previewWindowHeight(), c.height) << qPrintable(c.comment);
    }
    // Along the bottom of the view, 4 points inside its edges.
    EXPECT_EQ(PreviewCommentController::overlayFrame(QRect(100, 50, 640, 480), 43.5),
              QRect(104, 50 + 480 - 4 - 44, 632, 44));

    // Return twice in a one-line comment grows it by two lines; deleting does not shrink it.
    QWidget window;
    window.resize(800, 600);
    overlay.updateApplicationMainWindowRect(window.frameGeometry(),
                                            QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    overlay.showAbove(&window);
    overlay.setComment("one");
    overlay.setCommentTextFieldEditable(true);
    PreviewCommentTextEntry* entry = overlay.previewCommentEntry();
    entry->moveCursor(QTextCursor::End);
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::keyClick(entry, Qt::Key_Enter);
    // The main and the keypad key each add a line: 3 * 14.5 = 43.5.
    EXPECT_DOUBLE_EQ(overlay.previewWindowHeight(), 43.5);
    // The height of 43.5 is rounded up to whole pixels, here and in the frame above.
    EXPECT_EQ(overlay.window()->height(), 44);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 beyond the margin of
    // 4.
    EXPECT_EQ(overlay.window()->geometry().bottom(), 600 - 4 - 1);
    QTest::keyClick(entry, Qt::Key_Backspace);
    // Two lines would need only 29, but the height once reached stays.
    EXPECT_DOUBLE_EQ(overlay.previewWindowHeight(), 43.5);
    EXPECT_EQ(overlay.comment(), "one\n");
    EXPECT_TRUE(overlay.isVisible());
    overlay.closeOverlay();
    EXPECT_FALSE(overlay.isVisible());
}

TEST(PreviewCommentOverlay, TheEditorIsAskedOfTheCarryingWindowsControllerOnlyWhenItHasOne) {
    NotificationCenter center;
    QVariantList asked;
    ObserverRegistration observer(center, names::kOpenMeasurementTextComment,
                                  [&](const Notification& n) { asked.append(n.object); });
    PreviewCommentController overlay(QRect(), QRect(0, 0, 320, 240), 0.9, &center);
    QWidget mainWindow;
    overlay.showAbove(&mainWindow);
    overlay.setCommentTextFieldEditable(true);
    // The request goes out even when the window has no controller, so an observer must expect a
    // null object.
    overlay.openTextCommentWindow();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value<QObject*>(), nullptr); // the main window has none: nothing opens
    // Asking for the editor makes the entry read-only again, although it was just made editable.
    EXPECT_TRUE(overlay.previewCommentEntry()->isReadOnly());
    QObject controller;
    QWidget measurementWindow;
    // The controller is found through this property of the window that carries the pane. It is
    // stored as a plain QObject* so that it can be read back as one.
    measurementWindow.setProperty("windowController", QVariant::fromValue<QObject*>(&controller));
    overlay.showAbove(&measurementWindow);
    overlay.openTextCommentWindow();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].value<QObject*>(), &controller);
}

namespace {

// The main window's parts over a temporary pictures root and movies folder.
class ClipPreviewsTest : public ::testing::Test {
protected:
    // The playback backend is chosen first, before a test can create a player. The folders are
    // made before the libraries are created on them, and the main window's parts are handed over
    // once ClipPreviews exists.
    ClipPreviewsTest() {
        chooseMoviePlaybackBackend();
        state.moviesFolder.set(dir.filePath("Movies"));
        state.movieThumbnailFolder.set(dir.filePath("Movies/tn"));
        QDir().mkpath(dir.filePath("Pictures/Default/tn"));
        QDir().mkpath(dir.filePath("Movies/tn"));
        grids->setGrids(&pictures, &movies);
        imageLibrary = std::make_unique<ImageClipsDataManager>(dir.filePath("Pictures"));
        movieLibrary = std::make_unique<MovieClipsDataManager>(dir.filePath("Movies"));
        ClipPreviews::Hooks hooks;
        hooks.imageLibrary = [this] {
            return libraryOpen ? imageLibrary.get() : nullptr;
        };
        hooks.movieLibrary = [this] {
            return movieLibrary.get();
        };
        hooks.movieRecording = [this] {
            return recording;
        };
        hooks.microscopeConnected = [] {
            return true;
        };
        hooks.setNativeMicroscopeResolution = [this](const QSize& size) {
            native = size;
        };
        // The camera's size, which the live view must get back when a preview ends.
        hooks.getFirstVideoChannelSize = [] {
            return QSize(1280, 720);
        };
        // Writes into the same label that a preview borrows, so the tests see its text change and
        // return.
        hooks.setActualImageResolutionText = [this](const QSize& size) {
            resolution.setText(QString("%1 x %2").arg(size.width()).arg(size.height()));
        };
        previews = std::make_unique<ClipPreviews>(*grids, std::move(hooks), &center);
        window.resize(900, 700);
        liveView.setGeometry(10, 10, 640, 480);
        previews->setMainWindow({&window, &liveView, &status, &resolution, {&snapshot}});
        resolution.setText("1280 x 720");
        // The changed comment of an ended picture preview goes out as this notification; the tests
        // read its values from updated.
        updates = ObserverRegistration(
            center, names::kUpdateMeasurementData,
            [this](const Notification& n) { updated.append(n.object.toMap()); });
    }
    // The libraries are flushed while the temporary folder still exists, and the grids are stopped
    // before any member is destroyed.
    ~ClipPreviewsTest() override {
        imageLibrary->flush();
        movieLibrary->flush();
        grids->stop();
    }

    QString picture(const QString& name, QSize size = QSize(64, 48)) {
        const QString path = dir.filePath("Pictures/Default/" + name + ".png");
        writeImage(path, size, Qt::blue);
        return path;
    }
    void addRecord(const QString& path, const QString& comment) {
        ASSERT_TRUE(imageLibrary->addNewImageData(
            {path, QFileInfo(path).completeBaseName(), 1.0f, 5.0f, 0x701, comment, ""}));
    }
    PreviewCommentController& overlay() { return previews->previewCommentController(); }

    QTemporaryDir dir;
    ProcessState state;
    VirtualScheduler scheduler;
    // Declared before the widgets and the previews that are given its address, so it outlives
    // them.
    NotificationCenter center;
    QWidget window;
    KelvarionDrawView liveView{&window, &scheduler, &center};
    QLabel status{&window};
    QLabel resolution{&window};
    QPushButton snapshot{&window};
    KelvarionSnapshotClipsMatrix pictures{&window, &scheduler, &center};
    KelvarionMovieClipsMatrix movies{&window, &scheduler, &center};
    std::unique_ptr<ThumbnailGridController> grids =
        std::make_unique<ThumbnailGridController>(state);
    std::unique_ptr<ImageClipsDataManager> imageLibrary;
    std::unique_ptr<MovieClipsDataManager> movieLibrary;
    std::unique_ptr<ClipPreviews> previews;
    ObserverRegistration updates;
    QList<QVariantMap> updated;
    bool libraryOpen = true;
    bool recording = false;
    QSize native;
};

} // namespace

TEST_F(ClipPreviewsTest, AHoverShowsThePictureWithItsCommentAndLeavingRestoresTheLiveView) {
    const QString first = picture("first");
    const QString second = picture("second", QSize(80, 60));
    addRecord(first, "a comment");
    addRecord(second, "");
    previews->previewClip(first);
    EXPECT_TRUE(previews->previewingImageClip());
    EXPECT_EQ(liveView.model().previewImage().size(), QSize(64, 48));
    EXPECT_EQ(native, QSize(64, 48));
    EXPECT_EQ(status.text(), localizedFormat("Preview Filename", QString("first.png")));
    EXPECT_FALSE(snapshot.isEnabled());
    EXPECT_EQ(resolution.text(), "64 x 48");
    ASSERT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().window()->parentWidget(), &window);
    EXPECT_EQ(overlay().comment(), "a comment");
    // Along the live view's bottom.
    EXPECT_EQ(overlay().window()->geometry(), QRect(14, 10 + 480 - 4 - 15, 632, 15));

    // The comment is changed, the pointer moves to the next cell: the first preview ends with
    // its comment stored, then the second begins.
    overlay().previewCommentEntry()->setPlainText("changed");
    previews->previewClip(second);
    ASSERT_EQ(updated.size(), 1);
    // The spelling is that of the value sent; it has to match letter for letter.
    EXPECT_EQ(updated[0].value("MeasurementAction"), "UpdateTextComent");
    EXPECT_EQ(updated[0].value("MeasurementCommentData"), "changed");
    EXPECT_EQ(updated[0].value("MeasurementFilename"), first);
    EXPECT_EQ(resolution.text(), "80 x 60");
    EXPECT_EQ(overlay().comment(), "");

    previews->previewClip(QVariant()); // the pointer left
    EXPECT_EQ(updated.size(), 1);      // unchanged comment: nothing stored
    EXPECT_FALSE(previews->previewingImageClip());
    EXPECT_TRUE(liveView.model().previewImage().isNull());
    EXPECT_EQ(status.text(), "");
    EXPECT_TRUE(snapshot.isEnabled());
    EXPECT_EQ(native, QSize(1280, 720));
    EXPECT_EQ(resolution.text(), "1280 x 720"); // the camera's text from before both previews
    EXPECT_FALSE(overlay().isVisible());

    // The camera's resolution changed since: a later context action's teardown does not put the
    // old text back.
    resolution.setText("640 x 480 (changed)");
    previews->previewTeardown();
    EXPECT_EQ(resolution.text(), "1280 x 720"); // made from the camera's size, not kept text
    // This text differs from the 1280 x 720 the hook would give, so the last check can tell the
    // text kept at the start of the preview from one made anew.
    resolution.setText("1920 x 1080");
    previews->previewClip(first);
    previews->previewTeardown();
    EXPECT_EQ(resolution.text(), "1920 x 1080");
}

TEST_F(ClipPreviewsTest, APictureWithoutRecordGetsOneAndAnOverlayOnlyTheNextTime) {
    const QString path = picture("new");
    previews->previewClip(path);
    EXPECT_FALSE(overlay().isVisible());
    // The first hover has added the record, with a magnification of 0 and a zoom of 1, but shows
    // no pane for it.
    const std::optional<QVariantMap> record = imageLibrary->imageDataForFilename(path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("Magnification").toDouble(), 0.0);
    EXPECT_EQ(record->value("DigtalZoom").toDouble(), 1.0);
    previews->previewClip(QVariant());
    previews->previewClip(path);
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().comment(), "");
}

TEST_F(ClipPreviewsTest, NoPreviewWhileRecordingNorAnOverlayBeforeTheLibraryOpens) {
    const QString path = picture("p");
    recording = true;
    previews->previewClip(path);
    EXPECT_FALSE(previews->previewingImageClip());
    EXPECT_TRUE(liveView.model().previewImage().isNull());
    recording = false;
    libraryOpen = false; // a hover during the start-up load
    previews->previewClip(path);
    EXPECT_TRUE(previews->previewingImageClip());
    EXPECT_FALSE(overlay().isVisible());
    previews->previewClip(QVariant());
    // With no pane shown, there was no comment to store on leaving.
    EXPECT_TRUE(updated.isEmpty());
    // A file that is no picture leaves the live view as it is.
    writeBytes(dir.filePath("Pictures/Default/bad.png"), "no picture");
    libraryOpen = true;
    previews->previewClip(dir.filePath("Pictures/Default/bad.png"));
    EXPECT_TRUE(liveView.model().previewImage().isNull());
    EXPECT_EQ(resolution.text(), "1280 x 720");
}

namespace {
// A short movie of the application's own writer.
QString writeMovie(const QString& path) {
    MovieTrackFormat format;
    format.width = 160;
    format.height = 120;
    MovieFileWriter writer;
    // Any failure gives an empty path, here, on appending or on finishing; the caller tests for
    // it.
    if (!writer.open(path, format))
        return {};
    // Times count in units of 1 / kTimescale second, so one frame lasts a thirtieth of a second.
    // Frame i starts at i * frame, where the one before it ends, and the 30 frames make one
    // second.
    constexpr std::int64_t frame = MovieFileWriter::kTimescale / 30;
    for (int i = 0; i < 30; ++i) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 10, 200, 200));
        if (writer.appendImage(image, i * frame, frame) != MovieFileWriter::Append::Written)
            return {};
    }
    return writer.finish() ? path : QString();
}
} // namespace

TEST_F(ClipPreviewsTest, AMoviePreviewPlaysTheMovieAndClosingWritesItsComment) {
    const QString movie = writeMovie(dir.filePath("Movies/20240302_100000000.mov"));
    ASSERT_FALSE(movie.isEmpty());
    grids->addMovie(
        {{"MovieFilename", movie}, {"MovieThumbnail", dir.filePath("Movies/tn/x.png")}});
    // The movie to play is taken from the grid's selection, as previewMovieClip() has no argument.
    movies.model().selectCell(0, 0);
    window.show();
    previews->previewMovieClip();
    MoviePreviewController* preview = previews->moviePreviewController();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(previews->previewingMovieClip());
    EXPECT_TRUE(movies.previewOpened());
    EXPECT_EQ(preview->moviePreviewWindow()->parentWidget(), &window);
    EXPECT_EQ(preview->moviePreviewWindow()->geometry(), QRect(10, 10, 640, 480));
    EXPECT_EQ(preview->commentText(), "");
    int frames = 0;
    QString failure;
    QObject::connect(preview, &MoviePreviewController::frameShown, [&] { ++frames; });
    QObject::connect(preview, &MoviePreviewController::playbackFailed,
                     [&](const QString& text) { failure = text; });
    // Three frames show that the movie runs and does not stand at its first picture. A failure
    // ends the wait too, so its text is reported instead of a bare timeout.
    ASSERT_TRUE(spinUntil([&] { return frames >= 3 || !failure.isEmpty(); }));
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_EQ(preview->moviePreviewView()->frame().size(), QSize(160, 120));

    // Closed without a comment typed: a record with an empty product ID is added all the same.
    preview->closeButton()->click();
    EXPECT_FALSE(previews->moviePreviewController() == nullptr); // it waits for the release
    // The closed controller stays alive until it is released under this name, so it is not deleted
    // inside its own button's click. From here on the pointer preview dangles and must not be used
    // again.
    EXPECT_TRUE(previews->releaseThisWindow("moviePreview-closed"));
    EXPECT_EQ(previews->moviePreviewController(), nullptr);
    EXPECT_FALSE(previews->previewingMovieClip());
    EXPECT_FALSE(movies.previewOpened());
    std::optional<QVariantMap> record = movieLibrary->movieDataForFilename(movie);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("ProductID"), QString());
    EXPECT_EQ(record->value("TextComment"), QString());

    // With a record: its product ID stays, the comment is the pane's.
    movieLibrary->updateDataForFilename(
        movie, {{"MovieFilename", movie}, {"ProductID", "0x701"}, {"TextComment", "old"}});
    previews->previewMovieClip();
    EXPECT_EQ(previews->moviePreviewController()->commentText(), "old");
    previews->moviePreviewController()->previewMovieCommentEntry()->setPlainText("new comment");
    // Closed by the method this time and not by the button: the comment is stored either way.
    previews->moviePreviewController()->closeMoviePreviewWindow();
    EXPECT_TRUE(previews->releaseThisWindow("moviePreview-closed"));
    // The value held in record is a copy from the earlier lookup, so it must be fetched again.
    record = movieLibrary->movieDataForFilename(movie);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("ProductID"), "0x701");
    EXPECT_EQ(record->value("TextComment"), "new comment");
    EXPECT_FALSE(previews->releaseThisWindow("somethingElse"));
}

TEST_F(ClipPreviewsTest, AMovieThatCannotBePlayedSaysSoInThePreview) {
    const QString movie = dir.filePath("Movies/broken.mov");
    // The file exists and is not empty but holds no movie structure, so the failure comes from
    // playing it and not from a missing file.
    writeBytes(movie, QByteArray(4096, 'x'));
    grids->addMovie(
        {{"MovieFilename", movie}, {"MovieThumbnail", dir.filePath("Movies/tn/x.png")}});
    movies.model().selectCell(0, 0);
    previews->previewMovieClip();
    MoviePreviewController* preview = previews->moviePreviewController();
    ASSERT_NE(preview, nullptr);
    // The failure is reported later, through the event loop, so the message has to be awaited.
    ASSERT_TRUE(spinUntil([&] { return !preview->moviePreviewView()->message().isEmpty(); }));
    // An empty argument leaves only the fixed beginning of the message, so the check does not
    // depend on the player's own wording.
    EXPECT_TRUE(preview->moviePreviewView()->message().startsWith(
        localizedFormat("Movie Preview Failed", QString())));
    // A failed preview goes through the same closing and release as one that played, after which
    // the grid no longer counts it as open.
    preview->closeMoviePreviewWindow();
    EXPECT_TRUE(previews->releaseThisWindow("moviePreview-closed"));
    EXPECT_FALSE(movies.previewOpened());
}
