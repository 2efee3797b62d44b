/*
 * Builds by hand the picture and movie files an interrupted run leaves on disk, then starts the
 * whole simulated application over them and checks that both enter the libraries. The helper
 * writes the files into the temporary home before the controller exists, because launching is what
 * starts the pass that finds them. The test then waits for that pass to finish and looks both
 * files up by path.
 */
#include "app/controller_camera.h"
#include "library/image_clips_data_manager.h"
#include "library/library_reconciler.h"
#include "library/movie_clips_data_manager.h"
#include "recording/movie_file_writer.h"
#include "recording/movie_remuxer.h"
#include "recording/movie_thumbnail.h"
#include "simulated_application.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

using StartUpLibraryPass = SimulatedApplicationTest;

// What a run killed while it saved a picture and while it recorded leaves behind.
void makeEarlierRun(const QString& picture, const QString& movie) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(movie).path() + QStringLiteral("/tn")));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "PNG"));
    MovieFileWriter writer;
    MovieTrackFormat format;
    format.width = 64;
    format.height = 48;
    ASSERT_TRUE(writer.open(movie, format));
    for (int i = 0; i < 45; ++i)
        writer.appendImage(image, i * 3000, 3000);
    // The bytes are read while the writer is still open, so they lack whatever finish() would add.
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray left = file.readAll();
    file.close();
    writer.finish();
    // Written after finish(), so the writer cannot touch the file again; truncating drops the
    // finished form and leaves the interrupted one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(left);
    for (const QString& path : {picture, movie}) {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                    QFileDevice::FileModificationTime));
    }
}

} // namespace

TEST_F(StartUpLibraryPass, WhatAnEarlierRunLeftWithoutRecordsIsTakenIntoTheLibraries) {
    const QString picture = homePath("Pictures/OrvaKest/Default/20250301_093000250.png");
    const QString movie = homePath("Videos/OrvaKest/20250301_093100000.mov");
    makeEarlierRun(picture, movie);
    // Shows that the movie starts out fragmented, so the opposite check at the end proves that the
    // pass rewrote it.
    ASSERT_TRUE(MovieRemuxer::isFragmented(movie));
    makeController();
    controller_->awakeFromNib();
    controller_->continueLaunchingApplication();
    // The reconciler may not exist yet on early rounds, hence the null test before finished().
    ASSERT_TRUE(spinUntil([&] {
        LibraryReconciler* pass = controller_->camera().libraryReconciler();
        return pass && pass->finished();
    }));
    ControllerCamera& camera = controller_->camera();
    ASSERT_TRUE(camera.imageClipsDataManager()->imageDataForFilename(picture));
    ASSERT_TRUE(camera.movieClipsDataManager()->movieDataForFilename(movie));
    EXPECT_FALSE(MovieRemuxer::isFragmented(movie));
    EXPECT_TRUE(QFileInfo::exists(MovieThumbnail::thumbnailPathFor(movie)));
}
