/*
 * Checks how a captured picture becomes a PNG, a JPEG thumbnail and a library record, from the
 * encoder's bytes up to the controller's order of calls. The fixture joins a real
 * SnapshotController to a temporary album and a fixed clock, so file names are known beforehand.
 * Direct host calls and the controller's signals both end up in one list of strings, which lets a
 * test compare their order across the two routes. Work handed to the main thread shows in that
 * list only after the test has run events.
 */
#include "platform/main_thread.h"
#include "platform/system_log.h"
#include "snapshot/png_encoder.h"
#include "snapshot/shutter_sound.h"
#include "snapshot/snapshot_controller.h"
#include "snapshot/snapshot_writer.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <png.h>
#include <sys/resource.h>
#include <thread>

using namespace kelvarion;

namespace {

// What saving asks and tells, recorded in order with the thread it happened on.
class RecordingHost final : public SnapshotHost {
public:
    std::optional<QImage> measurementImage() override {
        note("measurementImage");
        return overlay;
    }
    // The call and its record are kept even when recordStored makes the answer false, so a test of
    // a refused record can still see that it was offered.
    bool addImageData(const PictureRecord& record) override {
        note("addImageData");
        // The QVariant keeps the fields together as one entry. QVariantList::append given a bare
        // list would add its elements one by one, and records.value(0) would then be the first
        // field instead of the whole record.
        records.append(QVariant(record.toArray()));
        return recordStored;
    }
    // The grid, calibration and alert signals, as their receivers would take them.
    void listen(SnapshotController& snapshots) {
        // These connections name no receiver object, so each lambda runs at once in the thread
        // that emits the signal. That is what lets note() tell where a signal was emitted; a
        // receiver living in the main thread would have the call moved there and hide it.
        QObject::connect(&snapshots, &SnapshotController::pictureAdded,
                         [this](const QString& path) { note("addImage " + path); });
        QObject::connect(&snapshots, &SnapshotController::pictureSaved,
                         [this](const QString&) { note("selectLast"); });
        // The "-1 -1" is fixed text, not something the signal carries. The path that follows it is
        // the thumbnail's, not the picture's, as the replace test shows.
        QObject::connect(&snapshots, &SnapshotController::pictureReplaced,
                         [this](const QString& path) { note("updateThumbnail -1 -1 " + path); });
        QObject::connect(&snapshots, &SnapshotController::calibrationPictureSaved,
                         [this](const QString& path) { note("open " + path); });
        QObject::connect(&snapshots, &SnapshotController::saveFailed,
                         [this](const QString& key) { note("warning " + key); });
    }

    // Needs a living QCoreApplication, whose thread counts as the main one. offMainThread is only
    // ever set, so a single stray call marks the host for the rest of the test.
    void note(const QString& call) {
        calls << call;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }

    // No value means that no overlay could be made. An empty QImage is a different answer, and the
    // tests try both.
    std::optional<QImage> overlay;
    bool recordStored = true;
    QStringList calls;
    QVariantList records;
    bool offMainThread = false;
};

// Once played, it stays playing until a test clears the flag, so a second request made right after
// the first meets a sound that is still running, with no timing involved.
class FakeShutterSound final : public ShutterSound {
public:
    bool isPlaying() const override { return playing; }
    void play() override {
        ++plays;
        playing = true;
    }
    bool playing = false;
    int plays = 0;
};

QImage cameraPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// The content decides the format, not the extension: replace mode leaves PNG data in a file named
// .jpg, which must be recognised as PNG. A file that can't be read gives a null image, so the
// callers' size checks fail.
QImage readImage(const QString& path, QByteArray* format = nullptr) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (format)
        *format = reader.format();
    return reader.read();
}

// The album of a temporary pictures root, the clock pinned to 28 August 2024, 14:05:09.123 UTC.
class SnapshotSaving : public ::testing::Test {
public:
    // The members are public because some tests pass the fixture to lambdas as a SnapshotSaving&.
    // Code in the class derived by TEST_F could not reach protected members through a reference to
    // the base.
    SnapshotSaving() {
        state.reset();
        // Creating the inner folder creates the album around it too. Tests that need a missing
        // folder point the state at another path instead of removing these.
        QDir(dir.path()).mkpath("Default/tn");
        state.currentAlbumFolder.set(dir.filePath("Default"));
        state.albumThumbnailFolder.set(dir.filePath("Default/tn"));
        // Formatter and clock both use UTC, so the name is 20240828_140509123 whatever the
        // machine's time zone. Every new picture in a test gets this same name, so a test that
        // saves repeatedly must clear the album in between.
        snapshots.setTimeStampFormatter(DateFormatter("yyyyMMdd_HHmmssSSS", QTimeZone::utc()));
        snapshots.setClock(
            [] { return QDateTime(QDate(2024, 8, 28), QTime(14, 5, 9, 123), QTimeZone::utc()); });
        host.listen(snapshots);
    }
    QString album(const QString& name) const { return dir.filePath("Default/" + name); }

    // The order of these members matters: snapshots is built from host and state, so both must
    // come before it. Destruction runs the other way, so the controller goes before the host its
    // signals call into, and the folder goes last.
    QTemporaryDir dir;
    ProcessState state;
    RecordingHost host;
    SnapshotController snapshots{host, state};
};

} // namespace

TEST(SnapshotWriter, NamesComeFromTheTimeStampOrTheReplacedPicture) {
    const SnapshotNames fresh =
        SnapshotWriter::namesForNewPicture("/p/Default", "/p/Default/tn", "20240828_140509123");
    EXPECT_EQ(fresh.picturePath, "/p/Default/20240828_140509123.png");
    EXPECT_EQ(fresh.thumbnailPath, "/p/Default/tn/20240828_140509123.jpg");
    // Only the last suffix is dropped for the base name, so old.name.jpg gives old.name. The
    // thumbnail goes to the tn folder beside the replaced picture and keeps its full name, .jpg
    // included, whereas a new picture's thumbnail takes the .jpg suffix in place of .png.
    const SnapshotNames replaced = SnapshotWriter::namesForReplacedPicture("/p/Trip/old.name.jpg");
    EXPECT_EQ(replaced.picturePath, "/p/Trip/old.name.jpg");
    EXPECT_EQ(replaced.thumbnailPath, "/p/Trip/tn/old.name.jpg");
    EXPECT_EQ(replaced.baseName, "old.name");
}

// A picture of noise, with flat rows and every byte value at the top.
QImage noisePicture(int width, int height, QImage::Format format, std::uint32_t seed) {
    QImage image(width, height, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, so a given seed yields the same
            // picture on every machine. The lowest eight bits of such a sequence repeat within 256
            // steps, which is why the shift leaves them out of the colours.
            seed = seed * 1664525u + 1013904223u;
            const QRgb noise = seed >> 8;
            // The first ten rows are identical ramps that ignore the seed: x = 100 gives red 100,
            // green 155, blue 40 and alpha 300 & 255 = 44. Red passes through every byte value
            // only from a width of 256 on. A picture of ten rows or fewer has no noise at all.
            image.setPixel(x, y,
                           y < 10
                               ? qRgba(x & 255, 255 - (x & 255), 40, (x * 3) & 255)
                               : qRgba(qRed(noise), qGreen(noise), qBlue(noise), int(seed >> 24)));
        }
    return image;
}

// libpng's reading, which checks every chunk's CRC and the stream's checksum, as RGBA bytes.
QImage readWithLibpng(const QByteArray& png) {
    png_image image{};
    // libpng refuses the structure unless its version is set before the first call; the zeroing
    // above leaves the remaining fields in their required starting state.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), std::size_t(png.size())))
        return {};
    // Asking for RGBA makes libpng expand pictures without alpha to opaque pixels, so one buffer
    // layout serves both kinds. On failure the null image returned can't equal the expected
    // picture, and the comparison reports it.
    image.format = PNG_FORMAT_RGBA;
    QImage read(int(image.width), int(image.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&image, nullptr, read.bits(), int(read.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return read;
}

TEST(SnapshotWriter, ThePngHoldsThePictureExactly) {
    // Noise, flat areas and every byte value, with and without alpha; rows that repeat, so the
    // deflate data of a strip refers back into the rows before it; rows longer than deflate's
    // window; a single row and a single pixel; and one picture large enough for several strips
    // of its own.
    const QImage opaque = noisePicture(301, 77, QImage::Format_RGB32, 5);
    const QImage translucent = noisePicture(64, 33, QImage::Format_ARGB32, 6);
    QImage repeating(301, 90, QImage::Format_RGB32);
    // Rows 10, 11 and 12 of the noise come round in turn, below the ramps, so each row equals the
    // one three above it. As RGB with a filter byte a row is 904 bytes, which puts the repeat 2712
    // bytes back, well inside deflate's 32768-byte window.
    for (int y = 0; y < repeating.height(); ++y)
        std::memcpy(repeating.scanLine(y), opaque.constScanLine(10 + y % 3),
                    std::size_t(repeating.bytesPerLine()));
    // At three bytes a pixel, 11000 pixels make 33000 bytes, just over deflate's window of 32768.
    // The five rows are equal ramps, yet a row can't be encoded by pointing back to the same place
    // in the row above.
    const QImage wide = noisePicture(11000, 5, QImage::Format_RGB32, 7);
    const QImage row = noisePicture(999, 1, QImage::Format_ARGB32, 8);
    const QImage pixel = noisePicture(1, 1, QImage::Format_RGB32, 9);
    QImage rgb888(20, 10, QImage::Format_RGB888);
    rgb888.fill(QColor(10, 200, 30));
    const QImage large = noisePicture(1600, 1200, QImage::Format_RGB32, 10);
    // What reading back should give is kept apart from what is encoded, because a format other
    // than RGB32 or ARGB32 may come back in a different one; here only the RGB888 case differs.
    struct Case {
        const char* name;
        QImage picture;
        QImage expected;
    };
    const Case cases[] = {
        {"opaque", opaque, opaque},
        {"alpha kept", translucent, translucent},
        {"repeating rows", repeating, repeating},
        {"rows beyond the window", wide, wide},
        {"one row", row, row},
        {"one pixel", pixel, pixel},
        {"other formats go as RGB", rgb888, rgb888.convertToFormat(QImage::Format_RGB32)},
        {"large", large, large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared below with the thumbnail of the decoded PNG, byte for byte: a thumbnail must
        // come out the same whether made from the picture in memory or from the saved file.
        const QByteArray thumbnail = SnapshotWriter::encodeThumbnail(c.expected);
        // The writer's own choice, then one strip, several, and more strips than rows.
        for (const int strips : {0, 1, 2, 3, 100}) {
            SCOPED_TRACE(strips);
            // Only the large picture, with 1,920,000 pixels, is over this limit; it is encoded
            // once, with the writer's own choice of strips. The next largest has 55,000 pixels and
            // goes through every count.
            if (strips > 0 && c.picture.width() * c.picture.height() > 1'000'000)
                continue;
            const QByteArray png = strips == 0 ? SnapshotWriter::encodePng(c.picture)
                                               : PngEncoder::encode(c.picture, strips);
            ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
            QImage read;
            ASSERT_TRUE(read.loadFromData(png, "PNG"));
            EXPECT_EQ(read.hasAlphaChannel(), c.expected.hasAlphaChannel());
            // QImage's comparison also requires equal formats, and a reader is free to pick its
            // own, so both readings are converted first. The alpha check comes before this,
            // because converting to RGB32 would hide an alpha channel that should not be there.
            EXPECT_EQ(read.convertToFormat(c.expected.format()), c.expected);
            EXPECT_EQ(readWithLibpng(png).convertToFormat(c.expected.format()), c.expected);
            EXPECT_EQ(SnapshotWriter::encodeThumbnail(read), thumbnail);
        }
    }
    // A null picture yields empty bytes from both entry points, which callers can take as the sign
    // of failure.
    EXPECT_TRUE(SnapshotWriter::encodePng(QImage()).isEmpty());
    EXPECT_TRUE(PngEncoder::encode(QImage(), 3).isEmpty());
}

TEST_F(SnapshotSaving, APictureItsThumbnailAndItsRecordAreMadeInOrder) {
    snapshots.setLiveMagnification([] { return 52.5f; });
    int stillRequests = 0;
    snapshots.setCaptureImage([&] { ++stillRequests; });
    snapshots.takeSnapshotFromChannel(1);
    EXPECT_EQ(stillRequests, 1);
    EXPECT_TRUE(snapshots.takeSnapshotFirstWindow);

    // Called on the main thread, the save makes its host calls before returning, so the list is
    // checked below without running events. The last argument, 0x9E0, must reappear unchanged in
    // the record's fifth field.
    EXPECT_EQ(snapshots.processSnapshot(cameraPicture(640, 480), {}, 0x9E0),
              SnapshotController::Outcome::Saved);
    const QString png = album("20240828_140509123.png");
    QByteArray format;
    const QImage written = readImage(png, &format);
    EXPECT_EQ(format, "png");
    EXPECT_EQ(written.size(), QSize(640, 480));
    EXPECT_EQ(written.pixelColor(10, 10), QColor(40, 120, 200));
    const QImage thumbnail = readImage(album("tn/20240828_140509123.jpg"), &format);
    EXPECT_EQ(format, "jpeg");
    EXPECT_EQ(thumbnail.size(), QSize(80, 60));

    EXPECT_EQ(host.calls, QStringList({"addImage " + png, "addImageData", "selectLast"}));
    // value(0) gives an invalid QVariant when no record arrived. That turns into an empty list, so
    // the size check stops the test before the fields are indexed.
    const QVariantList record = host.records.value(0).toList();
    ASSERT_EQ(record.size(), 7);
    EXPECT_EQ(record[0].toString(), png);
    EXPECT_EQ(record[1].toString(), "20240828_140509123");
    // The stored type is checked as well as the value, since toFloat() would convert a double just
    // as readily.
    EXPECT_EQ(record[2].typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(record[2].toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(record[3].toFloat(), 52.5f);
    EXPECT_EQ(record[4].toInt(), 0x9E0);
    EXPECT_EQ(record[5].toString(), "");
    EXPECT_EQ(record[6].toString(), "");
    EXPECT_FALSE(snapshots.takeSnapshotFirstWindow);
    EXPECT_EQ(snapshots.captureLiveMeasurementOverlay, 0);
}

TEST_F(SnapshotSaving, TheLiveOverlayIsBurnedInAtItsOwnSize) {
    QImage overlay(1280, 960, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement. It must be finished before the
    // overlay is copied to the host, as a QImage should not be copied while it is being painted
    // on.
    QPainter(&overlay).fillRect(QRect(0, 0, 100, 100), Qt::red);
    host.overlay = overlay;
    snapshots.whichLiveMeasurementOverlayActive = 1;
    snapshots.takeSnapshotFromChannel(1);
    snapshots.processSnapshot(cameraPicture(640, 480), {}, 1);

    const QImage written = readImage(album("20240828_140509123.png"));
    EXPECT_EQ(written.size(), QSize(1280, 960));
    EXPECT_EQ(written.pixelColor(50, 50), QColor(Qt::red));
    // This point lies outside the camera's 640x480 and under a transparent part of the overlay.
    // Finding the camera's colour here shows that the picture was scaled up to 1280x960, not just
    // placed in a corner.
    EXPECT_EQ(written.pixelColor(1000, 800), QColor(40, 120, 200));
    EXPECT_FALSE(written.hasAlphaChannel());
}

// A live overlay is shown, but there is no overlay picture for this still (a second snapshot
// completing after the first cleared the request, or an overlay with nothing to give): the
// camera's picture is saved as it is, rather than thrown away.
TEST_F(SnapshotSaving, WithoutAnOverlayPictureThePlainPictureIsSaved) {
    struct Case {
        const char* what;
        std::int32_t requested;
        std::optional<QImage> overlay;
    } cases[] = {
        {"overlay shown but not requested", 0, QImage(1280, 960, QImage::Format_ARGB32)},
        {"overlay requested but none made", 1, std::nullopt},
        {"overlay requested but its picture is empty", 1, QImage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pinned clock gives each pass the same file names. Without clearing the album, files
        // from an earlier pass could satisfy the checks of a later one that wrote nothing.
        QDir(dir.filePath("Default")).removeRecursively();
        QDir(dir.path()).mkpath("Default/tn");
        host.calls.clear();
        host.overlay = c.overlay;
        snapshots.whichLiveMeasurementOverlayActive = 1;
        snapshots.takeSnapshotFirstWindow = true;
        snapshots.captureLiveMeasurementOverlay = c.requested;
        EXPECT_EQ(snapshots.processSnapshot(cameraPicture(640, 480), {}, 1),
                  SnapshotController::Outcome::Saved);
        QCoreApplication::processEvents();
        const QString png = album("20240828_140509123.png");
        const QImage written = readImage(png);
        EXPECT_EQ(written.size(), QSize(640, 480));
        EXPECT_EQ(written.pixelColor(320, 240), QColor(40, 120, 200));
        EXPECT_TRUE(QFileInfo::exists(album("tn/20240828_140509123.jpg")));
        // Whether the host was asked for an overlay differs between the cases and is not what is
        // tested, so that call is dropped before the order is compared.
        host.calls.removeAll("measurementImage");
        EXPECT_EQ(host.calls, QStringList({"addImage " + png, "addImageData", "selectLast"}));
        EXPECT_FALSE(snapshots.takeSnapshotFirstWindow);
        EXPECT_EQ(snapshots.captureLiveMeasurementOverlay, 0);
    }
}

// Every way a picture may fail to be written: the alert, no thumbnail, no cell, no record.
TEST_F(SnapshotSaving, APictureNotWrittenGetsTheAlertAndNoRecord) {
    struct Case {
        const char* what;
        std::function<void(SnapshotSaving&)> arrange;
    } cases[] = {
        {"album folder gone",
         [](SnapshotSaving& t) {
             t.state.currentAlbumFolder.set(t.dir.filePath("Gone"));
         }},
        {"no album folder yet",
         [](SnapshotSaving& t) {
             t.state.currentAlbumFolder.set({});
         }},
        {"replace mode without a picture",
         [](SnapshotSaving& t) {
             // The album folder is still valid in this case, so the empty-album checks below also
             // show that replace mode doesn't fall back to saving a new picture.
             t.snapshots.replacePictureMode = true;
             t.snapshots.replacePictureModeFilename.set({});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts by undoing what an earlier arrange may have changed. The replaced
        // picture's name can stay, as it has no bearing once replace mode is off.
        host.calls.clear();
        host.overlay.reset();
        snapshots.whichLiveMeasurementOverlayActive = 0;
        snapshots.replacePictureMode = false;
        state.currentAlbumFolder.set(dir.filePath("Default"));
        snapshots.takeSnapshotFirstWindow = true;
        c.arrange(*this);
        EXPECT_EQ(snapshots.processSnapshot(cameraPicture(640, 480), {}, 1),
                  SnapshotController::Outcome::NotWritten);
        QCoreApplication::processEvents(); // the alert is queued, not waited for
        EXPECT_TRUE(host.calls.contains("warning SnapshotWarning"));
        EXPECT_FALSE(host.calls.contains("addImageData"));
        EXPECT_TRUE(QDir(dir.filePath("Default")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(dir.filePath("Default/tn")).entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(snapshots.takeSnapshotFirstWindow);
    }
}

TEST_F(SnapshotSaving, AMissingThumbnailOrRecordIsLoggedAndThePictureKept) {
    // This folder is never created, so the thumbnail can't be written while the picture beside it
    // can. Together with the refused record, both later steps fail in one save, which must still
    // count as Saved and select the new cell.
    state.albumThumbnailFolder.set(dir.filePath("Default/no-tn"));
    host.recordStored = false;
    LogCapture log;
    EXPECT_EQ(snapshots.processSnapshot(cameraPicture(320, 240), {}, 1),
              SnapshotController::Outcome::Saved);
    const QString png = album("20240828_140509123.png");
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_TRUE(log.contains("Failed to create the captured image thumbnail: " +
                             dir.filePath("Default/no-tn/20240828_140509123.jpg")));
    EXPECT_TRUE(log.contains("Failed to add the library record of the snapshot " + png));
    EXPECT_TRUE(host.calls.contains("selectLast"));
}

TEST_F(SnapshotSaving, ReplacePictureModeRewritesTheFileInPlaceAndAddsNoRecord) {
    // Trip is not the current album, so finding the thumbnail in Trip/tn shows that its place
    // follows the replaced picture and not the album folders in the state.
    QDir(dir.path()).mkpath("Trip/tn");
    const QString old = dir.filePath("Trip/old.jpg");
    cameraPicture(64, 48).save(old, "JPEG");
    snapshots.replacePictureMode = true;
    snapshots.replacePictureModeFilename.set(old);

    EXPECT_EQ(snapshots.processSnapshot(cameraPicture(640, 480), {}, 1),
              SnapshotController::Outcome::Replaced);
    QByteArray format;
    EXPECT_EQ(readImage(old, &format).size(), QSize(640, 480));
    EXPECT_EQ(format, "png"); // PNG data under the picture's own name
    EXPECT_EQ(readImage(dir.filePath("Trip/tn/old.jpg")).size(), QSize(80, 60));
    EXPECT_EQ(host.calls,
              QStringList({"updateThumbnail -1 -1 " + dir.filePath("Trip/tn/old.jpg")}));
    EXPECT_TRUE(snapshots.replacePictureMode); // stays on until cancelled
    EXPECT_EQ(QDir(dir.filePath("Trip")).entryList(QDir::Files), QStringList({"old.jpg"}));

    // A write cut short (full disk) leaves the old picture whole.
    const QByteArray before = [&] {
        QFile f(old);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the save can report, so this must come before the
    // limit is lowered.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops. A process without privileges can't raise its hard limit again, so
    // lowering that too would make the restore below fail.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // The picture needs enough detail for its PNG to exceed 4096 bytes; one flat colour could
    // compress to less than that, and the write would succeed.
    QImage noisy(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            noisy.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    const auto outcome = snapshots.processSnapshot(noisy, {}, 1);
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(outcome, SnapshotController::Outcome::NotWritten);
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.filePath("Trip")).entryList(QDir::Files), QStringList({"old.jpg"}));
}

// The completion thread writes the picture and its thumbnail and goes on without waiting for the
// main thread, which then adds the cell, the record and the calibration hand-over in that order.
TEST_F(SnapshotSaving, TheSaveEndsOnItsThreadAndHandsTheRestToTheMainThreadInOrder) {
    snapshots.requestCalibrationImageOpen = true;
    std::promise<void> saved;
    std::thread completion([&] {
        snapshots.imageCapturedNotification({"Kelvarion Image Captured Notification",
                                             QVariant::fromValue(cameraPicture(640, 480))});
        saved.set_value();
    });
    // The main thread runs no events meanwhile.
    const bool ended =
        saved.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const QString png = album("20240828_140509123.png");
    EXPECT_TRUE(ended);
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_TRUE(QFile::exists(album("tn/20240828_140509123.jpg")));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(snapshots.takeSnapshotFirstWindow);

    ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return host.calls.size() == 4; }));
    // Joined only after events have run, so that a save depending on the main thread could not
    // hang the test here.
    completion.join();
    EXPECT_FALSE(host.offMainThread);
    EXPECT_EQ(host.calls,
              QStringList({"addImage " + png, "addImageData", "selectLast", "open " + png}));
}

TEST_F(SnapshotSaving, RequestsComeOnlyFromChannelOneAndTheSoundFollowsThem) {
    FakeShutterSound sound;
    snapshots.setShutterSound(&sound);
    int stillRequests = 0;
    snapshots.setCaptureImage([&] { ++stillRequests; });

    snapshots.takeSnapshotFromChannel(2);
    EXPECT_EQ(stillRequests, 0);
    EXPECT_FALSE(snapshots.takeSnapshotFirstWindow);

    snapshots.takeSnapshot(); // sound off
    EXPECT_EQ(sound.plays, 0);
    state.playSnapshotSound = true;
    snapshots.takeSnapshot();
    // The fake is still playing from the call before, so no second play is asked for, but the
    // still is requested all the same: one request with the sound off and two with it on make
    // three.
    snapshots.takeSnapshot(); // still playing: once
    EXPECT_EQ(sound.plays, 1);
    EXPECT_EQ(stillRequests, 3);

    using K = SnapshotController::KeyWindow;
    // The full-screen flag decides only for the full-screen key window, which takes a picture when
    // the flag is set and not otherwise. For Other it changes nothing.
    const struct {
        K key;
        bool fullScreen;
        bool takes;
    } menu[] = {{K::Main, false, true},      {K::LiveOverlay, false, true},
                {K::FullScreen, true, true}, {K::FullScreen, false, false},
                {K::Other, false, false},    {K::Other, true, false}};
    for (const auto& m : menu) {
        stillRequests = 0;
        snapshots.capturePicture(m.key, m.fullScreen);
        EXPECT_EQ(stillRequests, m.takes ? 1 : 0) << int(m.key) << m.fullScreen;
    }

    stillRequests = 0;
    // The notification's value is the channel, and the same rule holds on this route: 1 requests a
    // still and 2 is ignored.
    snapshots.takeSnapshotMouseDownInView({"Request Snapshot Notification", 1});
    snapshots.takeSnapshotMouseDownInView({"Request Snapshot Notification", 2});
    EXPECT_EQ(stillRequests, 1);
}

TEST(ShutterSound, TheBundledSoundNeverFailsWithoutAnAudioDevice) {
    BundleShutterSound sound;
    sound.play();
    // No such sound is expected at this path. Its load must still count as settled once it has
    // failed, or the wait below would run out.
    BundleShutterSound missing("qrc:/sounds/none.wav");
    missing.play();
    // Loading goes on in the toolkit's sample thread: let it end before the sounds go, or what it
    // holds at the process's exit counts as leaked.
    EXPECT_TRUE(kelvarion::testing::runEventsUntil(
        [&] { return sound.loadSettled() && missing.loadSettled(); }));
}
