#include "library/image_clips_data_manager.h"
#include "library/library_reconciler.h"
#include "library/movie_clips_data_manager.h"
#include "platform/notification_names.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace kelvarion::testing {
namespace {

class LibraryReconcilerTest : public ::testing::Test {
protected:
    LibraryReconcilerTest() {
        root = QDir(home.path()).filePath(QStringLiteral("Pictures"));
        movies = QDir(home.path()).filePath(QStringLiteral("Movies"));
        for (const char* folder : {"Default/tn", "Other", "tn"})
            QDir().mkpath(QDir(root).filePath(QString::fromLatin1(folder)));
        QDir().mkpath(QDir(movies).filePath(QStringLiteral("tn")));
    }
    QString picture(const QString& relative) const { return QDir(root).filePath(relative); }
    QString movie(const QString& name) const { return QDir(movies).filePath(name); }
    // A file of an earlier run: written a minute ago.
    static void touch(const QString& path, int ageSeconds = 60) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        ASSERT_EQ(file.write("x"), 1);
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
    // Runs a whole pass over the stores; the names of the movies it prepared.
    int reconcile(ImageClipsDataManager& images, MovieClipsDataManager& movieStore,
                  std::set<QString>* prepared = nullptr) {
        LibraryReconciler reconciler(
            {root, movies}, &images, &movieStore,
            [this, prepared](const QString& path, const std::atomic<bool>&) {
                std::lock_guard lock(mutex);
                if (prepared)
                    prepared->insert(QFileInfo(path).fileName());
                return !path.endsWith(QLatin1String("empty.mov"));
            });
        int added = -1;
        reconciler.start([&](int count) { added = count; });
        EXPECT_TRUE(runEventsUntil([&] { return reconciler.finished(); }));
        return added;
    }

    QTemporaryDir home;
    QString root;
    QString movies;
    std::mutex mutex;
};

TEST_F(LibraryReconcilerTest, EveryPictureAndMovieWithoutARecordGetsOneOnce) {
    ImageClipsDataManager images(root);
    MovieClipsDataManager movieStore(movies);
    // Recorded already; one of them moved to another album, its record naming the old place.
    for (const char* name : {"Default/recorded.png", "Other/moved.png", "Default/twin.png"})
        touch(picture(QString::fromLatin1(name)));
    images.addNewImageData(LibraryReconciler::pictureRecordFor(picture("Default/recorded.png")));
    images.addNewImageData(LibraryReconciler::pictureRecordFor(picture("Default/moved.png")));
    images.addNewImageData(LibraryReconciler::pictureRecordFor(picture("Default/twin.png")));
    touch(movie("recorded.mov"));
    movieStore.addNewMovieData(LibraryReconciler::movieRecordFor(movie("recorded.mov")));
    // Without records: a snapshot's picture, other pictures, a picture of the same name as a
    // recorded one that is still in its place, movies.
    for (const char* name : {"Default/20250301_093000250.png", "Default/b.JPEG", "Other/twin.png"})
        touch(picture(QString::fromLatin1(name)));
    for (const char* name : {"20250301_093000250.mov", "clip.MOV", "empty.mov"})
        touch(movie(QString::fromLatin1(name)));
    // Never taken: thumbnails, other files, loose pictures of the root, links, and a picture of
    // this run (changed after the pass began).
    for (const char* name :
         {"Default/tn/20250301_093000250.jpg", "Default/notes.txt", "loose.png", "tn/x.png"})
        touch(picture(QString::fromLatin1(name)));
    touch(movie("tn/20250301_093000250.png"));
    ASSERT_TRUE(QFile::link(picture("Default/b.JPEG"), picture("Other/link.png")));
    ASSERT_TRUE(QFile::link(picture("Other"), picture("Linked")));
    touch(picture("Default/new.png"), -60);

    std::set<QString> prepared;
    EXPECT_EQ(reconcile(images, movieStore, &prepared), 5);
    // Every movie of before the pass was made whole, with a record or not.
    EXPECT_EQ(prepared, (std::set<QString>{"20250301_093000250.mov", "clip.MOV", "empty.mov",
                                           "recorded.mov"}));

    const QStringList added{picture("Default/20250301_093000250.png"), picture("Default/b.JPEG"),
                            picture("Other/twin.png")};
    ASSERT_EQ(images.imageClipsData()->size(), 3 + added.size());
    for (qsizetype i = 0; i < added.size(); ++i) {
        const QVariantMap record = images.imageClipsData()->at(3 + i).toMap();
        SCOPED_TRACE(added[i].toStdString());
        EXPECT_EQ(record.value(QString::fromLatin1(names::kImageFilename)).toString(), added[i]);
    }
    const auto snapshot = images.imageDataForFilename(added[0]);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value(QStringLiteral("TimeStamp")).toString(),
              QStringLiteral("20250301_093000250"));
    EXPECT_EQ(images.imageDataForFilename(added[1])->value(QStringLiteral("TimeStamp")), QString());
    EXPECT_EQ(snapshot->value(QStringLiteral("DigtalZoom")).toFloat(), 1.0f);
    EXPECT_EQ(snapshot->value(QStringLiteral("Magnification")).toFloat(), 1.0f);
    EXPECT_EQ(snapshot->value(QStringLiteral("ProductID")).toInt(), 0);

    ASSERT_EQ(movieStore.movieClipsData()->size(), 3);
    EXPECT_TRUE(movieStore.movieDataForFilename(movie("20250301_093000250.mov")));
    EXPECT_TRUE(movieStore.movieDataForFilename(movie("clip.MOV")));
    EXPECT_FALSE(movieStore.movieDataForFilename(movie("empty.mov")));

    // The files on disk hold the same; a second pass finds nothing more (but this run's picture).
    images.flush(); // the files are written on the libraries' own threads
    movieStore.flush();
    EXPECT_EQ(ImageClipsDataManager(root).imageClipsData()->size(), 6);
    ASSERT_TRUE(QFile::remove(picture("Default/new.png")));
    EXPECT_EQ(reconcile(images, movieStore), 0);
}

TEST_F(LibraryReconcilerTest, TemporariesThatAnEndedRunLeftGoAndNothingElse) {
    ImageClipsDataManager images(root);
    MovieClipsDataManager movieStore(movies);
    const QStringList left{picture("Default/20261227_033202425.png.tmp-10koacv"),
                           picture("Default/tn/20261227_033202425.png.tmp-3"),
                           picture("tn/a.png.tmp-zz"), movie("a.mov.tmp-1a2b")};
    const QStringList kept{picture("Default/notes.tmp-"), picture("Default/a.png.tmp-UPPER"),
                           picture("Default/.tmp-abc"), movie("b.mov.tmp-12345678")};
    for (const QString& path : left + kept)
        touch(path);
    // Being written by this run.
    const QString current = picture("Other/b.png.tmp-abc");
    touch(current, -5);

    reconcile(images, movieStore);
    for (const QString& path : left)
        EXPECT_FALSE(QFile::exists(path)) << qPrintable(path);
    for (const QString& path : kept + QStringList{current})
        EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
}

TEST_F(LibraryReconcilerTest, ACancelledPassStopsAtOnceAndWithoutStoresNothingIsWritten) {
    touch(picture("Default/a.png"));
    std::atomic<bool> cancel{true};
    int preparedCount = 0;
    touch(movie("a.mov"));
    const auto found = LibraryReconciler::scan(
        {root, movies}, {}, {}, QDateTime::currentDateTimeUtc().addSecs(10),
        [&](const QString&, const std::atomic<bool>&) { return ++preparedCount > 0; }, cancel);
    EXPECT_TRUE(found.pictures.isEmpty());
    EXPECT_TRUE(found.movies.isEmpty());
    EXPECT_EQ(preparedCount, 0);

    // No store for either kind: the pass ends without touching a file.
    LibraryReconciler reconciler({root, movies}, nullptr, nullptr, {});
    int added = -1;
    reconciler.start([&](int count) { added = count; });
    ASSERT_TRUE(runEventsUntil([&] { return reconciler.finished(); }));
    EXPECT_EQ(added, 0);
    EXPECT_FALSE(QFile::exists(picture("OrvaKestImageLibrary.xml")));
}

} // namespace
} // namespace kelvarion::testing
