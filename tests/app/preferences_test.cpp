/*
 * Runs the start-up pair, registering the defaults and then restoring the preferences, against a
 * temporary home folder. Tests put values in the store or on disk first, call start(), and then
 * look at the process state, the store, the folders made and the log. Some call start() twice, so
 * that the second run reads what was stored in between. Together they fix which bad values are
 * replaced in the store, which are only passed over, and which folders may be created.
 */
#include "app/media_folders.h"
#include "app/user_preferences.h"
#include "app_test_support.h"
#include "platform/archive_codec.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

class PreferencesTest : public TemporaryHomeTest {
protected:
    // setDefaultPreferences and restoreUserPreferences, as at every start.
    void start() {
        // The defaults come first so that the restore finds a value for each key the store does
        // not hold.
        prefs_.setDefaultPreferences();
        prefs_.restoreUserPreferences();
    }
    // Call it before start(), which is when the folder locations are worked out.
    void writeUserDirs(const QByteArray& lines) {
        QFile f(config_.filePath("user-dirs.dirs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    bool isDir(const QString& relative) const { return QFileInfo(homePath(relative)).isDir(); }

    SettingsStore store_;
    UserPreferences prefs_{store_};
};

} // namespace

TEST_F(PreferencesTest, AFirstStartMakesTheFolderTreeAndRegistersEveryDefault) {
    int moves = 0;
    // Set before start(), because the start itself calls it. The count shows it ran once, and the
    // flag that it was asked to show its message.
    prefs_.setMovePicturesToDefaultFolder([&](bool withMessage) {
        EXPECT_TRUE(withMessage);
        ++moves;
    });
    LogCapture log;
    start();
    // An ordinary first start has nothing to complain about; the joined lines are printed if it
    // does.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    for (const char* folder : {"Pictures/OrvaKest/Default/tn", "Videos/OrvaKest/tn"})
        EXPECT_TRUE(isDir(folder)) << folder;
    EXPECT_EQ(moves, 1);

    const ProcessState& state = processState();
    const QString root = homePath("Pictures/OrvaKest");
    EXPECT_EQ(state.picturesRootFolder.get(), root);
    EXPECT_EQ(state.currentAlbumFolder.get(), root + "/Default");
    EXPECT_EQ(state.albumThumbnailFolder.get(), root + "/Default/tn");
    EXPECT_EQ(state.moviesFolder.get(), homePath("Videos/OrvaKest"));
    EXPECT_EQ(state.movieThumbnailFolder.get(), homePath("Videos/OrvaKest/tn"));
    EXPECT_EQ(state.currentAlbumName.get(), "Default");
    EXPECT_EQ(store_.stringForKey("ImageUploadDirectory"), root + "/Default");
    EXPECT_EQ(store_.stringForKey("ImageUploadRootDirectory"), root);
    EXPECT_EQ(store_.stringForKey("PicturesAlbumName"), "Default");

    EXPECT_FALSE(state.playSnapshotSound);
    EXPECT_TRUE(state.nativeResolutionWarningEnabled);
    EXPECT_TRUE(state.firstTimeLaunch);
    EXPECT_TRUE(state.checkForAutoUpdatesEnabled);
    EXPECT_FALSE(state.activateTimestampSetting);
    EXPECT_FALSE(state.filesMovedToDefaultSetting);
    EXPECT_EQ(state.fontNameSetting.get(), "Monaco");
    EXPECT_EQ(prefs_.currentFont().pointSize(), 14);
    EXPECT_EQ(state.movieQualitySetting, 1);
    EXPECT_EQ(state.movieCompressionSetting, 1);
    // One number holds both modes: 17 is 0x11, whose low nibble gives action 1 and whose high
    // nibble gives trigger 16.
    EXPECT_EQ(state.snapKeyModes, 17);
    EXPECT_EQ(prefs_.snapKeyActionMode(), 1);
    EXPECT_EQ(prefs_.snapKeyTriggerMode(), 16);
    EXPECT_EQ(state.streamingVideoFormatSetting, 0);
    EXPECT_EQ(state.imageSaveAsFormat, 0);
    EXPECT_EQ(state.lastLEDState, 17);
    const RgbaColor green{0, 0.8, 0, 1}, blue{0, 0, 0.8, 1}, red{0.8, 0, 0, 1};
    EXPECT_EQ(state.textLabelColor.get(), green);
    EXPECT_EQ(state.timeStampColor.get(), green);
    EXPECT_EQ(state.liveTimeStampColor.get(), green);
    EXPECT_EQ(state.drawingToolsColor.get(), blue);
    EXPECT_EQ(state.measurementToolsColor.get(), red);
    EXPECT_EQ(state.measurementTextColor.get(), red);
    EXPECT_EQ(state.gridLineColor.get(), (RgbaColor{0.8, 0.8, 0, 1}));
    EXPECT_TRUE(prefs_.availableCalibrationSettings().isEmpty());
    EXPECT_TRUE(prefs_.lastResolutionSettings().isEmpty());
    EXPECT_TRUE(prefs_.lastVexSettings().isEmpty());
    // Registered defaults are never written.
    EXPECT_FALSE(store_.contains("FirstTime"));
    EXPECT_FALSE(store_.contains("GridLineColor"));
}

TEST_F(PreferencesTest, StoredValuesWinAndUndecodableOnesTakeTheirFallbackWhichIsStored) {
    // Two kinds of bad colour, bytes that do not decode and no bytes at all, stand beside a valid
    // one that must come through unchanged.
    store_.setData("GridLineColor", QByteArray("garbage"));
    store_.setData("TextLabelColor", QByteArray());
    store_.setData("DrawingToolsColor", archiveColor({0.1, 0.2, 0.3, 0.4}));
    // 0x22 splits into action 2 and trigger 0x20, which is the 32 expected below.
    store_.setInteger("SnapKeySetting", 0x22); // record video on a double touch
    store_.setString("PicturesAlbumName", "All");
    store_.setBool("FilesMovedToDefault", true);
    store_.setData("ResolutionSettings", QByteArray("not an archive"));
    const QVariantMap vex{{UserPreferences::productIdKey(0x9E0), QVariantMap{{"LEDMode", 2}}}};
    store_.setData("VexSettings", archiveValue(vex));
    // Stored as a plain list, unlike the resolution and Vex settings, which are archived into
    // bytes.
    store_.setObject("CalibrationSettings", QVariantList{QVariantMap{{"CalibrationTitle", "x10"}}});
    int moves = 0;
    prefs_.setMovePicturesToDefaultFolder([&](bool) { ++moves; });
    start();

    const ProcessState& state = processState();
    // The fallback is green, not the registered yellow (0.8, 0.8, 0) of a first start: a default
    // stands in for a missing value, the fallback for an undecodable one.
    EXPECT_EQ(state.gridLineColor.get(), (RgbaColor{0, 0.8, 0, 1}));
    // The fallback has also replaced the bad bytes, so the next start decodes the colour normally.
    EXPECT_EQ(unarchiveColor(store_.dataForKey("GridLineColor")), (RgbaColor{0, 0.8, 0, 1}));
    EXPECT_EQ(state.textLabelColor.get(), (RgbaColor{0, 0.8, 0, 1}));
    EXPECT_TRUE(unarchiveColor(store_.dataForKey("TextLabelColor")));
    EXPECT_EQ(state.drawingToolsColor.get(), (RgbaColor{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(prefs_.snapKeyActionMode(), 2);
    EXPECT_EQ(prefs_.snapKeyTriggerMode(), 32);
    EXPECT_EQ(state.currentAlbumName.get(), "Default");
    EXPECT_EQ(store_.stringForKey("PicturesAlbumName"), "Default");
    EXPECT_EQ(moves, 0); // already moved once
    // An archive that cannot be read gives an empty map and does not stop the Vex settings after
    // it from loading.
    EXPECT_TRUE(prefs_.lastResolutionSettings().isEmpty());
    EXPECT_EQ(prefs_.lastVexSettings(), vex);
    ASSERT_EQ(prefs_.availableCalibrationSettings().size(), 1);
}

TEST_F(PreferencesTest, AnAlbumOtherThanTheRootIsKeptAndAChangedRootUsesItsDefaultAlbum) {
    // The first start makes the pictures root, which must exist because mkdir() below creates a
    // single level only.
    start();
    const QString root = processState().picturesRootFolder.get();
    ASSERT_TRUE(QDir().mkdir(root + "/Trip"));
    // Folder and name are changed together, as two stored keys that describe the same album.
    store_.setString("ImageUploadDirectory", root + "/Trip");
    store_.setString("PicturesAlbumName", "Trip");
    start();
    EXPECT_EQ(processState().currentAlbumFolder.get(), root + "/Trip");
    EXPECT_EQ(processState().albumThumbnailFolder.get(), root + "/Trip/tn");
    EXPECT_TRUE(QFileInfo(root + "/Trip/tn").isDir());
    EXPECT_EQ(processState().currentAlbumName.get(), "Trip");

    // The pictures root changed while running: the move runs without a sheet.
    std::vector<bool> moves;
    prefs_.setMovePicturesToDefaultFolder([&](bool withMessage) { moves.push_back(withMessage); });
    QTemporaryDir other;
    // Only the process state is changed. The call below must take the root from there and write it
    // to the store, since the store still names the old one.
    processState().picturesRootFolder.set(other.path());
    prefs_.configurePictureFolderFromPreferences(false);
    // The false given to the call is handed on to the callback, which runs exactly once.
    EXPECT_EQ(moves, std::vector<bool>{false});
    // The album "Trip" belonged to the old root, so it is dropped in favour of "Default" under the
    // new one.
    EXPECT_EQ(processState().currentAlbumFolder.get(), other.path() + "/Default");
    EXPECT_EQ(store_.stringForKey("ImageUploadRootDirectory"), other.path());
    EXPECT_TRUE(QFileInfo(other.path() + "/Default/tn").isDir());
}

TEST_F(PreferencesTest, AFolderWhoseParentIsMissingIsNotMadeAndTheStartGoesOn) {
    // Neither "gone" nor the folder in it exists. A root taken from the settings is made one level
    // deep at most, so creating it fails and "gone" must not appear either.
    const QString root = homePath("gone/OrvaKest");
    store_.setString("ImageUploadRootDirectory", root);
    QFile blocker(homePath("movies-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the movies folder should be
    store_.setString("UploadDirectory", blocker.fileName());
    LogCapture log;
    start();
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_FALSE(QFileInfo::exists(homePath("gone")));
    const QStringList lines = log.lines();
    // Stops the test before the first two lines are read by index.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Failed to create the pictures folder: " + root);
    // Error 2 is ENOENT, the system's code for a missing path, here the missing parent.
    EXPECT_EQ(lines[1], "Failed to create the pictures folder error: 2  description:No such file "
                        "or directory");
    // The start does not give up after the root fails: it still tries the Default album inside it
    // and logs that failure as well.
    EXPECT_TRUE(
        lines.contains("Failed to create the pictures Default folder: " + root + "/Default"));
    // The file counts as existing; only its "tn" folder fails.
    EXPECT_FALSE(lines.contains("Failed to create the movies folder: " + blocker.fileName()));
    EXPECT_TRUE(lines.contains(
        "Failed to create the movies thumbnail folder: " + blocker.fileName() + "/tn"));
    // The configured path stays in the state although it does not exist; it is not swapped for the
    // default location.
    EXPECT_EQ(processState().picturesRootFolder.get(), root);
}

TEST_F(PreferencesTest, WithoutAnXdgFolderTheRootIsInHomeNeverHomeItself) {
    // xdg-user-dirs turns a folder off by pointing it at home.
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/\"\nXDG_VIDEOS_DIR=\"$HOME/Films\"\n");
    start();
    // The pictures entry is home itself, so the application's own folder is added to it, giving
    // OrvaKest directly in home.
    EXPECT_EQ(processState().picturesRootFolder.get(), homePath("OrvaKest"));
    EXPECT_TRUE(isDir("OrvaKest/Default/tn"));
    // A configured but missing XDG folder is made.
    EXPECT_EQ(processState().moviesFolder.get(), homePath("Films/OrvaKest"));
    // The test never made Films, so two levels were created here, unlike a root taken from the
    // settings, whose missing parent is left alone.
    EXPECT_TRUE(isDir("Films/OrvaKest/tn"));
}

TEST_F(PreferencesTest, SavingStoresTheFontAndEndsTheFirstLaunch) {
    start();
    // Changes the process state only; the value reaches the store through the save that follows.
    processState().fontNameSetting.set("DejaVu Sans Mono");
    prefs_.saveUserPreferences();
    EXPECT_EQ(store_.stringForKey("FontName"), "DejaVu Sans Mono");
    EXPECT_FALSE(store_.boolForKey("FirstTime"));
    // Starts again from the saved store, to show that the ended first launch is read back and not
    // just written.
    start();
    EXPECT_FALSE(processState().firstTimeLaunch);
}

// A value of the wrong type, or an empty or relative folder path, never disables a feature: it is
// read as unset (the registered default), logged, and left in the store as it was.
TEST_F(PreferencesTest, UnusableValuesTakeTheirDefaultsAreLoggedAndNotWrittenBack) {
    // Empty and relative paths are mixed with values of the wrong type, such as a number for a
    // folder or a word for the snap key modes.
    const struct {
        const char* key;
        QVariant value;
    } unusable[] = {
        {"ImageUploadRootDirectory", QString()},
        {"ImageUploadDirectory", QString("Pictures/relative")},
        {"UploadDirectory", 42},
        {"PicturesAlbumName", QByteArray("x")},
        {"FontName", QVariantList{}},
        {"SnapKeySetting", QString("lots")},
        {"CheckForAutoUpdates", QVariantMap{}},
        {"LastLEDState", QByteArray()},
    };
    for (const auto& u : unusable)
        store_.setObject(u.key, u.value);
    // Values that the platform's store reads in another type are usable.
    store_.setObject("SnapshotSound", QString("YES"));
    // Text that reads as a number or a yes is converted, so "1" gives format 1 and no default
    // steps in.
    store_.setObject("StreamingVideoFormat", QString("1"));
    LogCapture log;
    start();

    const ProcessState& state = processState();
    const QString root = homePath("Pictures/OrvaKest");
    EXPECT_EQ(state.picturesRootFolder.get(), root);
    EXPECT_EQ(state.currentAlbumFolder.get(), root + "/Default");
    EXPECT_TRUE(isDir("Pictures/OrvaKest/Default/tn"));
    EXPECT_EQ(state.moviesFolder.get(), homePath("Videos/OrvaKest"));
    EXPECT_TRUE(isDir("Videos/OrvaKest/tn"));
    EXPECT_EQ(state.currentAlbumName.get(), "Default");
    EXPECT_EQ(state.fontNameSetting.get(), "Monaco");
    // "lots" is not a number, so the registered 17 is used, not 0.
    EXPECT_EQ(state.snapKeyModes, 17);
    EXPECT_TRUE(state.checkForAutoUpdatesEnabled);
    EXPECT_EQ(state.lastLEDState, 17);
    EXPECT_TRUE(state.playSnapshotSound);
    EXPECT_EQ(state.streamingVideoFormatSetting, 1);
    for (const auto& u : unusable) {
        // Compares the raw stored value, because a typed read would give the default. Unlike the
        // undecodable colours, these values are not overwritten.
        EXPECT_EQ(store_.storedValue(u.key), u.value) << u.key;
        // One line for each key, however often it is read. The words around the key keep
        // "UploadDirectory" from also matching the line for "ImageUploadDirectory".
        EXPECT_EQ(
            log.lines().filter(QString("The setting %1 holds an unusable value").arg(u.key)).size(),
            1)
            << u.key;
    }
}
