/*
 * Checks the private folders used at run time: the sharing folder inside XDG_RUNTIME_DIR, and the
 * fallback in the temporary directory when that variable is of no use. The tests point the
 * environment at folders of their own, call the functions and then look at modes, at what is left
 * on disk and at the captured log. Symbolic links put in the way must be neither followed nor
 * accepted.
 */
#include "platform/runtime_directory.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvarion;

namespace {

using kelvarion::testing::ScopedEnv;

void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A private runtime folder of its own for each test.
class RuntimeFolderTest : public ::testing::Test {
protected:
    QTemporaryDir runtime_; // 0700, ours
    ScopedEnv env_{"XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path())};
    QString share_ = runtime_.path() + "/Kelvarion";
};

} // namespace

TEST_F(RuntimeFolderTest, TheSharingFolderLivesInTheRuntimeFolderAndIsPrivate) {
    EXPECT_EQ(TemporaryShareFolder::path(), share_);
    ASSERT_EQ(TemporaryShareFolder::prepare(), share_);
    struct stat st {};
    // lstat() does not follow links, so a link to a private folder could not pass for the folder
    // itself.
    ASSERT_EQ(::lstat(QFile::encodeName(share_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeFolderTest, RemovingAnAbsentFolderLogsNothing) {
    LogCapture log;
    TemporaryShareFolder::remove();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(RuntimeFolderTest, RemovingAPresentFolderTakesEverythingInItButFollowsNoLink) {
    QTemporaryDir outside;
    writeFile(outside.filePath("keep.png"));
    ASSERT_FALSE(TemporaryShareFolder::prepare().isEmpty());
    ASSERT_TRUE(QDir(share_).mkpath("album/tn"));
    writeFile(share_ + "/album/tn/a.jpg");
    writeFile(share_ + "/b.png");
    ASSERT_TRUE(QFile::link(outside.path(), share_ + "/album/link"));

    // Capturing starts after the setup, so the log holds what remove() says and nothing from
    // prepare().
    LogCapture log;
    TemporaryShareFolder::remove();
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(share_));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.png")));
}

TEST_F(RuntimeFolderTest, APlantedLinkIsNeitherFollowedNorUsed) {
    QTemporaryDir outside;
    writeFile(outside.filePath("keep.png"));
    ASSERT_TRUE(QFile::link(outside.path(), share_));

    LogCapture log;
    TemporaryShareFolder::remove();
    // Stops the test if the count is off, since the two lines are indexed below. On Linux, error
    // 40 is ELOOP, which open() gives for a symbolic link when told not to follow one.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[0], "Failed to remove temp folder " + share_);
    EXPECT_TRUE(
        log.lines()[1].startsWith("Failed to remove temp folder error code: 40  description:"))
        << log.lines()[1].toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.png")));
    EXPECT_TRUE(QFileInfo(share_).isSymLink());

    // An empty path means that no folder may be used; the link still stands at this point.
    EXPECT_TRUE(TemporaryShareFolder::prepare().isEmpty());
}

TEST(RuntimeDirectory, FallsBackToAPrivateFolderInTheTemporaryDirectory) {
    QTemporaryDir tmp;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    // The user id is part of the name, so user 1000 gets kelvarion-1000 and users who share a
    // temporary directory do not collide.
    const QString expected = tmp.path() + QString("/kelvarion-%1").arg(::getuid());
    {
        // A runtime folder that others may enter is not used.
        QTemporaryDir loose;
        // The mode comes to 0705: the owner has full access, but others can list and enter.
        ASSERT_TRUE(QFile::setPermissions(loose.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
        ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(loose.path()));
        EXPECT_EQ(privateRuntimeDirectory(), expected);
    }
    // An empty value must count the same as an unusable folder.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(privateRuntimeDirectory(), expected);
    EXPECT_TRUE(isOwnDirectory(expected, true));

    // A link planted in place of the fallback folder is refused.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    // The real folder was removed first because a link cannot be made under a name that is taken.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected));
    LogCapture log;
    // There is nothing further to fall back to, so the result is an empty string and one line in
    // the log.
    EXPECT_EQ(privateRuntimeDirectory(), QString());
    EXPECT_EQ(log.lines().size(), 1);
}
