/*
 * Checks how thumbnail files become images of 80 by 60 pixels. The first two tests call the static
 * decode, which answers at once, with good, missing and damaged files. The last one uses a cache
 * object, which returns a null image until its own thread has read the file, so the test keeps
 * asking while the event loop runs. Files are filled with one colour, and the middle pixel tells
 * which file an image came from.
 */
#include "grid_test_support.h"
#include "library/grid/thumbnail_cache.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {
class ThumbnailCacheTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QImage loaded(ThumbnailCache& cache, const ThumbnailCache::Source& source) {
        QImage image = cache.thumbnail(source);
        // A null image means not read yet. If spinUntil gives up after ten seconds, the null image
        // goes back to the caller.
        spinUntil([&] {
            image = cache.thumbnail(source);
            return !image.isNull();
        });
        return image;
    }
    QTemporaryDir dir;
};
} // namespace

TEST_F(ThumbnailCacheTest, TheThumbnailElseThePictureElseAPlaceholder) {
    writeImage(path("thumb.jpg"), QSize(80, 60), Qt::red, "JPG");
    writeImage(path("picture.png"), QSize(640, 480), Qt::blue);
    writeBytes(path("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a jpeg"));
    const QImage& placeholder = ThumbnailCache::placeholder();
    struct Case {
        QString thumbnail;
        QString fallback;
        QColor colour;
        bool placeholder;
    };
    const Case cases[] = {
        {path("thumb.jpg"), path("picture.png"), Qt::red, false},
        {path("missing.jpg"), path("picture.png"), Qt::blue, false},
        {path("broken.jpg"), path("picture.png"), Qt::blue, false},
        {path("broken.jpg"), path("broken.jpg"), {}, true},
        {path("missing.jpg"), QString(), {}, true},
    };
    // The broken file exists but does not decode, so the fallback must follow a failed read as
    // well as a missing file.
    for (const Case& c : cases) {
        const QImage image = ThumbnailCache::decode({c.thumbnail, c.fallback});
        EXPECT_EQ(image.size(), QSize(80, 60)) << qPrintable(c.thumbnail);
        if (c.placeholder)
            EXPECT_EQ(image, placeholder) << qPrintable(c.thumbnail);
        else
            EXPECT_TRUE(near(middle(image), c.colour)) << qPrintable(c.thumbnail);
    }
}

TEST_F(ThumbnailCacheTest, NoByteOfAThumbnailFileCrashesTheDecoder) {
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray png;
    {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::green);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Truncations and flipped bytes of a real file, random bytes, and a header that claims a
    // picture far too large to hold.
    QList<QByteArray> files{png.left(png.size() / 2), png.left(30), QByteArray(4096, '\0')};
    // The new byte can equal the old one, and a damaged file may still decode. The loop at the end
    // therefore checks only the size, which a decoded picture and the placeholder share.
    for (int i = 0; i < 20; ++i) {
        QByteArray damaged = png;
        damaged[random.bounded(static_cast<int>(damaged.size()))] =
            static_cast<char>(random.bounded(256));
        files.append(damaged);
    }
    QByteArray noise(2048, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    files.append(noise);
    // These 33 bytes are the PNG signature (8) and the whole IHDR chunk (25), with the width from
    // byte 16 and the height from byte 20.
    QByteArray huge = png.left(33);
    huge[16] = huge[17] = huge[20] = huge[21] = '\x7f'; // width and height near 2^31
    files.append(huge);
    for (int i = 0; i < files.size(); ++i) {
        const QString file = path(QStringLiteral("damaged%1.png").arg(i));
        writeBytes(file, files[i]);
        // The fallback is the same file, so no good picture can hide a failed decode.
        const QImage image = ThumbnailCache::decode({file, file});
        EXPECT_EQ(image.size(), QSize(80, 60)) << i;
    }
}

TEST_F(ThumbnailCacheTest, ReadsOnItsOwnThreadKeepsABoundedNumberAndRereadsAChangedFile) {
    ThumbnailCache cache(4);
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    for (int i = 0; i < 10; ++i)
        writeImage(path(QStringLiteral("%1.jpg").arg(i)), QSize(80, 60), AlbumFixture::colourOf(i),
                   "JPG");
    // Asked first, given once read.
    const ThumbnailCache::Source first{path("0.jpg"), QString()};
    EXPECT_TRUE(cache.thumbnail(first).isNull());
    EXPECT_TRUE(near(middle(loaded(cache, first)), AlbumFixture::colourOf(0)));
    EXPECT_GE(ready.count(), 1);
    for (int i = 1; i < 10; ++i)
        loaded(cache, {path(QStringLiteral("%1.jpg").arg(i)), QString()});
    EXPECT_LE(cache.cachedCount(), 4);
    EXPECT_FALSE(cache.hasPendingRequests());
    // The file is rewritten: after invalidate the new picture is read.
    writeImage(path("9.jpg"), QSize(80, 60), Qt::white, "JPG");
    const ThumbnailCache::Source last{path("9.jpg"), QString()};
    // Still the old colour: the cache does not notice the rewritten file by itself, it has to be
    // told.
    EXPECT_TRUE(near(middle(cache.thumbnail(last)), AlbumFixture::colourOf(9)));
    cache.invalidate(path("9.jpg"));
    EXPECT_TRUE(near(middle(loaded(cache, last)), Qt::white));
    // A picture at hand goes in as it is, at thumbnail size.
    QImage frame(160, 120, QImage::Format_RGB32);
    frame.fill(Qt::black);
    cache.insert(path("movie.png"), frame);
    // Answered at the first request, as no file of this name exists to be read.
    EXPECT_EQ(cache.thumbnail({path("movie.png"), QString()}).size(), QSize(80, 60));
}
