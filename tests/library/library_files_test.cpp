/*
 * Tests the stores that keep picture and movie records in an XML property list inside their root
 * folder. A store reads its file when it is built, answers look-ups from memory and holds changes
 * as unwritten until they reach the disk, at the latest through flush() or when the store is
 * destroyed. The tests change records through one store, then look at the file itself or open a
 * second store on it. Others disturb that path with damaged files, links, a limit on file size or
 * a full disk. Throughout, the newest record of a path counts, a broken file is moved aside, and a
 * failed write stays pending.
 */
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "platform/plist_codec.h"
#include "platform/system_log.h"
#include "support/tiny_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using kelvarion::ImageClipsDataManager;
using kelvarion::LogCapture;
using kelvarion::MovieClipsDataManager;
using kelvarion::testing::TinyDisk;

namespace {

// The store takes the values by position: path, time stamp, zoom, magnification, product ID,
// comment and serial number. All seven must be there, as a list of another length is refused.
QVariantList pictureRecord(const QString& path, const QString& comment = {}, int productId = 2528) {
    return {path, QStringLiteral("20240828_140509123"), 1.0f, 52.5f, productId, comment, QString()};
}

QVariantList readRoot(const QString& path) {
    const auto root = kelvarion::plist::readFile(path);
    // Reads the file without a store. A missing or unreadable file gives an empty list, so a check
    // of the size catches it.
    return root ? root->toList() : QVariantList{};
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Makes every file write beyond a few bytes fail, as on a full disk.
class FullDisk {
public:
    FullDisk() {
        // The limit holds for the whole process, so it is saved here and an object of this class
        // should live only as long as the writes that are meant to fail.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // A write past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write returns an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        // Only the soft limit is lowered. A process may raise it again up to the hard limit
        // without special rights, and the destructor depends on that.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

class LibraryFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString imageLibrary() const { return dir.filePath("OrvaKestImageLibrary.xml"); }
    // Builds a path and nothing more. The picture need not exist, as the store accepts records
    // without it.
    QString picture(const QString& album, const QString& name) const {
        return dir.filePath(album + "/" + name);
    }
};

} // namespace

TEST_F(LibraryFiles, FirstRecordCreatesTheFileAndValueTypesSurviveTheRoundTrip) {
    ImageClipsDataManager store(root());
    EXPECT_EQ(store.libraryCompleteFilenameString(), imageLibrary());
    // A folder without a library gives an empty list, not an absent one, and looking at it creates
    // no file.
    ASSERT_TRUE(store.imageClipsData());
    EXPECT_TRUE(store.imageClipsData()->isEmpty());
    EXPECT_FALSE(QFile::exists(imageLibrary()));

    ASSERT_TRUE(store.addNewImageData(pictureRecord(picture("Default", "a.png"))));
    EXPECT_TRUE(store.flush());
    const QByteArray xml = readBytes(imageLibrary());
    // The key is compared as it is spelled in the file. The look-up below uses the same spelling,
    // so changing it in one place would lose the value.
    EXPECT_TRUE(xml.contains("<key>DigtalZoom</key>"));
    EXPECT_TRUE(xml.contains("<real>"));
    EXPECT_TRUE(xml.contains("<integer>2528</integer>"));

    ImageClipsDataManager reopened(root());
    const auto record = reopened.imageDataForFilename(picture("Default", "a.png"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 7);
    // The zoom went in as a float and comes back as a double, since the file keeps a real number
    // without its C++ type. 52.5 is exact in both, so the comparison below is sound.
    EXPECT_EQ(record->value("DigtalZoom").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(record->value("Magnification").toDouble(), 52.5);
    // Integers likewise come back in the widest type, whatever was put in.
    EXPECT_EQ(record->value("ProductID").typeId(), QMetaType::LongLong);
    EXPECT_EQ(record->value("ProductID").toInt(), 2528);
    EXPECT_EQ(record->value("TimeStamp").toString(), "20240828_140509123");
    EXPECT_EQ(record->value("TextComment").typeId(), QMetaType::QString);
    EXPECT_EQ(record->value("DeviceSerialNumber").toString(), "");

    // An array of the wrong length is refused, not stored half-filled.
    LogCapture log;
    EXPECT_FALSE(reopened.addNewImageData({picture("Default", "b.png")}));
    EXPECT_TRUE(log.contains("Failed to add new image data to library " + imageLibrary()));
    // The refused record leaves nothing to write, and the file still has its one record.
    EXPECT_FALSE(reopened.hasUnwrittenChanges());
    EXPECT_EQ(readRoot(imageLibrary()).size(), 1);
}

TEST_F(LibraryFiles, OnlyTheNewestOfTwoRecordsWithOnePathIsFoundAndReplaced) {
    ImageClipsDataManager store(root());
    const QString path = picture("Default", "a.png");
    // Two records may share one path. Adding does not replace the older one, so the file ends up
    // with three records.
    store.addNewImageData(pictureRecord(path, "first"));
    store.addNewImageData(pictureRecord(picture("Default", "other.png")));
    store.addNewImageData(pictureRecord(path, "second"));
    EXPECT_EQ(store.imageDataForFilename(path)->value("TextComment").toString(), "second");

    QVariantMap changed = *store.imageDataForFilename(path);
    changed["TextComment"] = "edited";
    changed.remove("DeviceSerialNumber"); // replaced as given, no merging
    store.updateDataForFilename(path, changed);
    ASSERT_TRUE(store.flush());

    const QVariantList onDisk = readRoot(imageLibrary());
    ASSERT_EQ(onDisk.size(), 3);
    // The update changed the last record in its place and left the older one with the same path as
    // it was.
    EXPECT_EQ(onDisk[0].toMap().value("TextComment").toString(), "first");
    EXPECT_EQ(onDisk[2].toMap().value("TextComment").toString(), "edited");
    EXPECT_FALSE(onDisk[2].toMap().contains("DeviceSerialNumber"));

    // Path comparison is exact and case-sensitive.
    EXPECT_FALSE(store.imageDataForFilename(picture("Default", "A.png")));

    // A replacement that names another file moves the record to that path: the path's older
    // record is found again.
    changed["ImageFilename"] = picture("Default", "renamed.png");
    // The record is looked up by the old path, while the new path comes from the map itself.
    store.updateDataForFilename(path, changed);
    EXPECT_EQ(store.imageDataForFilename(path)->value("TextComment").toString(), "first");
    EXPECT_TRUE(store.hasRecordForFilename(picture("Default", "renamed.png")));
    // The two methods differ by one capital letter: hasRecordForFilename compares the full path,
    // hasRecordForFileName only the last part of it.
    EXPECT_TRUE(store.hasRecordForFileName("renamed.png"));
    EXPECT_TRUE(store.hasRecordForFileName("a.png"));
    EXPECT_FALSE(store.hasRecordForFileName("b.png"));
}

TEST_F(LibraryFiles, AMovedPictureIsFoundByItsFileNameAndRePointed) {
    ImageClipsDataManager store(root());
    store.addNewImageData(pictureRecord(picture("Default", "a.png"), "in default"));
    store.addNewImageData(pictureRecord(picture("Trip", "a.png"), "in trip"));
    const QString moved = picture("Later", "a.png");

    EXPECT_FALSE(store.imageDataForFilename(moved));
    // With no record for the full path, the last part of it, a.png, is looked for. Two records
    // have that name, and the newer one is given the new path.
    const auto repointed = store.imageDataForFilenameUpdatePath(moved);
    ASSERT_TRUE(repointed);
    EXPECT_EQ(repointed->value("ImageFilename").toString(), moved);
    EXPECT_EQ(repointed->value("TextComment").toString(), "in trip"); // the newest of that name
    EXPECT_TRUE(store.imageDataForFilename(moved));
    // The record itself was changed, not copied, so its former path is no longer found.
    EXPECT_FALSE(store.hasRecordForFilename(picture("Trip", "a.png")));
    ASSERT_TRUE(store.flush());

    const QVariantList onDisk = readRoot(imageLibrary());
    ASSERT_EQ(onDisk.size(), 2); // replaced in place, position kept
    EXPECT_EQ(onDisk[0].toMap().value("ImageFilename").toString(), picture("Default", "a.png"));
    EXPECT_EQ(onDisk[1].toMap().value("ImageFilename").toString(), moved);
}

TEST_F(LibraryFiles, LookUpsAndUpdatesWithoutARecordWriteNothing) {
    ImageClipsDataManager store(root());
    LogCapture log;
    store.updateDataForFilename(picture("Default", "none.png"), {{"ImageFilename", "x"}});
    EXPECT_FALSE(store.imageDataForFilenameUpdatePath(picture("Default", "none.png")));
    // A path that ends in a slash has no file name to search by, so it must match nothing.
    EXPECT_FALSE(store.imageDataForFilenameUpdatePath(root() + "/"));
    EXPECT_FALSE(store.hasUnwrittenChanges());
    EXPECT_FALSE(QFile::exists(imageLibrary()));
    // Finding no record is an ordinary result, so it leaves no line in the log either.
    EXPECT_TRUE(log.lines().isEmpty());

    MovieClipsDataManager movies(root());
    movies.updateDataForFilename(dir.filePath("none.mov"), {});
    EXPECT_FALSE(QFile::exists(dir.filePath("OrvaKestMovieLibrary.xml")));
}

TEST_F(LibraryFiles, ChangingThePicturesRootOpensThatRootsOwnLibrary) {
    QDir(root()).mkpath("other");
    QDir(root()).mkpath("empty");
    {
        // No flush is needed: the store writes its record when it is destroyed at the end of this
        // block.
        ImageClipsDataManager other(dir.filePath("other"));
        other.addNewImageData(pictureRecord(dir.filePath("other/Default/o.png"), "other root"));
    }
    ImageClipsDataManager store(root());
    store.addNewImageData(pictureRecord(picture("Default", "a.png")));

    // a.png has not been flushed. The last check of this test finds it in the first root's file,
    // so changing roots must not lose what is still pending.
    store.releaseImageData();
    EXPECT_FALSE(store.imageDataForFilename(picture("Default", "a.png")));
    store.updateFilenameWithNewPreferencePath(dir.filePath("other"));
    EXPECT_EQ(store.libraryCompleteFilenameString(),
              dir.filePath("other/OrvaKestImageLibrary.xml"));
    EXPECT_EQ(store.imageDataForFilename(dir.filePath("other/Default/o.png"))
                  ->value("TextComment")
                  .toString(),
              "other root");
    // The records of the first root are not carried along: each root has its own pictures.
    EXPECT_FALSE(store.imageDataForFilename(picture("Default", "a.png")));

    store.releaseImageData();
    store.updateFilenameWithNewPreferencePath(dir.filePath("empty"));
    ASSERT_TRUE(store.imageClipsData());
    EXPECT_TRUE(store.imageClipsData()->isEmpty());
    // As with a first start, the file appears only with the first record.
    EXPECT_FALSE(QFile::exists(dir.filePath("empty/OrvaKestImageLibrary.xml")));
    store.addNewImageData(pictureRecord(dir.filePath("empty/Default/e.png")));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readRoot(dir.filePath("empty/OrvaKestImageLibrary.xml")).size(), 1);
    EXPECT_EQ(readRoot(imageLibrary()).size(), 1); // the first root's file is untouched
}

TEST_F(LibraryFiles, AReleasedStoreFindsNothingAndDropsChanges) {
    ImageClipsDataManager store(root());
    store.addNewImageData(pictureRecord(picture("Default", "a.png")));
    store.releaseImageData();
    LogCapture log;
    // After the release there is no list to add to, so the record is refused instead of starting a
    // new list that would replace the file.
    EXPECT_FALSE(store.addNewImageData(pictureRecord(picture("Default", "b.png"))));
    EXPECT_TRUE(log.contains("Failed to add new image data to library " + imageLibrary()));
    EXPECT_TRUE(store.flush()); // the first record, written before the release
    EXPECT_EQ(readRoot(imageLibrary()).size(), 1);
}

// Broken files: each is kept aside byte for byte with one log line, and the library starts afresh
// beside it.
TEST_F(LibraryFiles, AnUnreadableOrForeignFileIsKeptAsideNeverOverwritten) {
    const QByteArray valid =
        kelvarion::plist::serialize(QVariantList{QVariantMap{{"ImageFilename", "/a.png"}}});
    QByteArray withNul = valid;
    // The length is given because the text has a NUL inside, where a plain C string would end:
    // "/a", NUL and ".png" make 7 bytes.
    withNul.replace("/a.png", QByteArray("/a\0.png", 7));
    // A parser that calls itself for each level would need 50,000 nested calls here and could run
    // out of stack.
    const QByteArray deep = "<plist version=\"1.0\">" + QByteArray("<array>").repeated(50000) +
                            QByteArray("</array>").repeated(50000) + "</plist>";
    // Some cases are valid property lists of the wrong shape, such as a dictionary at the root or
    // an array of strings. They are treated like damaged ones, as records could not be read from
    // them.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", valid.left(120)},
        {"wrong root type", kelvarion::plist::serialize(QVariantMap{{"ImageFilename", "/a"}})},
        {"array of strings", kelvarion::plist::serialize(QVariantList{"/a.png", "/b.png"})},
        {"not a property list", QByteArray("\x89PNG\r\n\x1a\n garbage", 17)},
        {"empty", QByteArray()},
        {"a NUL byte in a string", withNul},
        {"50,000 nested arrays", deep},
        {"a binary list with a reference past its end",
         QByteArray("bplist00\xA1\x05", 10) + QByteArray(14, '\0') +
             QByteArray("\x00\x00\x00\x00\x00\x00\x01\x01", 8) +
             QByteArray("\x00\x00\x00\x00\x00\x00\x00\x01", 8) + QByteArray(8, '\0') +
             QByteArray("\x00\x00\x00\x00\x00\x00\x00\x0A", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, so the file kept aside always gets the plain name
        // without a number.
        QTemporaryDir folder;
        const QString path = folder.filePath("OrvaKestImageLibrary.xml");
        writeBytes(path, c.bytes);
        LogCapture log;
        ImageClipsDataManager store(folder.path());
        ASSERT_TRUE(store.imageClipsData());
        EXPECT_TRUE(store.imageClipsData()->isEmpty());
        EXPECT_EQ(readBytes(path + ".unreadable"), c.bytes);
        // Exactly one line, although the store was built and then asked twice for its data.
        ASSERT_EQ(log.lines().size(), 1);
        // The reason in the brackets differs from case to case, so only the text around it is
        // compared.
        EXPECT_TRUE(log.lines()[0].startsWith("The library file " + path + " could not be read ("));
        EXPECT_TRUE(log.lines()[0].endsWith(") and was kept aside as " + path + ".unreadable"));
        EXPECT_TRUE(store.addNewImageData(pictureRecord(folder.filePath("Default/a.png"))));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(readRoot(path).size(), 1);
    }

    // A second broken file does not replace the first one kept aside.
    writeBytes(imageLibrary(), "<plist><array><dict>");
    writeBytes(imageLibrary() + ".unreadable", "older");
    // The movie store looks for a file of another name, so the broken image library beside it is
    // not its concern.
    MovieClipsDataManager unused(root()); // no movie file: nothing moved
    ImageClipsDataManager store(root());
    EXPECT_EQ(readBytes(imageLibrary() + ".unreadable"), "older");
    // The first name is taken, so the file goes to the next free one, numbered from 2.
    EXPECT_EQ(readBytes(imageLibrary() + ".unreadable-2"), "<plist><array><dict>");
}

TEST_F(LibraryFiles, ASymbolicLinkToNothingIsKeptAsideNeverFollowed) {
    // The folder "elsewhere" is never made, so the link points to nothing. If the store followed
    // the link and made the path, the folder would show it.
    const QString target = dir.filePath("elsewhere/OrvaKestImageLibrary.xml");
    ASSERT_TRUE(QFile::link(target, imageLibrary()));
    LogCapture log;
    {
        ImageClipsDataManager store(root());
        EXPECT_TRUE(log.lines().value(0).contains("a symbolic link to nothing"));
        // The link itself was renamed and still points where it did.
        EXPECT_EQ(QFileInfo(imageLibrary() + ".unreadable").symLinkTarget(), target);
        store.addNewImageData(pictureRecord(picture("Default", "a.png")));
        ASSERT_TRUE(store.flush());
    }
    // The new library is a plain file in the link's old place.
    EXPECT_FALSE(QFileInfo(imageLibrary()).isSymLink());
    EXPECT_EQ(readRoot(imageLibrary()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere")));

    // A link to a library that exists is read and written through.
    QDir(root()).mkpath("real");
    const QString real = dir.filePath("real/OrvaKestImageLibrary.xml");
    // The library written above moves into "real" and a link takes its place, so the store starts
    // with one record.
    ASSERT_TRUE(QFile::rename(imageLibrary(), real));
    ASSERT_TRUE(QFile::link(real, imageLibrary()));
    ImageClipsDataManager linked(root());
    ASSERT_EQ(linked.imageClipsData()->size(), 1);
    linked.addNewImageData(pictureRecord(picture("Default", "b.png")));
    ASSERT_TRUE(linked.flush());
    // Writing a new file and renaming it over the path would replace the link. The link has to
    // stay, with both records in the file behind it.
    EXPECT_TRUE(QFileInfo(imageLibrary()).isSymLink());
    EXPECT_EQ(readRoot(real).size(), 2);
}

// A write that fails leaves the old file whole, stays pending, is told once, and goes to disk with
// the next change or at the latest when the store goes at quit.
TEST_F(LibraryFiles, AFailedWriteIsKeptPendingRetriedAndToldOnce) {
    QStringList told;
    auto store = std::make_unique<ImageClipsDataManager>(root());
    // Collects what the user would be told, to count the messages as well as read them.
    store->setWriteFailureHandler(
        [&](const QString& library, const QString& reason) { told << library + ": " + reason; });
    ASSERT_TRUE(store->addNewImageData(pictureRecord(picture("Default", "a.png"))));
    ASSERT_TRUE(store->flush());
    const QByteArray before = readBytes(imageLibrary());
    {
        LogCapture log;
        // The limit ends with this block, after which files can be written again.
        FullDisk full;
        // Adding succeeds even now, as the record is taken into memory. The failure shows in
        // flush().
        EXPECT_TRUE(store->addNewImageData(pictureRecord(picture("Default", "b.png"))));
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(log.contains("Failed to add new image data to library " + imageLibrary()));
        // A second change while the first is still pending. The log line checked after the next
        // flush names an update, where the earlier one named an addition.
        store->updateDataForFilename(picture("Default", "b.png"),
                                     {{"ImageFilename", picture("Default", "b.png")}});
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(log.contains("Failed to update image library " + imageLibrary()));
        EXPECT_TRUE(store->hasUnwrittenChanges());
    }
    // Two writes failed in a row, but the handler was called once.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(imageLibrary() + ": ")) << told[0].toStdString();
    EXPECT_EQ(readBytes(imageLibrary()), before);
    // The library is the only file left, so a partly written temporary file must have been removed
    // after the failure.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files).size(), 1); // no temporary file left behind
    EXPECT_TRUE(store->imageDataForFilename(picture("Default", "b.png")));

    // The disk has room again: the quit writes what is pending.
    store.reset();
    EXPECT_EQ(readRoot(imageLibrary()).size(), 2);
    EXPECT_EQ(told.size(), 1);

    // A missing pictures root: the write fails and is reported, never counted as stored.
    ImageClipsDataManager nowhere(dir.filePath("missing"));
    LogCapture log;
    // As with the full disk, adding works in memory and only flush() reports that nothing was
    // stored.
    EXPECT_TRUE(nowhere.addNewImageData(pictureRecord(picture("Default", "d.png"))));
    EXPECT_FALSE(nowhere.flush());
    EXPECT_TRUE(log.contains("The library file " + nowhere.libraryCompleteFilenameString() +
                             " could not be written: No such file or directory"));
}

TEST_F(LibraryFiles, AFullDiskIsToldAsSuchWithItsFolder) {
    TinyDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    MovieClipsDataManager movies(disk.path());
    QString told;
    movies.setWriteFailureHandler([&](const QString&, const QString& reason) { told = reason; });
    ASSERT_TRUE(movies.addNewMovieData({disk.filePath("a.mov"), 2528, QString()}));
    // One record goes to disk while there is room, to have an old file that must survive.
    ASSERT_TRUE(movies.flush());
    disk.fill();
    // Forty comments of 100 characters make the new file more than 4,000 bytes longer than the one
    // on disk.
    for (int i = 0; i < 40; ++i)
        movies.addNewMovieData({disk.filePath(QString("%1.mov").arg(i)), 2528, QString(100, 'c')});
    LogCapture log;
    EXPECT_FALSE(movies.flush());
    // The message names the folder, where room is needed, and not the library file.
    EXPECT_EQ(told, "The disk is full (" + disk.path() + ").");
    EXPECT_TRUE(log.contains("The library file " + movies.libraryCompleteFilenameString() +
                             " could not be written: The disk is full (" + disk.path() + ")."));
    // The failed write left the old file whole, still with its one record.
    EXPECT_EQ(readRoot(movies.libraryCompleteFilenameString()).size(), 1);
    disk.makeRoom();
    // No new change is needed for the retry: the 40 pending records go to disk beside the first
    // one, 41 in all.
    EXPECT_TRUE(movies.flush());
    EXPECT_EQ(readRoot(movies.libraryCompleteFilenameString()).size(), 41);
}

TEST_F(LibraryFiles, TenThousandRecordsLoadAndTheNewestAreFoundFirst) {
    QVariantList records;
    for (int i = 0; i < 10000; ++i)
        records.append(QVariantMap{{"ImageFilename", picture("Default", QString("%1.png").arg(i))},
                                   {"TimeStamp", QString::number(i)},
                                   {"DigtalZoom", 1.0},
                                   {"Magnification", 50.0},
                                   {"ProductID", 2528},
                                   {"TextComment", ""},
                                   {"DeviceSerialNumber", ""}});
    // A second record for 0.png at the very end, so the one at the front must not be found after
    // loading.
    records.append(
        QVariantMap{{"ImageFilename", picture("Default", "0.png")}, {"TimeStamp", "dup"}});
    // The file is written directly, in one go, so that the store meets a large library it did not
    // build itself.
    ASSERT_TRUE(kelvarion::plist::writeFileAtomically(imageLibrary(), records));

    ImageClipsDataManager store(root());
    ASSERT_EQ(store.imageClipsData()->size(), 10001);
    EXPECT_EQ(store.imageDataForFilename(picture("Default", "0.png"))->value("TimeStamp"), "dup");
    EXPECT_EQ(store.imageDataForFilename(picture("Default", "9999.png"))->value("TimeStamp"),
              "9999");
    // Nothing is stored under "Moved", so the file name is used, and the newest record called
    // 0.png gets the new path.
    EXPECT_EQ(store.imageDataForFilenameUpdatePath(picture("Moved", "0.png"))->value("TimeStamp"),
              "dup");
    ASSERT_TRUE(store.addNewImageData(pictureRecord(picture("Default", "new.png"))));
    ASSERT_TRUE(store.flush());
    const QVariantList onDisk = readRoot(imageLibrary());
    // Re-pointing kept the count at 10,001, and the one new record makes 10,002.
    ASSERT_EQ(onDisk.size(), 10002);
    // Order survives loading and rewriting: record 5000 is still at index 5000.
    EXPECT_EQ(onDisk[5000].toMap().value("TimeStamp").toString(), "5000");
}

TEST_F(LibraryFiles, MovieRecordsAreAddedFoundAndReplaced) {
    MovieClipsDataManager movies(root());
    const QString movie = dir.filePath("20240828_140509123.mov");
    // A movie record has three values by position: path, product ID and comment.
    ASSERT_TRUE(movies.addNewMovieData({movie, 2528, QString()}));
    // The product ID may also be an empty text. It must come back as a text, not turn into the
    // number 0.
    ASSERT_TRUE(movies.addNewMovieData({dir.filePath("b.mov"), QString(), QString("preview")}));
    ASSERT_TRUE(movies.flush());
    MovieClipsDataManager reopened(root());
    EXPECT_EQ(reopened.movieDataForFilename(movie)->value("ProductID").typeId(),
              QMetaType::LongLong);
    EXPECT_EQ(reopened.movieDataForFilename(dir.filePath("b.mov"))->value("ProductID").typeId(),
              QMetaType::QString);
    // The map replaces the record as a whole, so the path and the product ID are given again
    // beside the new comment.
    reopened.updateDataForFilename(
        movie, {{"MovieFilename", movie}, {"ProductID", 2528}, {"TextComment", "note"}});
    ASSERT_TRUE(reopened.flush());
    EXPECT_EQ(readRoot(dir.filePath("OrvaKestMovieLibrary.xml"))[0].toMap().value("TextComment"),
              "note");
    LogCapture log;
    // One value where three are needed: refused like a short picture record, with a log line.
    EXPECT_FALSE(reopened.addNewMovieData({movie}));
    EXPECT_TRUE(log.contains("Failed to add new movie data to library " +
                             dir.filePath("OrvaKestMovieLibrary.xml")));
}

// Unlike the image store, which leaves its records with the old root, the movie store takes them
// along to the new folder.
TEST_F(LibraryFiles, MovingTheMoviesFolderRePointsEveryRecordAndLosesNoneAlreadyThere) {
    QDir(root()).mkpath("old");
    QDir(root()).mkpath("new");
    const QString oldFolder = dir.filePath("old"), newFolder = dir.filePath("new");
    {
        MovieClipsDataManager there(newFolder);
        there.addNewMovieData({newFolder + "/kept.mov", 1, QString("already there")});
        // Once the old a.mov is re-pointed to the new folder, it equals this record in each value,
        // so it must not be added again.
        there.addNewMovieData({newFolder + "/a.mov", 2528, QString()});
    }
    MovieClipsDataManager movies(oldFolder);
    movies.addNewMovieData({oldFolder + "/a.mov", 2528, QString()});
    // This movie lay in neither folder. Re-pointing keeps only its file name and puts the new
    // folder in front, which gives new/b.mov.
    movies.addNewMovieData({"/elsewhere/b.mov", 2528, QString("b")});

    movies.updateFilenameWithNewPreferencePath(newFolder);
    ASSERT_TRUE(movies.flush());
    EXPECT_EQ(movies.libraryCompleteFilenameString(), newFolder + "/OrvaKestMovieLibrary.xml");
    // The records that were there come first, and those brought along follow them.
    const QVariantList onDisk = readRoot(newFolder + "/OrvaKestMovieLibrary.xml");
    QStringList paths;
    for (const QVariant& r : onDisk)
        paths << r.toMap().value("MovieFilename").toString();
    // The identical record for a.mov is not doubled; the new folder's own record is kept.
    EXPECT_EQ(paths,
              QStringList({newFolder + "/kept.mov", newFolder + "/a.mov", newFolder + "/b.mov"}));
    EXPECT_EQ(movies.movieDataForFilename(newFolder + "/b.mov")->value("TextComment"), "b");
    // The two records were never flushed by the test, yet the old folder's file has them, so they
    // were written before the move.
    EXPECT_EQ(readRoot(oldFolder + "/OrvaKestMovieLibrary.xml").size(), 2); // old file untouched

    // Back again: the records are not multiplied.
    movies.updateFilenameWithNewPreferencePath(oldFolder);
    // The new folder now holds what the first move left there. Since equal records are merged, the
    // count stays at three.
    movies.updateFilenameWithNewPreferencePath(newFolder);
    ASSERT_TRUE(movies.flush());
    EXPECT_EQ(readRoot(newFolder + "/OrvaKestMovieLibrary.xml").size(), 3);
}

TEST_F(LibraryFiles, AMoviesFolderWithABrokenLibraryGetsItKeptAside) {
    QDir(root()).mkpath("new");
    const QString newLibrary = dir.filePath("new/OrvaKestMovieLibrary.xml");
    // Cut off in the middle of a key, as an interrupted write might leave it.
    writeBytes(newLibrary, "<?xml version=\"1.0\"?><plist><array><dict><key>Movie");
    MovieClipsDataManager movies(root());
    movies.addNewMovieData({dir.filePath("a.mov"), 2528, QString()});
    // The broken file must not stop the move: it is put aside, and the records brought along start
    // a fresh library.
    movies.updateFilenameWithNewPreferencePath(dir.filePath("new"));
    ASSERT_TRUE(movies.flush());
    EXPECT_TRUE(QFile::exists(newLibrary + ".unreadable"));
    // Only the record that came along is there, as none could be taken from the broken file.
    EXPECT_EQ(readRoot(newLibrary).size(), 1);
    EXPECT_TRUE(movies.movieDataForFilename(dir.filePath("new/a.mov")));
}
