/*
 * Runs real-time recordings from start to end through the same actions, notifications and sheet
 * that the application uses, and checks what the host receives: status texts, warnings, cells,
 * library records and the files. Two kinds of time are at work. Limits and polls follow the
 * scheduler, which moves only through advance(), while the movie writer makes progress as real
 * events run. Tests therefore wait for isWriting() before feeding frames and for waitUntilIdle()
 * after a stop. Movie names follow the fixture's `now`, which a test moves when it needs a
 * different name.
 */
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_status.h"
#include "recording/real_time_video_controller.h"
#include "recording/recording_settings.h"
#include "recording_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <random>

namespace kelvarion::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kBase[] = "20250301_093000250"; // 09:30:00.250 on 1 March 2025

class RealTimeRecordingTest : public RecordingTest {
protected:
    // Opens the sheet and presses Start with the given limit (none: the checkbox off).
    void startFromSheet(std::optional<QString> seconds) {
        // The runner is called later, while the sheet is shown, so `seconds` is captured by copy
        // and the fixture's members are reached through `this`.
        actions->setSheetRunner([&, seconds](QDialog& sheet) {
            EXPECT_TRUE(scheduler.modalSessionActive());
            // The cast is unchecked. It holds because the action called below opens the real-time
            // sheet and no other.
            auto& controller = static_cast<RealTimeVideoController&>(sheet);
            // Without a limit the box is cleared and the number field left as it is, so whatever
            // the field holds must not act as a limit.
            controller.recordingTimeLimitCheckbox()->setChecked(seconds.has_value());
            if (seconds)
                controller.timeLimitSecondsEntry()->setText(*seconds);
            controller.startRecording();
        });
        actions->showRealTimeVideoWindowForFirstVideo();
        EXPECT_FALSE(scheduler.modalSessionActive());
    }
    // Checks all that a successful ending leaves behind. It expects exactly one cell and one
    // selection, so it suits tests that record a single movie. Its ASSERTs leave this function
    // only, not the calling test.
    void expectFinishedMovie(const QString& base) {
        EXPECT_TRUE(idle());
        EXPECT_EQ(host->lastStatus(),
                  localizedString(QStringLiteral("RealTime Recording Complete")));
        EXPECT_TRUE(host->warnings.empty());
        const auto probe = MovieProbe::read(moviePath(base));
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codec, QStringLiteral("h264"));
        EXPECT_TRUE(QFileInfo(thumbnailPath(base)).isFile());
        ASSERT_EQ(host->cells.size(), 1u);
        EXPECT_EQ(host->cells[0].value(key(names::kMovieFilename)).toString(), moviePath(base));
        EXPECT_EQ(host->cells[0].value(key(names::kFirstFrameImage)).value<QImage>().size(),
                  QSize(80, 60));
        EXPECT_EQ(host->selections, 1);
        // The library is keyed by the movie's full path, not by its base name.
        ASSERT_TRUE(host->library.movieDataForFilename(moviePath(base)));
        EXPECT_EQ(host->library.movieDataForFilename(moviePath(base))
                      ->value(key(names::kProductID))
                      .toInt(),
                  0x09e0);
    }
};

TEST_F(RealTimeRecordingTest, TheTimeLimitStopsTheRecordingAfterTheSecondsTyped) {
    makeRecording();
    startFromSheet(QStringLiteral("30"));
    EXPECT_TRUE(processState().movieRecording);
    // Mode 2 stands for a real-time recording; a time-lapse uses 1.
    EXPECT_EQ(processState().recordingMode, 2);
    EXPECT_EQ(host->lastStatus(), localizedFormat(QStringLiteral("Recording real time movie"), 0u));
    ASSERT_EQ(statusesWith(names::kRecordingRealtimeMovie).size(), 1u);
    EXPECT_EQ(recording->realTime().movieTimeStampFilename(), QLatin1String(kBase));
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(45);

    // 29999 ms plus 1 ms is exactly the 30 s typed, so a timer that fires even one millisecond
    // early or late fails here.
    scheduler.advance(29'999ms);
    EXPECT_TRUE(recording->isRecording());
    scheduler.advance(1ms);
    ASSERT_TRUE(waitUntilIdle());
    expectFinishedMovie(QString::fromLatin1(kBase));
    const auto done = statusesWith(names::kCreateMovieThumbnail);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value(key(names::kMovieType)).toString(), QStringLiteral("RealTimeMovie"));
    // The count stays 0 for a real-time movie although 45 frames were fed, so receivers of this
    // status cannot take the number of frames from it.
    EXPECT_EQ(done[0].value(key(names::kMovieTotalFrameCount)).toInt(), 0);
    EXPECT_EQ(done[0].value(key(names::kMovieChannel)).toInt(), 1);
}

TEST_F(RealTimeRecordingTest, WithoutALimitOnlyEscEndsTheRecording) {
    makeRecording();
    startFromSheet(std::nullopt);
    // "No limit" travels as 0 seconds. Receivers must read 0 as unlimited and not as a stop at
    // once, which is why no stop timer may be pending below.
    EXPECT_EQ(statusesWith(names::kRecordingRealtimeMovie)[0]
                  .value(key(names::kSecondsToRecord))
                  .toFloat(),
              0.0f);
    EXPECT_EQ(host->lastStatus(),
              localizedFormat(QStringLiteral("Recording real time movie no time limit"), 0u));
    EXPECT_FALSE(recording->realTime().stopTimerPending());
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(10);
    // An hour of scheduler time passes at once, enough to set off a stop timer armed by mistake.
    scheduler.advance(3600s);
    EXPECT_TRUE(recording->isRecording());
    // Esc in the main window.
    actions->manuallyStopRecording();
    ASSERT_TRUE(waitUntilIdle());
    expectFinishedMovie(QString::fromLatin1(kBase));
}

TEST_F(RealTimeRecordingTest, TheCameraButtonStartStopsAfter9999Seconds) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    EXPECT_EQ(processState().recordingMode, 2);
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(5);
    // 9998 s and then 1 s more add up to the limit of 9999 s, counted from the start of the
    // recording.
    scheduler.advance(9998s);
    EXPECT_TRUE(recording->isRecording());
    scheduler.advance(1s);
    ASSERT_TRUE(waitUntilIdle());
    expectFinishedMovie(QString::fromLatin1(kBase));
}

TEST_F(RealTimeRecordingTest, AMoviesFolderChangedWhileRecordingKeepsTheMovieWhereItWasWritten) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(5);
    // Both paths are taken before the folders change, so they name the place where the recording
    // began.
    const QString written = moviePath(QString::fromLatin1(kBase));
    const QString writtenThumbnail = thumbnailPath(QString::fromLatin1(kBase));
    const QString other = QDir(temporary.path()).filePath(QStringLiteral("Other"));
    // The new folders really exist. Output sent there by mistake would not fail for want of a
    // folder, so the checks below have to find it.
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/tn")));
    processState().moviesFolder.set(other);
    processState().movieThumbnailFolder.set(other + QStringLiteral("/tn"));
    actions->manuallyStopRecording();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(host->warnings.empty());
    EXPECT_TRUE(QFileInfo(writtenThumbnail).isFile());
    ASSERT_EQ(host->cells.size(), 1u);
    EXPECT_EQ(host->cells[0].value(key(names::kMovieFilename)).toString(), written);
    EXPECT_TRUE(host->library.movieDataForFilename(written));
    EXPECT_TRUE(QDir(other).entryList(QDir::Files).isEmpty());
}

TEST_F(RealTimeRecordingTest, RecordNoStopsAndASecondStartIsIgnored) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(5);
    // Another start, a minute later, while the movie runs: the movie goes on untouched.
    now = now.addSecs(60);
    RealTimeStartSettings again;
    again.movieFolder = QUrl::fromLocalFile(moviesFolder);
    // `now` is a minute later, so a start that got through would create a movie under another
    // name, and the count of .mov files below would be 2.
    NotificationCenter::defaultCenter().post(key(names::kStartRecordingRealTime), again.toMap());
    // The frames go on at 5 * 33333 = 166665 us, right after the first five, so none is dropped
    // for its time.
    feedFrames(5, 5 * 33333);
    RealTimeStartSettings stop = again;
    // Start and stop share one notification, and the record flag alone tells them apart.
    stop.record = false;
    NotificationCenter::defaultCenter().post(key(names::kStartRecordingRealTime), stop.toMap());
    ASSERT_TRUE(waitUntilIdle());
    expectFinishedMovie(QString::fromLatin1(kBase));
    // Five frames from before the ignored start and five from after it, all in the one movie.
    EXPECT_EQ(MovieProbe::read(moviePath(QString::fromLatin1(kBase)))->decodedFrames, 10);
    EXPECT_EQ(QDir(moviesFolder).entryList({QStringLiteral("*.mov")}).size(), 1);
    EXPECT_EQ(statusesWith(names::kRecordingRealtimeMovie).size(), 1u);
}

TEST_F(RealTimeRecordingTest, FailuresEndTheRecordingWithAWarningAndKeepEarlierMovies) {
    makeRecording();
    // A movie made before the failures.
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(5);
    actions->manuallyStopRecording();
    ASSERT_TRUE(waitUntilIdle());
    const QString earlier = moviePath(QString::fromLatin1(kBase));
    ASSERT_TRUE(MovieProbe::read(earlier));

    struct Case {
        const char* name;
        // Runs just before each start. The first case changes nothing: with `now` unmoved the new
        // movie gets the earlier one's name, and it must be refused rather than overwrite that
        // file.
        std::function<void()> arrange;
        QString textContains;
    } cases[] = {
        {"same name as an earlier movie", [] {}, QString::fromLatin1(kBase)},
        {"movies folder is a file",
         [&] {
             // A second later gives a new name, so the failure comes from the folder and not from
             // the name clash of the case before.
             now = now.addSecs(1);
             const QString file = QDir(temporary.path()).filePath(QStringLiteral("plain file"));
             // Opened only to create it; the temporary QFile closes at the end of the statement
             // and leaves an empty file where a folder is needed.
             QFile(file).open(QIODevice::WriteOnly);
             processState().moviesFolder.set(file);
         },
         QStringLiteral("plain file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings from the case before would spoil the count of exactly one below.
        host->warnings.clear();
        c.arrange();
        LogCapture logLines;
        actions->automaticallyStartRealTimeForFirstVideo();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_FALSE(recording->isRecording());
        ASSERT_EQ(host->warnings.size(), 1u);
        EXPECT_TRUE(host->warnings[0].contains(c.textContains)) << host->warnings[0].toStdString();
        EXPECT_EQ(host->lastStatus(), host->warnings[0]);
        EXPECT_FALSE(logLines.lines().isEmpty());
    }
    EXPECT_TRUE(MovieProbe::read(earlier));
    // The one record belongs to the movie made first; the failed starts add none.
    EXPECT_EQ(host->records(), 1);
}

TEST_F(RealTimeRecordingTest, AWriteFailureMidwayEndsTheRecordingWithItsText) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    {
        // Noise does not compress, so the disk fills after some frames were written.
        FileSizeLimit full(1024 * 1024);
        ASSERT_TRUE(full.active());
        std::mt19937 random(7);
        // Ends as soon as the failure stops the writer. The 500 frames only bound the loop in case
        // it never comes.
        for (int i = 0; i < 500 && recording->realTime().movieWriter().isWriting(); ++i) {
            auto frame = std::make_shared<VideoFrame>();
            frame->image = QImage(frameSize, QImage::Format_RGB32);
            // At 4 bytes per pixel the rows of an RGB32 image have no padding, so one run of width
            // * height values fills the whole picture.
            auto* pixels = reinterpret_cast<std::uint32_t*>(frame->image.bits());
            // std::ref matters: generate_n takes its generator by value, so a copy would restart
            // from the same state for each frame. Identical pictures compress to almost nothing
            // and the file would hardly grow.
            std::generate_n(pixels, frame->image.width() * frame->image.height(), std::ref(random));
            frame->presentationTimeUs = std::int64_t(i) * 33333;
            recording->processSampleBuffer(frame);
            ASSERT_TRUE(runEventsUntil(
                [&] { return recording->realTime().movieWriter().framesQueued() == 0; }));
        }
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(recording->isRecording());
    ASSERT_EQ(statusesWith(names::kRecordingFailed).size(), 1u);
    // A partly kept movie is announced by kRecordingFailed alone, yet it still gets its record and
    // thumbnail, as the last checks show.
    EXPECT_TRUE(statusesWith(names::kCreateMovieThumbnail).empty());
    ASSERT_FALSE(host->warnings.empty());
    EXPECT_EQ(host->lastStatus(), host->warnings.back());
    const QString movie = moviePath(QString::fromLatin1(kBase));
    const QString failure =
        statusesWith(names::kRecordingFailed)[0].value(key(names::kMovieFailureText)).toString();
    EXPECT_TRUE(failure.contains(movie)) << failure.toStdString();
    // The whole fragments written before the failure stay a movie, told with its length.
    const auto probe = MovieProbe::read(movie);
    ASSERT_TRUE(probe);
    EXPECT_GT(probe->decodedFrames, 0);
    // Each listed time must have a picture that decodes; a fragment cut off in the middle would
    // leave the two counts different.
    EXPECT_EQ(probe->decodedFrames, int(probe->presentationTimes.size()));
    EXPECT_TRUE(probe->timesIncrease());
    // The text joins the failure with the length to one decimal, so 2.36 s would read 2.4.
    EXPECT_EQ(host->warnings.back(),
              localizedFormat(QStringLiteral("Movie partly saved"), failure,
                              QString::number(probe->durationSeconds, 'f', 1)));
    EXPECT_EQ(host->records(), 1);
    EXPECT_TRUE(QFileInfo(thumbnailPath(QString::fromLatin1(kBase))).isFile());
}

TEST_F(RealTimeRecordingTest, AFinishedMovieThatCannotBeReadEndsTheRecordingAsAFailure) {
    makeRecording();
    using Type = MovieStatus::Type;
    struct Case {
        const char* name;
        Type type;
        bool failed; // a failure whose partly kept movie cannot be read
    } cases[] = {
        {"real-time", Type::RealTime, false},
        {"time-lapse", Type::TimeLapse, false},
        {"partly kept", Type::RealTime, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->statusTexts.clear();
        host->warnings.clear();
        // Each case gets a name of its own, from unreadable0 to unreadable2, so no file or
        // thumbnail carries over.
        const QString base = QStringLiteral("unreadable%1").arg(index++);
        QFile file(moviePath(base));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a movie");
        file.close();
        // No recording is started here. The test sets the state of a running one and posts its
        // closing status itself, so becoming idle has to come from the handling of that status.
        processState().movieRecording = true;
        processState().recordingMode = c.type == Type::TimeLapse ? 1 : 2;
        const QString failure = QStringLiteral("the drive went away");
        NotificationCenter::defaultCenter().post(
            key(names::kMovieStatus),
            c.failed ? MovieStatus::recordingFailed(c.type, failure, base, moviePath(base), 1.5, 7)
                     : MovieStatus::createMovieThumbnail(c.type, base, moviePath(base), 7));
        ASSERT_TRUE(waitUntilIdle());
        const QString notReadable =
            localizedFormat(QStringLiteral("Movie not readable"), moviePath(base));
        // For a movie that had already failed, the original cause stays as the last status, and
        // the unreadable file is told in the first warning only.
        EXPECT_EQ(host->lastStatus(), c.failed ? failure : notReadable);
        ASSERT_FALSE(host->warnings.empty());
        EXPECT_EQ(host->warnings.front(), notReadable);
        // The whole list is searched because a success text shown briefly before the failure would
        // not be seen in lastStatus().
        for (const QString& text : host->statusTexts) {
            EXPECT_NE(text, localizedString(QStringLiteral("RealTime Recording Complete")));
            EXPECT_NE(text, localizedFormat(QStringLiteral("Recording Complete"), 7));
        }
        EXPECT_TRUE(host->cells.empty());
        EXPECT_EQ(host->records(), 0);
        EXPECT_FALSE(QFileInfo(thumbnailPath(base)).exists());
    }
}

TEST_F(RealTimeRecordingTest, AMissingEncoderIsToldAtTheStart) {
    makeRecording([](RecordingContext& c) { c.encoderName = QStringLiteral("no-such-h264"); });
    actions->automaticallyStartRealTimeForFirstVideo();
    EXPECT_TRUE(idle()); // told before the start returned
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(host->warnings[0],
              MovieFileWriter::missingEncoderText(QStringLiteral("no-such-h264")));
    // A start refused for want of an encoder must not leave a movie file behind.
    EXPECT_TRUE(QDir(moviesFolder).entryList({QStringLiteral("*.mov")}).isEmpty());
}

TEST_F(RealTimeRecordingTest, AnUnpluggedCameraEndsTheRecordingAndKeepsTheMovie) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(8);
    recording->cameraDisconnected();
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(host->warnings.size(), 1u);
    // Only the beginning is compared, so the warning may go on after this text.
    EXPECT_TRUE(host->warnings[0].startsWith(
        localizedString(QStringLiteral("Camera disconnected while recording"))));
    EXPECT_EQ(host->records(), 1);
    EXPECT_EQ(host->cells.size(), 1u);
    EXPECT_EQ(MovieProbe::read(moviePath(QString::fromLatin1(kBase)))->decodedFrames, 8);
    // The movie gets its record and cell without this status, so code that listens only for
    // kCreateMovieThumbnail does not learn of a movie kept this way.
    EXPECT_TRUE(statusesWith(names::kCreateMovieThumbnail).empty());
}

TEST_F(RealTimeRecordingTest, QuittingFinishesTheMovieBeforeReturning) {
    makeRecording();
    actions->automaticallyStartRealTimeForFirstVideo();
    ASSERT_TRUE(runEventsUntil([&] { return recording->realTime().movieWriter().isWriting(); }));
    feedFrames(6);
    actions->manuallyStopRecording();
    // The stop before this only asks for the end, and completing it would normally take events.
    // This call must finish the file and add the library record before it returns.
    actions->finishRecordingBeforeQuit(); // no event loop runs after this
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->records(), 1);
    EXPECT_EQ(MovieProbe::read(moviePath(QString::fromLatin1(kBase)))->decodedFrames, 6);
}

TEST_F(RealTimeRecordingTest, TheCameraButtonPollWaitsWhileASheetRuns) {
    makeRecording();
    int polls = 0;
    scheduler.scheduleRepeating(250ms, [&] { ++polls; });
    actions->setSheetRunner([&](QDialog& sheet) {
        scheduler.advance(1s);
        // One second holds four periods of 250 ms, and none of them may run while the sheet's
        // modal session is active.
        EXPECT_EQ(polls, 0);
        static_cast<RealTimeVideoController&>(sheet).cancelRealTimeVideoRequest();
    });
    actions->showRealTimeVideoWindowForFirstVideo();
    // Cancelling must leave this flag false, since it tells a request to record from a sheet that
    // was merely closed.
    EXPECT_FALSE(actions->realTimeVideoController()->startRecordingNow());
    EXPECT_TRUE(idle());
    EXPECT_GE(polls, 1); // the poll that fell due during the sheet runs once it ends
    EXPECT_FALSE(recording->isRecording());
}

} // namespace
} // namespace kelvarion::testing
