/*
 * Drives time-lapse recordings tick by tick on virtual time and checks the finished movies, the
 * reported counts and the behaviour on failure. A start from the sheet asks for one still at once;
 * each timer tick asks for one more until the count is reached, and the tick after that ends the
 * movie. A count of N therefore gives N + 1 pictures, while status texts and totals speak of N.
 * Writing and finishing happen on other threads, so tests wait for idle before they open the file.
 * A test calls makeRecording first, then startFromSheet or a direct notification.
 */
#include "platform/strings_table.h"
#include "recording/movie_thumbnail.h"
#include "recording/recording_settings.h"
#include "recording/time_lapse_controller.h"
#include "recording_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cerrno>
#include <cstring>

namespace kelvarion::testing {
namespace {

using namespace std::chrono_literals;

// The fixture's fixed start time written as a movie name, so it must change together with now in
// RecordingTest.
constexpr char kBase[] = "20250301_093000250";

class TimeLapseRecordingTest : public RecordingTest {
protected:
    // The runner holds the arguments by reference, so it has to run before this function returns.
    // It does, because the sheet is shown and answered inside showTimeLapseWindowForFirstVideo.
    void startFromSheet(const QString& interval, const QString& count, const QString& rate) {
        actions->setSheetRunner([&](QDialog& sheet) {
            EXPECT_TRUE(scheduler.modalSessionActive());
            auto& controller = static_cast<TimeLapseController&>(sheet);
            controller.frameCaptureIntervalEntry()->setText(interval);
            controller.numberOfFramesToCaptureEntry()->setText(count);
            controller.playbackFrameRateEntry()->setText(rate);
            controller.startRecording();
        });
        actions->showTimeLapseWindowForFirstVideo();
    }
    // Ticks of the frame timer, each still taken before the next tick.
    void tick(int ticks, std::chrono::milliseconds interval = 1000ms) {
        for (int i = 0; i < ticks; ++i) {
            scheduler.advance(interval);
            camera.waitUntilIdle();
        }
    }
    QString base() const { return QString::fromLatin1(kBase); }
    // Gives -1 when no movie was reported complete, because 0 is a real total. With several movies
    // it reads the first.
    int totalFrameCount() {
        const auto done = statusesWith(names::kCreateMovieThumbnail);
        return done.empty() ? -1 : done[0].value(key(names::kMovieTotalFrameCount)).toInt();
    }
};

TEST_F(TimeLapseRecordingTest, ThirtyFramesAtFiveFramesASecondGive31StillsIn6Point2Seconds) {
    makeRecording();
    startFromSheet(QStringLiteral("1.0"), QStringLiteral("30"), QStringLiteral("5.0"));
    EXPECT_EQ(processState().recordingMode, 1);
    EXPECT_TRUE(processState().movieRecording);
    // Durations count in units of 1/90000 second: 90000 / 5 = 18000.
    EXPECT_EQ(recording->timeLapse().frameDuration(), 18000);
    EXPECT_EQ(camera.requests(), 1); // the first still at once
    // 30 ticks add 30 stills to the first one. The recording still runs then, as the end is
    // noticed one tick later.
    tick(30);
    EXPECT_EQ(camera.requests(), 31);
    EXPECT_TRUE(recording->isRecording());
    tick(1); // the tick after the last still ends the movie
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(camera.requests(), 31);

    // The still taken at the start has no text of its own, so the list begins with 1 of 30, from
    // the first tick.
    std::vector<QString> expected;
    for (int i = 1; i <= 30; ++i)
        expected.push_back(localizedFormat(QStringLiteral("Recording time lapse movie"), i, 30));
    expected.push_back(localizedFormat(QStringLiteral("Recording Complete"), 30));
    EXPECT_EQ(host->statusTexts, expected);
    EXPECT_EQ(totalFrameCount(), 30);

    const auto probe = MovieProbe::read(moviePath(base()));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("mjpeg")); // the camera's JPEGs as they are
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->presentationTimes.size(), 31u);
    EXPECT_EQ(probe->decodedFrames, 31);
    EXPECT_TRUE(probe->timesIncrease());
    EXPECT_NEAR(probe->presentationTimes[1], 0.2, 1e-9);
    // 31 pictures of 0.2 seconds each: the last one is shown for its full time too.
    EXPECT_NEAR(probe->durationSeconds, 6.2, 1e-9);
    EXPECT_TRUE(QFileInfo(thumbnailPath(base())).isFile());
    EXPECT_EQ(host->records(), 1);
    EXPECT_EQ(host->cells.size(), 1u);
}

// The two pictures of a still get clearly different colours, red and blue. A red first frame then
// proves that the adjusted picture was encoded and not the camera's JPEG.
TEST_F(TimeLapseRecordingTest, WithColourAdjustmentTheAdjustedPicturesAreEncodedAsH264) {
    colorAdjustment = true;
    camera.imageColor = QColor(220, 40, 40); // after the colour chain
    camera.jpegColor = QColor(40, 40, 220);  // as the camera sent it
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("5"));
    // 30 ticks for the stills and one for the end.
    tick(31);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording Complete"), 30));
    const auto probe = MovieProbe::read(moviePath(base()));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("h264"));
    EXPECT_EQ(probe->decodedFrames, 31);
    EXPECT_NEAR(probe->durationSeconds, 6.2, 1e-9);
    const auto thumbnail = MovieThumbnail::firstFrame(moviePath(base()));
    ASSERT_TRUE(thumbnail);
    EXPECT_GT(centreColor(*thumbnail).red(), 180);
    EXPECT_LT(centreColor(*thumbnail).blue(), 90);
}

// At 30 pictures a second one still lasts 3000 / 90000, a thirtieth of a second. The interval of 2
// seconds is split into 1999 and 1 milliseconds to show that the movie ends on the tick itself and
// not before.
TEST_F(TimeLapseRecordingTest, ACountOfZeroGivesOneStillFinishedAtTheFirstTick) {
    makeRecording();
    startFromSheet(QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("30"));
    EXPECT_EQ(recording->timeLapse().frameDuration(), 3000);
    tick(1, 1999ms);
    EXPECT_TRUE(recording->isRecording());
    tick(1, 1ms);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(camera.requests(), 1);
    // The reported total leaves out the first still, so it is 0 although the file has one picture.
    EXPECT_EQ(totalFrameCount(), 0);
    const auto probe = MovieProbe::read(moviePath(base()));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->decodedFrames, 1);
    EXPECT_NEAR(probe->durationSeconds, 0.1 / 3, 1e-9);
}

// Stopping by hand ends the movie without another tick: the first still and five ticks give 6
// pictures and a total of 5.
TEST_F(TimeLapseRecordingTest, EscAfterTheFifthTickFinishesAtOnceWithSixStills) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("5"));
    tick(5);
    actions->manuallyStopRecording();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(totalFrameCount(), 5);
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording Complete"), 5));
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 6);
    // The tick that was pending changes nothing.
    const std::size_t texts = host->statusTexts.size();
    tick(3);
    // The condition is never true, so events are run for the whole waiting time and a late status
    // would have been seen.
    runEventsUntil([] { return false; }, 50);
    EXPECT_EQ(camera.requests(), 6);
    EXPECT_EQ(host->statusTexts.size(), texts);
    EXPECT_EQ(host->records(), 1);
}

// The folder is settled when the recording starts. Movie, thumbnail and library record must all
// use that one, since moviePath and thumbnailPath look in the original folder.
TEST_F(TimeLapseRecordingTest, AMoviesFolderChangedWhileRecordingKeepsTheMovieWhereItWasWritten) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"));
    tick(1);
    const QString other = QDir(temporary.path()).filePath(QStringLiteral("Other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/tn")));
    processState().moviesFolder.set(other);
    processState().movieThumbnailFolder.set(other + QStringLiteral("/tn"));
    tick(2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording Complete"), 2));
    EXPECT_TRUE(QFileInfo(thumbnailPath(base())).isFile());
    EXPECT_TRUE(host->library.movieDataForFilename(moviePath(base())));
}

TEST_F(TimeLapseRecordingTest, StillsStillOnTheirWayAtTheEndAreAppendedBeforeTheFinish) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"));
    tick(2);
    // The three stills so far have been answered by now; only requests made from here on are held
    // back.
    camera.hold = true;
    tick(1); // the fourth still is asked for and not answered yet
    tick(1); // the end: the writer waits for it, the main thread does not
    // The recording cannot be over yet, as the writer still waits for the held picture. The
    // fixture's limit of 2000 milliseconds leaves time to release it.
    EXPECT_TRUE(processState().movieRecording);
    camera.releaseHeld();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(totalFrameCount(), 3);
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 4);
}

// The wait is shortened to 100 milliseconds so that it runs out. Of the 3 stills asked for, the
// third is held, so the file ends with 2 pictures while the total, which counts ticks, is 2 as
// well.
TEST_F(TimeLapseRecordingTest, AStillThatComesTooLateIsWaitedForABoundedTimeThenDropped) {
    makeRecording([](RecordingContext& c) { c.outstandingStillsWait = 100ms; });
    startFromSheet(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"));
    tick(1);
    camera.hold = true;
    tick(2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(totalFrameCount(), 2);
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 2);

    // The late still comes after all: it never opens a writer over the finished movie.
    const qint64 size = QFileInfo(moviePath(base())).size();
    // Taken after the end, so the comparison below shows whether the late still caused another
    // status.
    const std::size_t statusCount = statuses.size();
    camera.releaseHeld();
    camera.waitUntilIdle();
    runEventsUntil([] { return false; }, 50);
    EXPECT_EQ(QFileInfo(moviePath(base())).size(), size);
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 2);
    EXPECT_EQ(QDir(moviesFolder).entryList({QStringLiteral("*.mov")}).size(), 1);
    EXPECT_EQ(statuses.size(), statusCount);
}

TEST_F(TimeLapseRecordingTest, ASecondStartWhileRecordingIsIgnored) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"));
    tick(1);
    // Another start a minute later, with other values: the running movie goes on untouched.
    now = now.addSecs(60);
    TimeLapseStartSettings again;
    again.movieFolder = QUrl::fromLocalFile(moviesFolder);
    again.frameCaptureInterval = 0.5f;
    again.numberOfFramesToCapture = 10;
    again.playbackFrameRate = 30.0f;
    // Posted directly, because this is about the recorder's own refusal and not the sheet's.
    NotificationCenter::defaultCenter().post(key(names::kStartRecordingTimeLapse), again.toMap());
    // The first still and one tick make 2; a restart would have asked for another at once.
    // Likewise 30 pictures a second would have changed the frame duration from 18000 to 3000.
    EXPECT_EQ(camera.requests(), 2);
    EXPECT_EQ(recording->timeLapse().frameDuration(), 18000);
    EXPECT_EQ(recording->timeLapse().movieTimeStampFilename(), base());
    tick(3);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording Complete"), 3));
    EXPECT_TRUE(host->warnings.empty());
    EXPECT_EQ(statusesWith(names::kCreateMovieThumbnail).size(), 1u);
    EXPECT_TRUE(statusesWith(names::kRecordingFailed).empty());
    EXPECT_EQ(QDir(moviesFolder).entryList({QStringLiteral("*.mov")}).size(), 1);
    const auto probe = MovieProbe::read(moviePath(base()));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->decodedFrames, 4);
    EXPECT_NEAR(probe->durationSeconds, 0.8, 1e-9);
}

// Both orders run on the same fixture, so counts of stills and start statuses are compared with
// their values from before the round. Each round ends with 4 pictures: 3 + 1 stills, or the 4
// frames fed.
TEST_F(TimeLapseRecordingTest, AStartOfTheOtherKindWhileRecordingStartsNothing) {
    makeRecording();
    RealTimeStartSettings realTime;
    realTime.movieFolder = QUrl::fromLocalFile(moviesFolder);
    TimeLapseStartSettings timeLapse;
    timeLapse.movieFolder = realTime.movieFolder;
    timeLapse.numberOfFramesToCapture = 3;
    struct Case {
        const char* name;
        bool timeLapseFirst;
    } cases[] = {{"real-time while a time-lapse runs", true},
                 {"time-lapse while a real-time runs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = now.addSecs(60); // each movie its own name
        const auto stillsBefore = camera.requests();
        const auto startedBefore = statusesWith(names::kRecordingRealtimeMovie).size();
        if (c.timeLapseFirst) {
            startFromSheet(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"));
            tick(1);
            NotificationCenter::defaultCenter().post(key(names::kStartRecordingRealTime),
                                                     realTime.toMap());
            EXPECT_FALSE(recording->realTime().isRecording());
            // The times carry on from the frames fed so far, so they do not jump back between
            // rounds.
            feedFrames(3, std::int64_t(framesFed) * 33333); // reach no movie
            EXPECT_EQ(processState().recordingMode, 1);
            tick(3);
        } else {
            actions->automaticallyStartRealTimeForFirstVideo();
            // Frames are fed once the writer is open, so that all four can be expected in the
            // movie.
            ASSERT_TRUE(
                runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
            feedFrames(4, std::int64_t(framesFed) * 33333);
            NotificationCenter::defaultCenter().post(key(names::kStartRecordingTimeLapse),
                                                     timeLapse.toMap());
            EXPECT_FALSE(recording->timeLapse().isRecording());
            EXPECT_FALSE(recording->timeLapse().frameTimerPending());
            // Three seconds go by on the virtual clock; a frame timer left behind by the refused
            // start would ask for stills here.
            tick(3);
            EXPECT_EQ(camera.requests(), stillsBefore);
            EXPECT_EQ(processState().recordingMode, 2);
            // This real-time recording has no time limit to end it, so it is stopped by hand.
            actions->manuallyStopRecording();
        }
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(statusesWith(names::kRecordingRealtimeMovie).size(),
                  startedBefore + (c.timeLapseFirst ? 0 : 1));
        EXPECT_TRUE(host->warnings.empty());
        EXPECT_TRUE(statusesWith(names::kRecordingFailed).empty());
        const QString complete =
            c.timeLapseFirst ? localizedFormat(QStringLiteral("Recording Complete"), 3)
                             : localizedString(QStringLiteral("RealTime Recording Complete"));
        EXPECT_EQ(host->lastStatus(), complete);
        const auto done = statusesWith(names::kCreateMovieThumbnail);
        ASSERT_FALSE(done.empty());
        // Statuses pile up over both rounds, so the last one belongs to the movie just finished.
        const auto probe =
            MovieProbe::read(moviePath(done.back().value(key(names::kMovieFilename)).toString()));
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codec,
                  c.timeLapseFirst ? QStringLiteral("mjpeg") : QStringLiteral("h264"));
        EXPECT_EQ(probe->decodedFrames, 4);
    }
    EXPECT_EQ(QDir(moviesFolder).entryList({QStringLiteral("*.mov")}).size(), 2);
    EXPECT_EQ(host->records(), 2);
}

// A plain file is used as the movies folder, so no movie can be created beneath it. The failure
// shows when the first still is to be written, not at the start, which is why one request is
// counted.
TEST_F(TimeLapseRecordingTest, AnUnwritableFolderEndsTheRecordingAtTheFirstStill) {
    makeRecording();
    const QString file = QDir(temporary.path()).filePath(QStringLiteral("plain file"));
    QFile(file).open(QIODevice::WriteOnly);
    processState().moviesFolder.set(file);
    startFromSheet(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5"));
    camera.waitUntilIdle();
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_TRUE(host->warnings[0].contains(QStringLiteral("plain file")));
    EXPECT_EQ(host->lastStatus(), host->warnings[0]);
    EXPECT_FALSE(recording->isRecording());
    EXPECT_FALSE(recording->timeLapse().frameTimerPending());
    tick(3);
    EXPECT_EQ(camera.requests(), 1); // no more stills after the end
    EXPECT_EQ(host->records(), 0);
}

TEST_F(TimeLapseRecordingTest, AFullDiskMidwayKeepsTheWholeFragmentsAndSaysWhy) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("5"));
    {
        // Files may grow to 49152 bytes within this block. The limit is lifted at its end, before
        // the test opens the movie.
        FileSizeLimit full(48 * 1024);
        ASSERT_TRUE(full.active());
        // The count is chosen far too high, so the loop normally ends because the failed write
        // stopped the recording.
        for (int i = 0; i < 200 && recording->isRecording(); ++i)
            tick(1);
    }
    ASSERT_TRUE(waitUntilIdle());
    const auto failed = statusesWith(names::kRecordingFailed);
    ASSERT_EQ(failed.size(), 1u);
    // The failure of the write itself, not what closing the cut-off file said after it.
    const QString text = failed[0].value(key(names::kMovieFailureText)).toString();
    EXPECT_EQ(text, localizedFormat(QStringLiteral("Movie not written"), moviePath(base()),
                                    QString::fromLocal8Bit(std::strerror(EFBIG))));
    const auto probe = MovieProbe::read(moviePath(base()));
    ASSERT_TRUE(probe);
    // At 5 pictures a second, a fragment of one second holds 5. Whole fragments stay playable when
    // the file is cut off after them.
    EXPECT_GE(probe->decodedFrames, 5); // at least one fragment: a second of movie
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Movie partly saved"), text,
                                                  QString::number(probe->durationSeconds, 'f', 1)));
    EXPECT_EQ(host->records(), 1);
}

// The encoder is needed only when adjusted pictures are made, so it is looked for before the first
// still. No waiting is needed: the start has failed by the time the sheet call returns.
TEST_F(TimeLapseRecordingTest, AMissingEncoderWithColourAdjustmentIsToldAtTheStart) {
    colorAdjustment = true;
    makeRecording([](RecordingContext& c) { c.encoderName = QStringLiteral("no-such-h264"); });
    startFromSheet(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5"));
    EXPECT_TRUE(idle());
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(camera.requests(), 0);
}

TEST_F(TimeLapseRecordingTest, ADictionaryWithUnusableValuesStartsNothing) {
    makeRecording();
    TimeLapseStartSettings settings;
    settings.movieFolder = QUrl::fromLocalFile(moviesFolder);
    settings.frameCaptureInterval = 0;
    // The state is set by hand as if a start were under way. A refused start has to clear it,
    // otherwise the application would go on believing that it records.
    processState().movieRecording = true;
    processState().recordingMode = 1;
    NotificationCenter::defaultCenter().post(key(names::kStartRecordingTimeLapse),
                                             settings.toMap());
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(camera.requests(), 0);
}

// Three ticks and the first still give 4 pictures, which are kept as a finished movie with a
// library record. The warning carries the cause at its beginning.
TEST_F(TimeLapseRecordingTest, AnUnpluggedCameraEndsTheRecordingAndKeepsTheStillsTaken) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("5"));
    tick(3);
    recording->cameraDisconnected();
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_TRUE(host->warnings[0].startsWith(
        localizedString(QStringLiteral("Camera disconnected while recording"))));
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 4);
    EXPECT_EQ(host->records(), 1);
}

TEST_F(TimeLapseRecordingTest, QuittingFinishesTheMovie) {
    makeRecording();
    startFromSheet(QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("5"));
    tick(2);
    // The result is checked without waiting, so this call has to return only when the movie is
    // complete: nothing would run events after quitting.
    actions->finishRecordingBeforeQuit();
    EXPECT_TRUE(idle());
    EXPECT_EQ(MovieProbe::read(moviePath(base()))->decodedFrames, 3);
    EXPECT_EQ(host->records(), 1);
}

// The duration is 90000 divided by the rate, rounded to a whole number. 90000 / 29.97 is about
// 3003.003 and gives 3003; 90000 / 7 is about 12857.14 and gives 12857. Rounding once per picture
// keeps the spacing even.
TEST(TimeLapseSettingsTest, FrameDurationIsRoundedToTheTimescale) {
    struct Case {
        float rate;
        std::int64_t duration;
    } cases[] = {{5.0f, 18000}, {30.0f, 3000}, {29.97f, 3003}, {7.0f, 12857}, {1000.0f, 90}};
    for (const Case& c : cases) {
        TimeLapseStartSettings settings;
        settings.playbackFrameRate = c.rate;
        EXPECT_EQ(settings.frameDuration(), c.duration) << c.rate;
    }
}

} // namespace
} // namespace kelvarion::testing
