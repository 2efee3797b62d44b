/*
 * Simulates recordings that end abruptly and checks that they are turned into plain, playable
 * movies. The tests copy the bytes of a file while its writer is still open, cut or restore them,
 * run the remuxer or the recovery on the result, and read it back with MovieProbe. Frame counts
 * follow from the fragments: one lasts a second, or 30 frames, and what comes after the last
 * complete fragment is lost. Further cases cover malformed boxes, a full disk and a lack of file
 * descriptors.
 */
#include "capture/jpeg_codec.h"
#include "movie_test_support.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_recovery.h"
#include "recording/movie_remuxer.h"
#include "recording/movie_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvarion::testing {
namespace {

// One frame's duration in timescale ticks, at 30 frames a second.
constexpr std::int64_t kFrame = MovieFileWriter::kTimescale / 30;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT needs a void function. A failed check leaves this helper, not the
// test that called it.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Builds one box: a big-endian 32-bit length, four type characters and the contents. The length
// includes its own eight header bytes, so an empty box says 8. A nonzero size is written instead
// of the true length, to make malformed boxes.
QByteArray box(const char* type, const QByteArray& contents, quint32 size = 0) {
    const quint32 length = size != 0 ? size : quint32(8 + contents.size());
    QByteArray out;
    for (int shift : {24, 16, 8, 0})
        out.append(char((length >> shift) & 0xff));
    return out + QByteArray(type, 4) + contents;
}

// What a process that ends abruptly leaves: the file as it is while the writer is still open.
// Whatever byte the end falls on, the movie that comes out of it plays, frame after frame.
TEST(MovieRemuxerTest, AMovieCutOffAnywhereBecomesAPlainMovieOfItsWholeFrames) {
    for (const auto codec : {MovieTrackFormat::Codec::H264, MovieTrackFormat::Codec::Jpeg}) {
        const bool h264 = codec == MovieTrackFormat::Codec::H264;
        SCOPED_TRACE(h264 ? "h264" : "jpeg");
        QTemporaryDir folder;
        const QString live = folder.filePath(QStringLiteral("live.mov"));
        MovieFileWriter writer;
        MovieTrackFormat format;
        format.codec = codec;
        format.width = 160;
        format.height = 120;
        ASSERT_TRUE(writer.open(live, format));
        // 3.5 s at 30 frames a second.
        for (int i = 0; i < 105; ++i) {
            const QImage picture = patternImage({160, 120}, i);
            const auto result =
                h264 ? writer.appendImage(picture, i * kFrame, kFrame)
                     : writer.appendJpeg(encodeImageAsJpeg(picture), i * kFrame, kFrame);
            ASSERT_EQ(result, MovieFileWriter::Append::Written);
        }
        // Has to be read before finish(), which turns the live file into a plain movie.
        const QByteArray left = readAll(live);
        EXPECT_TRUE(MovieRemuxer::isFragmented(live));
        // Fragments of a second each, no frame held inside the encoder: at most the last second
        // is missing.
        EXPECT_GE(writer.keptEndTime(), 3 * MovieFileWriter::kTimescale);

        // The shares rise, so a longer piece must never give fewer frames than a shorter one.
        int previousFrames = 0;
        for (const double share : {0.0, 0.05, 0.3, 0.5, 0.77, 0.999, 1.0}) {
            SCOPED_TRACE(share);
            const QString cut = folder.filePath(QStringLiteral("cut.mov"));
            // Starts afresh from the saved bytes, since the conversion replaces the file in place.
            writeAll(cut, left.left(qsizetype(left.size() * share)));
            const MovieRemuxer::Result result = MovieRemuxer::toPlainMovie(cut);
            const auto probe = MovieProbe::read(cut);
            // A piece too short to hold a complete fragment is refused and must keep its exact
            // size.
            if (!result.ok) {
                EXPECT_EQ(result.frames, 0);
                EXPECT_EQ(readAll(cut).size(), qsizetype(left.size() * share)); // left alone
                continue;
            }
            EXPECT_FALSE(MovieRemuxer::isFragmented(cut));
            // Checked only after a successful conversion, because a refused piece, such as the
            // empty one at share 0.0, need not be readable.
            ASSERT_TRUE(probe);
            // Each frame the remuxer reports has to decode, not merely be listed in the index.
            EXPECT_EQ(probe->decodedFrames, result.frames);
            EXPECT_EQ(int(probe->presentationTimes.size()), result.frames);
            EXPECT_TRUE(probe->timesIncrease());
            // Every frame keeps its duration, the last one too.
            EXPECT_NEAR(probe->durationSeconds, result.frames / 30.0, 1e-3);
            EXPECT_NEAR(result.seconds, result.frames / 30.0, 1e-3);
            EXPECT_GE(result.frames, previousFrames);
            previousFrames = int(result.frames);
        }
        // The last share is 1.0, so the complete leftover must yield as many frames as the writer
        // had counted as kept.
        EXPECT_EQ(previousFrames, writer.framesKept());
        // Finishing properly also saves the frames after the last fragment, so all 105 are there.
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(MovieProbe::read(live)->decodedFrames, 105);
        EXPECT_FALSE(MovieRemuxer::isFragmented(live));
    }
}

TEST(MovieRemuxerTest, OnlyAMovieWithAFragmentIndexCountsAsFragmented) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("x.mov"));
    const QByteArray ftyp = box("ftyp", QByteArray("qt  \0\0\0\0", 8));
    // Just one case has a readable mvex inside a moov. In "size below its header" a length of 3
    // cannot even cover the header, so the scan must stop there and not reach the good moov behind
    // it. In the 64-bit case a length of 1 means that the real one follows in eight bytes, here so
    // large that adding to it could overflow. The last child claims 64 bytes inside a moov of 16.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool fragmented;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"no boxes", QByteArray("not a movie at all"), false},
        {"moov with mvex", ftyp + box("moov", box("mvhd", QByteArray(100, 0)) + box("mvex", {})),
         true},
        {"moov without mvex", ftyp + box("moov", box("mvhd", QByteArray(100, 0))), false},
        {"box larger than the file", ftyp + box("moov", box("mvex", {}), 0xfffffff0u), false},
        {"size below its header", box("moov", {}, 3) + box("moov", box("mvex", {})), false},
        {"64-bit size past the end", QByteArray("\0\0\0\1moov\x7f\0\0\0\0\0\0\0", 16), false},
        {"child running past its box", box("moov", box("mvex", {}, 64)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        EXPECT_EQ(MovieRemuxer::isFragmented(path), c.fragmented);
    }
    // A file that cannot be opened counts as not fragmented.
    EXPECT_FALSE(MovieRemuxer::isFragmented(folder.filePath(QStringLiteral("missing.mov"))));
}

} // namespace
} // namespace kelvarion::testing

namespace kelvarion::testing {
namespace {

// What each kind of leftover becomes at the next start.
TEST(MovieRecoveryTest, LeftoversAreFinishedGivenAThumbnailOrRemovedWhenEmpty) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("tn")));
    // Makes a movie of the given length and returns its path. With killed set, it holds what was
    // on disk before finishing. EXPECT is used because ASSERT cannot leave a lambda that returns a
    // value.
    const auto leftover = [&](const QString& name, int frames, bool killed = true) {
        const QString path = folder.filePath(name);
        MovieFileWriter writer;
        MovieTrackFormat format;
        format.width = 160;
        format.height = 120;
        EXPECT_TRUE(writer.open(path, format));
        for (int i = 0; i < frames; ++i)
            writer.appendImage(patternImage({160, 120}, i), i * kFrame, kFrame);
        const QByteArray left = readAll(path); // as a kill leaves it
        writer.finish();
        // The old bytes go back only after finish(), when the writer no longer touches the file.
        if (killed)
            writeAll(path, left);
        return path;
    };
    // 75 frames are 2.5 s: two full fragments give the 60 frames expected below, and the last half
    // second is lost.
    const QString unfinished = leftover(QStringLiteral("unfinished.mov"), 75);
    // Opened but given no frame, so there is nothing to recover and the file is to be removed.
    const QString headerOnly = leftover(QStringLiteral("header.mov"), 0);
    const QString empty = folder.filePath(QStringLiteral("empty.mov"));
    writeAll(empty, {});
    const QString other = folder.filePath(QStringLiteral("other.mov"));
    writeAll(other, "not a movie");
    // Finished, but the process ended before its thumbnail was made.
    const QString plain = leftover(QStringLiteral("plain.mov"), 3, false);

    using Outcome = MovieRecovery::Outcome;
    struct Case {
        QString path;
        Outcome outcome;
        int frames; // afterwards; -1: no file
    } cases[] = {
        {unfinished, Outcome::Ready, 60}, {headerOnly, Outcome::Removed, -1},
        {empty, Outcome::Removed, -1},    {other, Outcome::Unreadable, 0},
        {plain, Outcome::Ready, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(MovieRecovery::recover(c.path), c.outcome);
        const QString thumbnail = MovieThumbnail::thumbnailPathFor(c.path);
        // A thumbnail belongs to a usable movie and to no other outcome.
        EXPECT_EQ(QFileInfo::exists(thumbnail), c.outcome == Outcome::Ready);
        if (c.frames < 0) {
            EXPECT_FALSE(QFileInfo::exists(c.path));
            continue;
        }
        EXPECT_TRUE(QFileInfo::exists(c.path));
        // The unreadable file stays in place but has no frames to look at.
        if (c.frames == 0)
            continue;
        EXPECT_FALSE(MovieRemuxer::isFragmented(c.path));
        EXPECT_EQ(MovieProbe::read(c.path)->decodedFrames, c.frames);
        // Half of 160 x 120 in each direction.
        EXPECT_EQ(QImage(thumbnail).size(), QSize(80, 60));
    }
    EXPECT_EQ(readAll(other), QByteArray("not a movie")); // never touched

    // Not rewritten, at its end (no room) or before its first frame (no new file could be
    // made): it stays in fragments, which play, until a later start can rewrite it.
    const QString noRoom = leftover(QStringLiteral("noroom.mov"), 45);
    const QByteArray before = readAll(noRoom);
    {
        // No file may grow past 1024 bytes, too few for the rewritten movie, so writing it fails.
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(MovieRecovery::recover(noRoom), Outcome::Ready);
    }
    // The failed attempt must not have changed a byte of the original.
    EXPECT_EQ(readAll(noRoom), before);
    {
        // The old file can be opened, no other: the lowest free descriptor is the last one.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit few = saved;
        // The limit is one above the highest number allowed, so with a lowest free descriptor of 5
        // it becomes 6 and only 5 can still be opened.
        few.rlim_cur = rlim_t(lowest + 1);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
        // The outcome is stored and checked after the limit is back, so that a failed check cannot
        // leave the process short of descriptors.
        const MovieRecovery::Outcome outcome = MovieRecovery::recover(noRoom);
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(outcome, Outcome::Ready);
    }
    EXPECT_EQ(readAll(noRoom), before);
    // With both limits gone, the same call on the same file now rewrites it.
    EXPECT_EQ(MovieRecovery::recover(noRoom), Outcome::Ready);
    EXPECT_FALSE(MovieRemuxer::isFragmented(noRoom));
    // 45 frames are 1.5 s, of which one full fragment of 30 frames was on disk.
    EXPECT_EQ(MovieProbe::read(noRoom)->decodedFrames, 30);
}

} // namespace
} // namespace kelvarion::testing
