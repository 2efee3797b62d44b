/*
 * Checks which files of a folder are listed as pictures or movies, and in what order. The listings
 * run on real temporary folders filled with empty files, as names and the presence of a thumbnail
 * decide the result. They return a value that may be absent, so the tests assert that it is there
 * before reading it. A file name comparison that puts 2 before 10 is tested by itself.
 */
#include "library/grid/thumbnail_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvarion;

namespace {
void touch(const QString& path) {
    QFile file(path);
    // A failed assertion leaves only this function: the test is marked as failed but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
}
} // namespace

TEST(ThumbnailLoader, ListsPicturesByExactExtensionInFileManagerOrder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* name : {"img10.png", "img2.png", "Img3.PNG", "b.JPG", "a.jpeg", "c.JPEG",
                             "mixed.Jpg", "notes.txt", "noextension", "d.jpg"})
        touch(root + "/" + name);
    ASSERT_TRUE(QDir(root).mkdir("tn"));
    ASSERT_TRUE(QDir(root).mkdir("folder.png")); // not a file
    ThumbnailLoader loader;
    const auto pictures = loader.addExisitngPictureThumbnailsToClipMatrix(root);
    ASSERT_TRUE(pictures);
    QStringList names;
    for (const QString& path : *pictures) {
        // The listing gives full paths under the folder as it was passed in, not bare names.
        EXPECT_TRUE(path.startsWith(root + "/"));
        names.append(QFileInfo(path).fileName());
    }
    // Digit runs compare as numbers, case does not count; "mixed.Jpg" is not a picture.
    EXPECT_EQ(names, (QStringList{"a.jpeg", "b.JPG", "c.JPEG", "d.jpg", "img2.png", "Img3.PNG",
                                  "img10.png"}));
}

TEST(ThumbnailLoader, EmptyOrUnreadableFoldersGiveNothing) {
    QTemporaryDir dir;
    ThumbnailLoader loader;
    EXPECT_FALSE(loader.addExisitngPictureThumbnailsToClipMatrix(dir.path()));
    EXPECT_FALSE(loader.addExisitngPictureThumbnailsToClipMatrix(dir.path() + "/missing"));
    EXPECT_FALSE(loader.addExisitngPictureThumbnailsToClipMatrix(QString()));
    touch(dir.path() + "/notes.txt");
    // A folder with files but no picture counts as empty too: the result is absent, not an empty
    // list.
    EXPECT_FALSE(loader.addExisitngPictureThumbnailsToClipMatrix(dir.path()));
    EXPECT_FALSE(loader.addExisitngMovieThumbnailsToClipMatrix(dir.path(), dir.path() + "/tn"));
}

TEST(ThumbnailLoader, ListsOnlyMoviesWithTheirThumbnailOldestFirst) {
    QTemporaryDir dir;
    const QString movies = dir.path();
    const QString tn = movies + "/tn";
    ASSERT_TRUE(QDir(movies).mkdir("tn"));
    for (const char* name :
         {"20240302_101500000.mov", "20240301_090000000.MOV", "20240303_000000000.mov", "clip.mp4"})
        touch(movies + "/" + name);
    // clip.mp4 has a thumbnail but the wrong extension, and the movie of the third has the right
    // extension but no thumbnail, so each is left out for one reason.
    for (const char* name : {"20240302_101500000.png", "20240301_090000000.png", "clip.png"})
        touch(tn + "/" + name);
    ThumbnailLoader loader;
    const auto entries = loader.addExisitngMovieThumbnailsToClipMatrix(movies, tn);
    ASSERT_TRUE(entries);
    // The third movie has no thumbnail and is not shown.
    const QVector<ThumbnailLoader::MovieEntry> expected{
        {movies + "/20240301_090000000.MOV", tn + "/20240301_090000000.png"},
        {movies + "/20240302_101500000.mov", tn + "/20240302_101500000.png"}};
    EXPECT_EQ(*entries, expected);
}

TEST(ThumbnailLoader, FileManagerOrderComparesDigitRunsByValue) {
    // In the fourth pair 1 and 01 have the same value, so the characters after them decide, "."
    // before "a".
    const std::pair<const char*, const char*> before[] = {
        {"x9.png", "x10.png"},
        {"a.png", "B.png"},
        {"img 2", "IMG 11"},
        {"20240301_1.png", "20240301_01a.png"},
        {"99999999999999999999999", "100000000000000000000000"}, // beyond any integer type
        {"a", "a1"},
        {"a.png", "ab.png"},
    };
    for (const auto& [first, second] : before) {
        EXPECT_LT(ThumbnailLoader::compareLikeFileManager(QString(first), QString(second)), 0)
            << first << " " << second;
        // The swapped call must give the opposite sign, as a sort needs a consistent order.
        EXPECT_GT(ThumbnailLoader::compareLikeFileManager(QString(second), QString(first)), 0);
    }
    // Zero means equal here: leading zeros add nothing to a number's value, and case does not
    // count.
    EXPECT_EQ(ThumbnailLoader::compareLikeFileManager(u"Pic007", u"pic7"), 0);
}
