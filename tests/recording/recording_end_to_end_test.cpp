/*
 * Runs recordings from a simulated camera through the real capture controller and checks the movie
 * files, thumbnails, library records and status texts that result. startCamera wires the chain:
 * the controller hands out the recorder, RecordingActions starts and stops it, and a status
 * observer passes notifications back to the actions, which report to the fake host. Time is real
 * here, so the tests wait with spinUntil on counters and on processState instead of advancing a
 * clock. startCamera has to come first in a test, because the controller and the actions are null
 * until then.
 */
#include "capture/color_filter_chain.h"
#include "platform/strings_table.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_recording.h"
#include "recording/real_time_recorder.h"
#include "recording/real_time_video_controller.h"
#include "recording/time_lapse_controller.h"
#include "recording_fixture.h"
#include "support/capture_engine_fixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace kelvarion::testing {
namespace {

using sim::SyntheticVideoOptions;

// The recordings on the simulated camera through the capture controller, on real timers, into
// a temporary movies folder.
class RecordingEndToEndTest : public CaptureEngineTest {
protected:
    // processState is shared by the whole process, so it is reset before the folders are set and
    // again at teardown. The recorder factory has to be in place before startCamera builds the
    // controller.
    RecordingEndToEndTest() {
        processState().reset();
        moviesFolder = QDir(temporary.path()).filePath(QStringLiteral("Movies"));
        QDir().mkpath(QDir(moviesFolder).filePath(QStringLiteral("tn")));
        processState().moviesFolder.set(moviesFolder);
        processState().movieThumbnailFolder.set(QDir(moviesFolder).filePath(QStringLiteral("tn")));
        host = std::make_unique<FakeRecordingHost>(moviesFolder);
        system.setRecorderFactory(MovieRecording::factory(scheduler));
    }
    // The observer goes first because its callback uses the actions: a status posted while the
    // controller shuts down then reaches nobody. The recorder provider copes with the controller
    // being gone by returning null.
    ~RecordingEndToEndTest() override {
        statusObserver.reset();
        controller.reset();
        actions.reset();
        processState().reset();
    }

    // Frames come at the pace of the chosen format, so durations in the movie can be compared with
    // real seconds.
    void startCamera(int format) {
        SyntheticVideoOptions options;
        options.activeFormat = format;
        options.paced = true;
        video = camera(0x09e0, 1, options, &info);
        controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
        controller->setMicroscopeView(nullptr);
        actions = std::make_unique<RecordingActions>(*host, scheduler);
        host->listen(*actions);
        // The recorder is looked up at each call and not stored, so the actions see null once the
        // controller is gone or when its recorder is of another type.
        actions->setRecorderProvider([this] {
            return controller ? dynamic_cast<MovieRecording*>(controller->recorder()) : nullptr;
        });
        // The map of a finished movie is kept before the actions handle the status, so a test that
        // has seen the return to idle can read it from finished.
        statusObserver = ObserverRegistration(
            NotificationCenter::defaultCenter(), key(names::kMovieStatus),
            [this](const Notification& n) {
                if (n.object.toMap().value(key(names::kMovieAction)).toString() ==
                    QLatin1String(names::kCreateMovieThumbnail))
                    finished = n.object.toMap();
                actions->movieStatusUpdate(n);
            });
        // At least three frames must have arrived before a test goes on, so a recording starts on
        // a camera that is already streaming.
        ASSERT_TRUE(spinUntil([&] { return video->framesDelivered() > 2; }));
    }
    bool idle() const { return !processState().movieRecording; }
    // Some frames of the real-time movie reached its file: a loaded machine opens it late.
    bool someFramesWritten() {
        auto* recording = dynamic_cast<MovieRecording*>(controller->recorder());
        return recording &&
               spinUntil([&] { return recording->realTime().movieWriter().framesWritten() >= 3; },
                         15000);
    }
    // Gives an empty string unless exactly one movie exists. The listing does not descend into tn,
    // so thumbnails play no part.
    QString onlyMovie() const {
        const QStringList movies = QDir(moviesFolder).entryList({QStringLiteral("*.mov")});
        return movies.size() == 1 ? QDir(moviesFolder).filePath(movies[0]) : QString();
    }

    QtScheduler scheduler;
    QTemporaryDir temporary;
    QString moviesFolder;
    std::unique_ptr<FakeRecordingHost> host;
    UsbDeviceInfo info;
    std::shared_ptr<sim::SyntheticCaptureDevice> video;
    std::unique_ptr<KelvarionAVController> controller;
    std::unique_ptr<RecordingActions> actions;
    ObserverRegistration statusObserver;
    // Stays empty as long as no movie was reported complete, which the unplug test relies on.
    QVariantMap finished;
};

TEST_F(RecordingEndToEndTest, ARealTimeMovieOfTwoSecondsFromTheSimulatedCamera) {
    startCamera(0); // MJPEG 640 x 480 at 30 frames a second
    // The runner stands in for the user at the dialog. The cast is valid because
    // showRealTimeVideoWindowForFirstVideo passes a RealTimeVideoController.
    actions->setSheetRunner([](QDialog& sheet) {
        auto& realTime = static_cast<RealTimeVideoController&>(sheet);
        realTime.recordingTimeLimitCheckbox()->setChecked(true);
        realTime.timeLimitSecondsEntry()->setText(QStringLiteral("2"));
        realTime.startRecording();
    });
    // Read before the sheet starts the recording, so the difference taken afterwards covers the
    // frames that could have reached the movie.
    const auto deliveredBefore = video->framesDelivered();
    actions->showRealTimeVideoWindowForFirstVideo();
    EXPECT_TRUE(processState().movieRecording);
    ASSERT_TRUE(spinUntil([&] { return idle(); }, 15000)); // the limit timer ends it
    const auto deliveredDuring = video->framesDelivered() - deliveredBefore;
    EXPECT_EQ(host->lastStatus(), localizedString(QStringLiteral("RealTime Recording Complete")));

    const QString movie = onlyMovie();
    const auto probe = MovieProbe::read(movie);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("h264"));
    EXPECT_EQ(probe->width, 640);
    EXPECT_EQ(probe->height, 480);
    EXPECT_FALSE(probe->hasAudio);
    EXPECT_TRUE(probe->timesIncrease());
    // From the first frame after the file was made to the limit: a little under two seconds.
    EXPECT_GT(probe->durationSeconds, 1.4);
    EXPECT_LT(probe->durationSeconds, 2.15);
    // How many frames a loaded machine delivers varies; none may appear that the camera did not
    // send.
    EXPECT_GT(probe->decodedFrames, 1);
    EXPECT_LE(probe->decodedFrames, deliveredDuring + 1);
    // Movie and thumbnail share the base name: X.mov in the folder belongs to tn/X.png.
    const QString base = QFileInfo(movie).completeBaseName();
    EXPECT_TRUE(
        QFileInfo(
            QDir(moviesFolder).filePath(QStringLiteral("tn/") + base + QStringLiteral(".png")))
            .isFile());
    EXPECT_TRUE(host->library.movieDataForFilename(movie).has_value());
    // The record is in the library file too, once the writer thread is done.
    ASSERT_TRUE(host->library.flush());
    // A second manager has no memory of this run, so it can find the record only through what was
    // saved in the folder.
    EXPECT_TRUE(MovieClipsDataManager(moviesFolder).movieDataForFilename(movie).has_value());
}

TEST_F(RecordingEndToEndTest, TimeLapseFromTheCameraStillsWithAndWithoutColourAdjustment) {
    startCamera(0);
    // The plain run has to come first: the colour chain given to the controller in the second pass
    // is not taken away again.
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour adjustment" : "camera JPEG");
        if (colour) {
            auto chain = std::make_shared<PublishedColorChain>();
            ColorSettings red;
            red.redGainVector = {1.8f, 0, 0, 0};
            chain->publish(ColorFilterChain::make(red));
            controller->setApplyColorAdjustment(false, chain);
        }
        // Without this the second pass could take the first movie's map for its own.
        finished.clear();
        actions->setSheetRunner([](QDialog& sheet) {
            auto& timeLapse = static_cast<TimeLapseController&>(sheet);
            timeLapse.frameCaptureIntervalEntry()->setText(QStringLiteral("0.2"));
            timeLapse.numberOfFramesToCaptureEntry()->setText(QStringLiteral("3"));
            timeLapse.playbackFrameRateEntry()->setText(QStringLiteral("5"));
            timeLapse.startRecording();
        });
        actions->showTimeLapseWindowForFirstVideo();
        ASSERT_TRUE(spinUntil([&] { return idle(); }, 15000));
        // The text counts the 3 stills taken on ticks, while the file also holds the one taken at
        // the start: 4 pictures at 5 a second make 0.8 seconds.
        EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording Complete"), 3));
        ASSERT_FALSE(finished.isEmpty());
        const QString movie = QDir(moviesFolder)
                                  .filePath(finished.value(key(names::kMovieFilename)).toString() +
                                            QStringLiteral(".mov"));
        const auto probe = MovieProbe::read(movie);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codec, colour ? QStringLiteral("h264") : QStringLiteral("mjpeg"));
        EXPECT_EQ(probe->width, 640);
        EXPECT_EQ(probe->decodedFrames, 4);
        EXPECT_NEAR(probe->durationSeconds, 0.8, 1e-9);
        // Movie names are the start time down to the millisecond, so two starts within the same
        // one would share a file.
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the next movie's own name
    }
    EXPECT_EQ(host->records(), 2);
}

TEST_F(RecordingEndToEndTest, UnpluggingTheCameraWhileRecordingReturnsToIdle) {
    startCamera(0);
    actions->automaticallyStartRealTimeForFirstVideo();
    // Frames must be in the file before the unplug, otherwise there would be no movie to keep.
    ASSERT_TRUE(someFramesWritten());
    provider.unplug(video);
    ASSERT_TRUE(spinUntil([&] { return idle(); }, 15000));
    ASSERT_EQ(host->warnings.size(), 1u);
    // Only the beginning is compared, since the warning may go on with how much of the movie was
    // saved.
    EXPECT_TRUE(host->warnings[0].startsWith(
        localizedString(QStringLiteral("Camera disconnected while recording"))));
    const auto probe = MovieProbe::read(onlyMovie());
    ASSERT_TRUE(probe);
    EXPECT_GT(probe->decodedFrames, 1); // a loaded machine may drop some
    EXPECT_EQ(host->records(), 1);
}

TEST_F(RecordingEndToEndTest, UnpluggingTheCameraDuringATimeLapseKeepsTheStillsTaken) {
    startCamera(0);
    actions->setSheetRunner([](QDialog& sheet) {
        auto& timeLapse = static_cast<TimeLapseController&>(sheet);
        timeLapse.frameCaptureIntervalEntry()->setText(QStringLiteral("0.2"));
        // 100 stills at 0.2 seconds take about 20 seconds, far longer than the test needs, so the
        // unplug is what ends the recording.
        timeLapse.numberOfFramesToCaptureEntry()->setText(QStringLiteral("100"));
        timeLapse.playbackFrameRateEntry()->setText(QStringLiteral("5"));
        timeLapse.startRecording();
    });
    actions->showTimeLapseWindowForFirstVideo();
    // This pointer is used again after the unplug, so the recorder has to outlive the loss of its
    // camera.
    auto* recording = dynamic_cast<MovieRecording*>(controller->recorder());
    ASSERT_TRUE(recording);
    ASSERT_TRUE(spinUntil([&] { return recording->timeLapse().timeLapseFrames() >= 3; }, 15000));
    // The three stills asked for before the last tick are taken from the frames that follow.
    const std::uint64_t delivered = video->framesDelivered();
    // An empty queue alone proves little, as a still may not have been handed to it yet. Two
    // further frames give the requests something to be answered from first.
    ASSERT_TRUE(spinUntil([&] {
        return video->framesDelivered() > delivered + 1 &&
               system.stillCompletionQueue()->pendingCount() == 0;
    }));
    provider.unplug(video);
    ASSERT_TRUE(spinUntil([&] { return idle(); }, 15000));
    // Checked separately because idle() in this fixture looks at movieRecording alone.
    EXPECT_EQ(processState().recordingMode, 0);
    EXPECT_FALSE(recording->isRecording());
    EXPECT_TRUE(finished.isEmpty()); // never told as complete
    ASSERT_EQ(host->warnings.size(), 1u);
    const QString cause = localizedString(QStringLiteral("Camera disconnected while recording"));
    EXPECT_EQ(host->lastStatus(), host->warnings[0]);
    const auto probe = MovieProbe::read(onlyMovie());
    ASSERT_TRUE(probe);
    // The warning joins the cause with the length of the saved movie to one decimal, so 4 stills
    // at 5 a second would read 0.8.
    EXPECT_EQ(host->warnings[0], localizedFormat(QStringLiteral("Movie partly saved"), cause,
                                                 QString::number(probe->durationSeconds, 'f', 1)));
    EXPECT_EQ(probe->codec, QStringLiteral("mjpeg"));
    EXPECT_GE(probe->decodedFrames, 3);
    // The still taken at the start is not in timeLapseFrames, hence one more.
    EXPECT_LE(probe->decodedFrames, recording->timeLapse().timeLapseFrames() + 1);
    EXPECT_NEAR(probe->durationSeconds, probe->decodedFrames * 0.2, 1e-9);
    EXPECT_EQ(host->records(), 1);
    EXPECT_EQ(host->cells.size(), 1u);
}

TEST_F(RecordingEndToEndTest, ClosingTheCameraWhileRecordingFinishesTheMovie) {
    startCamera(0);
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(someFramesWritten());
    // As quitting does: Esc, then the camera closes before any event runs.
    actions->manuallyStopRecording();
    controller->closeVideoDevice();
    // No events are run between the close and this check, so closeVideoDevice itself must have
    // waited for the movie to be finished.
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->records(), 1);
    const auto probe = MovieProbe::read(onlyMovie());
    ASSERT_TRUE(probe);
    EXPECT_GT(probe->decodedFrames, 1); // a loaded machine may drop some
}

} // namespace
} // namespace kelvarion::testing
