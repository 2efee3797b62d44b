#include "platform/archive_codec.h"
#include "platform/plist_codec.h"
#include "platform/settings_store.h"

#include <QFile>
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
        EXPECT_FALSE(store.contains("FirstTime"));
        store.setBool("FirstTime", false);
        store.setInteger("SnapKeySetting", -3);
        store.setData("Blob", QByteArray("\x00\x01", 2));
    }
    SettingsStore reopened(path);
    reopened.registerDefaults({{"FirstTime", true}, {"FontName", "Monaco"}});
    EXPECT_FALSE(reopened.boolForKey("FirstTime"));
    EXPECT_EQ(reopened.integerForKey("SnapKeySetting"), -3);
    EXPECT_EQ(reopened.dataForKey("Blob"), QByteArray("\x00\x01", 2));
    EXPECT_EQ(reopened.stringForKey("FontName"), "Monaco");
    EXPECT_EQ(reopened.stringForKey("Blob"), ""); // wrong type reads as absent
}

TEST(SettingsStore, AnUnreadableFileIsKeptAsideNotOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.plist");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<plist><dict><key>x</key>"); // truncated
    }
    SettingsStore store(path);
    EXPECT_TRUE(QFile::exists(path + ".unreadable"));
    store.setBool("A", true);
    SettingsStore reopened(path);
    EXPECT_TRUE(reopened.boolForKey("A"));
}

TEST(ArchiveCodec, ColoursAndValuesRoundTripAndForeignDataIsRefused) {
    const kelvarion::RgbaColor green{0, 0.8, 0, 1};
    EXPECT_EQ(kelvarion::unarchiveColor(kelvarion::archiveColor(green)), green);
    EXPECT_FALSE(kelvarion::unarchiveColor(QByteArray("garbage")));
    EXPECT_FALSE(kelvarion::unarchiveColor(kelvarion::archiveValue(QVariantList{0, 0.8, 0, 1})));

    const QVariantMap formats{{"2528", QVariantMap{{"ResolutionWidth", 1280}}}};
    const auto back =
        kelvarion::unarchiveValue(kelvarion::archiveValue(formats), QMetaType::QVariantMap);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value("2528").toMap().value("ResolutionWidth").toInt(), 1280);
    EXPECT_FALSE(
        kelvarion::unarchiveValue(kelvarion::archiveValue(formats), QMetaType::QVariantList));
}
