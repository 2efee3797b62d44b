/*
 * Records short synthetic movies through the writer classes and reads the files back with
 * MovieProbe, so the checks rest on what reached the disk and not only on what the writer reports.
 * With KelvarionMovieWriter the order is start(), feed(), stopWriting(), then running events until
 * the delegate has been called; before that call the file may be unfinished. The fixture supplies
 * the folder and the delegate that these tests share. The tests at the end drive MovieFileWriter
 * and MovieThumbnail directly, where results come back as return values and no event loop is
 * needed.
 */
#include "capture/jpeg_codec.h"
#include "movie_test_support.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/kelvarion_movie_writer.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_remuxer.h"
#include "recording/movie_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace kelvarion::testing {
namespace {

// Rounded down to whole microseconds: 30 frames span 999990 us, not a full second, so checks
// against seconds need a tolerance.
constexpr std::int64_t kFrameUs = 33333; // 30 frames per second

// Counts callbacks as well as keeping the latest values, because a wrong second callback would
// overwrite lastUrl unseen while calls() goes to 2.
struct DelegateLog final : KelvarionMovieWriterDelegate {
    void didWriteMovieAtURL(const QUrl& url) override {
        ++written;
        lastUrl = url;
    }
    void didFailWritingMovieAtURL(const QUrl& url, const QString& text, bool playable) override {
        ++failed;
        lastUrl = url;
        failureText = text;
        moviePlayable = playable;
    }
    int calls() const { return written + failed; }
    int written = 0;
    int failed = 0;
    QUrl lastUrl;
    QString failureText;
    // Set by a failure callback only, so false says something about a movie only when failed is
    // above zero.
    bool moviePlayable = false;
};

class MovieWriterTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Returns once the writer is writing or has already called back, so a movie that fails to open
    // does not use up the whole wait. Such a failure passes through here and must be caught by the
    // caller's own checks. An ASSERT in this helper leaves the helper, not the test.
    void start(KelvarionMovieWriter& writer, const QString& file, QSize size = {320, 240}) {
        writer.setDelegate(&log);
        writer.setVideoWidth(size.width(), size.height());
        writer.setOutputUrl(QUrl::fromLocalFile(file));
        ASSERT_TRUE(writer.startWriting());
        ASSERT_TRUE(runEventsUntil([&] { return writer.isWriting() || log.calls() > 0; }));
    }
    // Hands frames over one by one, each written before the next, so none is dropped.
    void feed(KelvarionMovieWriter& writer, int count, std::int64_t firstUs = 0,
              QSize size = {320, 240}, int firstIndex = 0) {
        // Frame i is stamped firstUs + i * 33333. To continue a movie, pass the time after its
        // last frame: ten frames from 0 end at 299997, so the next call starts at 333330.
        for (int i = 0; i < count; ++i) {
            writer.processSampleBuffer(
                makeFrame(size, firstIndex + i, firstUs + std::int64_t(i) * kFrameUs));
            ASSERT_TRUE(runEventsUntil([&] { return writer.framesQueued() == 0; }));
        }
    }

    // A writer declared in a test body is destroyed before these members, so its delegate and its
    // folder outlive it.
    QTemporaryDir folder;
    DelegateLog log;
};

TEST_F(MovieWriterTest, RealTimeMovieIsOneH264TrackWithTheCameraTiming) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("20250301_093000250.mov"));
    start(writer, file);
    // The camera's clock does not start at zero; the movie does.
    feed(writer, 60, 5'000'000);
    writer.stopWriting();
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    EXPECT_EQ(log.written, 1);
    EXPECT_EQ(log.lastUrl, QUrl::fromLocalFile(file));
    EXPECT_FALSE(writer.movieInProgress());

    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->container.contains(QLatin1String("mov")));
    EXPECT_EQ(probe->codec, QStringLiteral("h264"));
    EXPECT_EQ(probe->streams, 1);
    EXPECT_FALSE(probe->hasAudio);
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->height, 240);
    ASSERT_EQ(probe->presentationTimes.size(), 60u);
    EXPECT_DOUBLE_EQ(probe->presentationTimes.front(), 0.0);
    EXPECT_TRUE(probe->timesIncrease());
    // 30 * 33333 us is 0.99999 s; the tolerance of 0.1 ms leaves room for rounding to the track's
    // time units.
    EXPECT_NEAR(probe->presentationTimes[30], 30 * kFrameUs / 1e6, 1e-4);
    // 60 * 33333 us is 1.99998 s, which includes the time the last frame stays on screen. Without
    // that, the length would be about 1.967 s and fail here.
    EXPECT_NEAR(probe->durationSeconds, 2.0, 0.002);
    EXPECT_EQ(probe->decodedFrames, 60);
    EXPECT_FALSE(MovieRemuxer::isFragmented(file)); // finished: a plain movie
}

TEST_F(MovieWriterTest, FramesOutsideTheMovieAreNotWritten) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("a.mov"));
    writer.processSampleBuffer(makeFrame({320, 240}, 0, 0)); // before any start
    start(writer, file);
    feed(writer, 10, 1000);
    writer.stopWriting();
    // Handed over after the stop: ignored, never written after the trailer.
    writer.processSampleBuffer(makeFrame({320, 240}, 99, 99 * kFrameUs));
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    writer.processSampleBuffer(makeFrame({320, 240}, 100, 100 * kFrameUs));
    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    // Three stray frames were offered: before the start, after the stop and after the callback.
    // Each one let through would raise this count above ten.
    EXPECT_EQ(probe->presentationTimes.size(), 10u);
    EXPECT_EQ(probe->decodedFrames, 10);
}

TEST_F(MovieWriterTest, ClockGoingBackAndOtherFrameSizesKeepTheMovieValid) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("b.mov"));
    start(writer, file, {320, 240});
    // In microseconds: 0, 33333, 16666, 66666, 66666, 99999. The third goes back and the fifth
    // repeats, and a frame must be strictly later than the last one written, so four remain.
    const std::int64_t times[] = {0,           kFrameUs, kFrameUs / 2, 2 * kFrameUs, 2 * kFrameUs,
                                  3 * kFrameUs};
    int index = 0;
    for (std::int64_t t : times) {
        // Every other frame in another size: scaled to the movie's.
        const QSize size = index % 2 ? QSize(640, 480) : QSize(320, 240);
        // The size above was chosen before index goes up here. The frames to be dropped have index
        // 2 and 4, both 320x240, so all three larger ones reach the movie and must be scaled.
        writer.processSampleBuffer(makeFrame(size, index++, t));
        ASSERT_TRUE(runEventsUntil([&] { return writer.framesQueued() == 0; }));
    }
    writer.stopWriting();
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    ASSERT_EQ(log.written, 1);
    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->presentationTimes.size(), 4u); // the two out of order are dropped
    EXPECT_TRUE(probe->timesIncrease());
}

TEST_F(MovieWriterTest, AFullQueueDropsFramesInsteadOfWaiting) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("c.mov"));
    start(writer, file, {1280, 960});
    // Made beforehand, so they come far faster than any encoder takes them.
    std::vector<VideoFramePtr> frames;
    // One picture serves all the frames, since QImage copies share their pixels: about 4.9 MB at 4
    // bytes per pixel, where 60 separate pictures would take some 295 MB.
    const QImage picture = patternImage({1280, 960}, 0);
    for (int i = 0; i < 60; ++i) {
        auto frame = std::make_shared<VideoFrame>();
        frame->image = picture;
        frame->presentationTimeUs = i * kFrameUs;
        frames.push_back(frame);
    }
    for (const VideoFramePtr& frame : frames)
        writer.processSampleBuffer(frame);
    // How many frames are dropped depends on the machine's speed, so only bounds are checked here.
    // The exact balance follows once the movie is finished.
    EXPECT_GT(writer.framesDropped(), 0u);
    EXPECT_LE(writer.framesQueued(), KelvarionMovieWriter::kMaximumQueuedFrames);
    writer.stopWriting();
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    ASSERT_EQ(log.written, 1);
    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    // Frames still queued at the stop have to be written. Any that were thrown away without being
    // counted would be missing from both numbers, and the sum would fall below 60.
    EXPECT_EQ(probe->presentationTimes.size() + writer.framesDropped(), 60u);
    EXPECT_TRUE(probe->timesIncrease());
}

TEST_F(MovieWriterTest, ASecondStartWhileWritingDoesNotSpoilTheFirstMovie) {
    KelvarionMovieWriter writer;
    const QString first = path(QStringLiteral("first.mov"));
    const QString second = path(QStringLiteral("second.mov"));
    start(writer, first);
    feed(writer, 10);
    // A new URL during a movie must not redirect it; the callback further down still names the
    // first file.
    writer.setOutputUrl(QUrl::fromLocalFile(second));
    EXPECT_FALSE(writer.startWriting());
    feed(writer, 10, 10 * kFrameUs, {320, 240}, 10);
    writer.stopWriting();
    writer.stopWriting(); // asked twice: finished once
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    // The condition is never true, so this only runs events up to its limit, giving a wrongly
    // queued second callback the chance to arrive.
    runEventsUntil([] { return false; }, 50);
    EXPECT_EQ(log.calls(), 1);
    EXPECT_EQ(log.lastUrl, QUrl::fromLocalFile(first));
    EXPECT_FALSE(QFile::exists(second));
    const auto probe = MovieProbe::read(first);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->decodedFrames, 20);
}

TEST_F(MovieWriterTest, FailuresEndTheMovieWithAClearText) {
    QFile blocker(path(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        QString encoder;
        QString file;
        QString textContains;
    } cases[] = {
        {"encoder missing", QStringLiteral("no-such-h264"), path(QStringLiteral("x.mov")),
         QStringLiteral("no-such-h264")},
        {"folder cannot hold files", QStringLiteral("libx264"),
         path(QStringLiteral("not-a-folder/x.mov")), QStringLiteral("not-a-folder/x.mov")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own log, so the counts start at zero, and it is declared before the
        // writer so that it outlives it.
        DelegateLog caseLog;
        KelvarionMovieWriter writer(c.encoder);
        writer.setDelegate(&caseLog);
        writer.setOutputUrl(QUrl::fromLocalFile(c.file));
        LogCapture logLines;
        // True means only that the request was accepted. Neither movie can be made, and that is
        // told later through the delegate, so callers must not take this result as proof of a
        // running movie.
        ASSERT_TRUE(writer.startWriting());
        writer.processSampleBuffer(makeFrame({320, 240}, 0, 0));
        ASSERT_TRUE(runEventsUntil([&] { return caseLog.calls() == 1; }));
        EXPECT_EQ(caseLog.failed, 1);
        EXPECT_TRUE(caseLog.failureText.contains(c.textContains))
            << caseLog.failureText.toStdString();
        EXPECT_FALSE(caseLog.moviePlayable);
        EXPECT_FALSE(writer.isWriting());
        EXPECT_FALSE(writer.movieInProgress());
        EXPECT_FALSE(logLines.lines().isEmpty());
        EXPECT_FALSE(QFileInfo(c.file).isFile());
        // The next movie can start.
        writer.stopWriting();
        // Stopping a movie that has already failed must not report it a second time.
        EXPECT_EQ(caseLog.calls(), 1);
    }
}

TEST_F(MovieWriterTest, AFullDiskEndsTheMovieAsAFailure) {
    // /dev/full is a Linux device that can be opened but fails each write with ENOSPC, which gives
    // a full disk without filling one.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
    KelvarionMovieWriter writer;
    writer.setDelegate(&log);
    writer.setVideoWidth(640, 480);
    writer.setOutputUrl(QUrl::fromLocalFile(QStringLiteral("/dev/full")));
    ASSERT_TRUE(writer.startWriting());
    // Data may wait in buffers before the first write reaches the device, so frames are fed until
    // the failure shows, 200 at most.
    for (int i = 0; i < 200 && log.calls() == 0; ++i) {
        writer.processSampleBuffer(makeFrame({640, 480}, i, i * kFrameUs));
        runEventsUntil([&] { return writer.framesQueued() == 0; });
    }
    // If the failure has not shown by now, finishing the movie forces the remaining data out and
    // brings it up. If it has, this call must not add a second callback.
    writer.stopWriting();
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    EXPECT_EQ(log.failed, 1);
    // Told as a full disk, with the folder, not as the system's terse text.
    EXPECT_TRUE(log.failureText.contains(
        localizedFormat(QStringLiteral("The disk is full"), QStringLiteral("/dev"))))
        << log.failureText.toStdString();
    EXPECT_FALSE(writer.isWriting());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full"))); // never removed
}

TEST_F(MovieWriterTest, AMovieWithoutFramesIsNotKept) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("empty.mov"));
    start(writer, file);
    writer.stopWriting();
    ASSERT_TRUE(runEventsUntil([&] { return log.calls() == 1; }));
    // A movie without a single frame counts as a failure even though nothing went wrong with the
    // disk or the encoder.
    EXPECT_EQ(log.failed, 1);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(MovieWriterTest, FinishNowTellsTheDelegateAtOnce) {
    KelvarionMovieWriter writer;
    const QString file = path(QStringLiteral("quit.mov"));
    start(writer, file);
    feed(writer, 5);
    writer.finishNow(); // no event loop runs in between
    EXPECT_EQ(log.written, 1);
    // Read before any event runs, so finishNow() must have completed the file itself before
    // returning.
    EXPECT_TRUE(MovieProbe::read(file).has_value());
    runEventsUntil([] { return false; }, 50);
    EXPECT_EQ(log.calls(), 1); // the queued hand-over finds nothing more
}

TEST_F(MovieWriterTest, DestroyingAWriterFinishesItsMovie) {
    const QString file = path(QStringLiteral("gone.mov"));
    {
        KelvarionMovieWriter writer;
        start(writer, file);
        feed(writer, 5);
    }
    runEventsUntil([] { return false; }, 50);
    // The destructor completes the file but makes no callback, unlike finishNow(). An owner who
    // needs to know the result has to finish the movie before destroying the writer.
    EXPECT_EQ(log.calls(), 0);
    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->decodedFrames, 5);
}

TEST(MovieFileWriterTest, JpegFramesAreStoredAsTheyAreAtTheirOwnTimes) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("lapse.mov"));
    MovieFileWriter writer;
    MovieTrackFormat format;
    format.codec = MovieTrackFormat::Codec::Jpeg;
    format.width = 320;
    format.height = 240;
    ASSERT_TRUE(writer.open(file, format));
    const QByteArray first = encodeImageAsJpeg(patternImage({320, 240}, 0));
    const QByteArray bare = withoutHuffmanTables(encodeImageAsJpeg(patternImage({320, 240}, 1)));
    // Guards the test itself: if the helper had removed nothing, the second frame would be an
    // ordinary JPEG and prove nothing about missing tables.
    ASSERT_FALSE(jpegLayout(bare).hasHuffmanTables);
    // Times are in track units. The second frame, at 18000, is expected at 0.2 s below, which
    // makes 90000 units a second.
    EXPECT_EQ(writer.appendJpeg(first, 0, 18000), MovieFileWriter::Append::Written);
    EXPECT_EQ(writer.appendJpeg(bare, 18000, 18000), MovieFileWriter::Append::Written);
    // Another size, no JPEG, a time that does not increase: dropped, the movie goes on.
    EXPECT_EQ(writer.appendJpeg(encodeImageAsJpeg(patternImage({640, 480}, 2)), 36000, 18000),
              MovieFileWriter::Append::Dropped);
    EXPECT_EQ(writer.appendJpeg(QByteArray("not a jpeg"), 36000, 18000),
              MovieFileWriter::Append::Dropped);
    EXPECT_EQ(writer.appendJpeg(first, 18000, 18000), MovieFileWriter::Append::Dropped);
    // Time 36000 was offered twice above and dropped because of the picture. It must still be
    // free: only a written frame sets the time that the next one has to exceed.
    EXPECT_EQ(writer.appendJpeg(first, 36000, 18000), MovieFileWriter::Append::Written);
    ASSERT_TRUE(writer.finish());

    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("mjpeg"));
    EXPECT_EQ(probe->width, 320);
    ASSERT_EQ(probe->presentationTimes.size(), 3u);
    EXPECT_NEAR(probe->presentationTimes[1], 0.2, 1e-9);
    // Three frames of 18000 units make 54000, or 0.6 s, so the last frame's duration counts too.
    EXPECT_NEAR(probe->durationSeconds, 0.6, 1e-9);
    EXPECT_EQ(probe->decodedFrames, 3);
}

TEST(MovieFileWriterTest, OddSizesAreEncodedEvenAndSmallerPicturesScaledUp) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("odd.mov"));
    MovieFileWriter writer;
    MovieTrackFormat format;
    // No codec is set, so the default applies. The usual 4:2:0 colour halves both sides for its
    // chroma planes and needs even sizes, so 321x241 becomes 320x240.
    format.width = 321;
    format.height = 241;
    ASSERT_TRUE(writer.open(file, format));
    EXPECT_EQ(writer.appendImage(patternImage({321, 241}, 0), 0, 3000),
              MovieFileWriter::Append::Written);
    // Pictures are encoded and can be scaled, so another size is accepted here, while appendJpeg()
    // stores its data as it is and drops one.
    EXPECT_EQ(writer.appendImage(patternImage({100, 50}, 1), 3000, 3000),
              MovieFileWriter::Append::Written);
    // A null picture is dropped without ending the movie, and finish() still succeeds.
    EXPECT_EQ(writer.appendImage(QImage(), 6000, 3000), MovieFileWriter::Append::Dropped);
    ASSERT_TRUE(writer.finish());
    const auto probe = MovieProbe::read(file);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->height, 240);
    EXPECT_EQ(probe->decodedFrames, 2);
}

TEST(MovieThumbnailTest, TheFirstFrameBecomesAn80By60Png) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("thumb.mov"));
    MovieFileWriter writer;
    MovieTrackFormat format;
    format.width = 640;
    format.height = 480;
    ASSERT_TRUE(writer.open(file, format));
    // Only the first frame is red and the others are blue, so a thumbnail taken from a later frame
    // shows in its colour.
    writer.appendImage(patternImage({640, 480}, 0, QColor(220, 30, 30)), 0, 3000);
    for (int i = 1; i < 10; ++i)
        writer.appendImage(patternImage({640, 480}, i, QColor(30, 30, 220)), i * 3000, 3000);
    ASSERT_TRUE(writer.finish());

    const auto picture = MovieThumbnail::firstFrame(file, MovieThumbnail::kThumbnailSize);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(80, 60));
    const QColor centre = centreColor(*picture);
    // The white bar of frame 0 covers columns 0 to 80 of 640, well clear of the centre. The bounds
    // are loose, 220 against 180, because encoding and scaling shift colours a little.
    EXPECT_GT(centre.red(), 180);
    EXPECT_LT(centre.blue(), 80);

    const QString png = QDir(folder.path()).filePath(QStringLiteral("thumb.png"));
    ASSERT_TRUE(MovieThumbnail::writePng(*picture, png));
    QImageReader reader(png);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.read().size(), QSize(80, 60));

    // The suffix promises a movie and the content does not, so the refusal has to come from
    // reading the file.
    const QString notMovie = QDir(folder.path()).filePath(QStringLiteral("text.mov"));
    QFile text(notMovie);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a movie");
    text.close();
    EXPECT_FALSE(MovieThumbnail::firstFrame(notMovie).has_value());
    EXPECT_FALSE(MovieThumbnail::firstFrame(QDir(folder.path()).filePath(QStringLiteral("none")))
                     .has_value());
    // Missing folders are not created; the write returns false.
    EXPECT_FALSE(MovieThumbnail::writePng(
        *picture, QDir(folder.path()).filePath(QStringLiteral("no/such/folder.png"))));
}

} // namespace
} // namespace kelvarion::testing
