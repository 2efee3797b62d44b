/*
 * Exercises the settings store against real files: values and defaults across a restart,
 * unreadable files, symbolic links, a read-only disk and a full one. The pattern is to prepare a
 * file, open a store on it, change a value, and then judge by the log, by the bytes on disk or by
 * a second store on the same path. A LogCapture has to exist before the step whose message it
 * should catch. The archive codec is checked here too, by round trips and by data of the wrong
 * type.
 */
#include "platform/archive_codec.h"
#include "platform/plist_codec.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"
#include "support/tiny_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kelvarion::SettingsStore;

TEST(SettingsStore, StoredValuesOverrideDefaultsAndSurviveARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.plist");
    {
        SettingsStore store(path);
        store.registerDefaults(
            {{"FirstTime", true}, {"SnapKeySetting", 17}, {"FontName", "Monaco"}});
        EXPECT_TRUE(store.boolForKey("FirstTime"));
        // A registered default answers reads but does not count as stored.
        EXPECT_FALSE(store.contains("FirstTime"));
        store.setBool("FirstTime", false);
        store.setInteger("SnapKeySetting", -3);
        // The explicit length of 2 keeps the leading zero byte, at which a plain C string would
        // end.
        store.setData("Blob", QByteArray("\x00\x01", 2));
    }
    SettingsStore reopened(path);
    // SnapKeySetting gets no default this time, so the -3 below can only come from the file.
    reopened.registerDefaults({{"FirstTime", true}, {"FontName", "Monaco"}});
    EXPECT_FALSE(reopened.boolForKey("FirstTime"));
    EXPECT_EQ(reopened.integerForKey("SnapKeySetting"), -3);
    EXPECT_EQ(reopened.dataForKey("Blob"), QByteArray("\x00\x01", 2));
    EXPECT_EQ(reopened.stringForKey("FontName"), "Monaco");
    EXPECT_EQ(reopened.stringForKey("Blob"), ""); // wrong type reads as absent
}

// Every bad settings file is kept aside with one log line, beside the copies kept before, and the
// start goes on with an empty store.
TEST(SettingsStore, AnUnreadableFileIsKeptAsideBesideEarlierOnesNotOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.plist");
    QByteArray nul = kelvarion::plist::serialize(QVariantMap{{"FontName", "Monaco"}});
    // Length 7 counts the zero byte in the middle; the result is well-formed apart from that one
    // character.
    nul.replace("Monaco", QByteArray("Mon\0aco", 7));
    const QByteArray inputs[] = {
        "<plist><dict><key>x</key>", // truncated
        nul,
        "<plist>" + QByteArray("<array>").repeated(50000) + QByteArray("</array>").repeated(50000) +
            "</plist>",
        kelvarion::plist::serialize(QVariantList{1, 2}), // not a dictionary
    };
    QStringList kept;
    for (const QByteArray& bytes : inputs) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        kelvarion::LogCapture log;
        SettingsStore store(path);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith("Settings file " + path + " could not be read ("));
        EXPECT_FALSE(store.contains("FontName"));
        // Saving puts a good file at the path again. The next round truncates it with the next bad
        // input, so after the last round it holds this value, which the reopened store reads at
        // the end.
        store.setBool("A", true);
        // Takes the text after the separator, which is the path of the copy.
        kept << log.lines()[0].section(" kept aside as ", 1);
    }
    EXPECT_EQ(kept, QStringList({path + ".unreadable", path + ".unreadable-2",
                                 path + ".unreadable-3", path + ".unreadable-4"}));
    for (int i = 0; i < 4; ++i) {
        QFile f(kept[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), inputs[i]);
    }
    SettingsStore reopened(path);
    EXPECT_TRUE(reopened.boolForKey("A"));
}

TEST(SettingsStore, ASymbolicLinkToNothingIsKeptAsideNeverFollowed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.plist");
    const QString target = dir.filePath("dotfiles/kelvarion.plist");
    // The link is created at path and points to target, whose folder does not exist yet.
    ASSERT_TRUE(QFile::link(target, path));
    kelvarion::LogCapture log;
    SettingsStore store(path);
    EXPECT_TRUE(log.lines().value(0).contains("a symbolic link to nothing"));
    store.setBool("A", true);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The link itself was moved aside, still pointing to its old target, and the write made a
    // plain file in its place.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path + ".unreadable").symLinkTarget(), target);

    // A link to a settings file that exists is read and written through, and stays a link.
    ASSERT_TRUE(QDir(dir.path()).mkpath("dotfiles"));
    // Moves the file just written to where the link will point, so the new link leads to settings
    // that already hold A.
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_TRUE(QFile::link(target, path));
    SettingsStore linked(path);
    EXPECT_TRUE(linked.boolForKey("A"));
    linked.setInteger("B", 2);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    // Opened by its real path, so the value must have gone through the link.
    EXPECT_EQ(SettingsStore(target).integerForKey("B"), 2);
}

TEST(SettingsStore, AFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    kelvarion::testing::TinyDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString path = disk.filePath("settings.plist");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<plist><dict>");
    }
    // The bad file has to be written before this, since afterwards the disk takes neither a write
    // nor the rename that would keep the file aside.
    ASSERT_TRUE(disk.remountReadOnly());
    kelvarion::LogCapture log;
    SettingsStore store(path);
    EXPECT_TRUE(log.lines().value(0).endsWith("settings are not saved in this run"));
    store.setBool("A", true);
    EXPECT_TRUE(store.boolForKey("A")); // kept in memory for this run
    // The value reads back from memory, yet saving must report failure rather than replace the
    // bytes that could not be moved.
    EXPECT_FALSE(store.synchronize());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<plist><dict>");
}

TEST(ArchiveCodec, ColoursAndValuesRoundTripAndForeignDataIsRefused) {
    const kelvarion::RgbaColor green{0, 0.8, 0, 1};
    EXPECT_EQ(kelvarion::unarchiveColor(kelvarion::archiveColor(green)), green);
    EXPECT_FALSE(kelvarion::unarchiveColor(QByteArray("garbage")));
    // A valid archive of the same four numbers is still refused, because it holds a list and not a
    // colour.
    EXPECT_FALSE(kelvarion::unarchiveColor(kelvarion::archiveValue(QVariantList{0, 0.8, 0, 1})));

    const QVariantMap formats{{"2528", QVariantMap{{"ResolutionWidth", 1280}}}};
    // The caller names the type it expects: the same bytes give a value when asked for as a map
    // and nothing when asked for as a list.
    const auto back =
        kelvarion::unarchiveValue(kelvarion::archiveValue(formats), QMetaType::QVariantMap);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value("2528").toMap().value("ResolutionWidth").toInt(), 1280);
    EXPECT_FALSE(
        kelvarion::unarchiveValue(kelvarion::archiveValue(formats), QMetaType::QVariantList));
}

TEST(SettingsStore, AFullDiskIsToldAsSuchAndTheFileStaysWhole) {
    kelvarion::testing::TinyDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString path = disk.filePath("settings.plist");
    SettingsStore store(path);
    // Saved while there is room, so the file holds a complete older value when the disk fills up.
    store.setString("FontName", "Monaco");
    disk.fill();
    kelvarion::LogCapture log;
    store.setString("FontName", QString(8192, 'x'));
    EXPECT_EQ(log.lines(), QStringList("Failed to write the settings file " + path +
                                       ": The disk is full (" + disk.path() + ")."));
    // A second store reads what is on disk: the failed save must leave the old file, neither
    // emptied nor cut short.
    EXPECT_EQ(SettingsStore(path).stringForKey("FontName"), "Monaco");
}
