/*
 * Carries the user's settings between the settings store and the process-wide state.
 * setDefaultPreferences fills the state with built-in values and registers matching defaults;
 * restoreUserPreferences then overwrites the state from the store, so it needs those defaults
 * registered first. A stored value of the wrong kind is read as its default and its key noted in
 * fallenBack_, which stops storeSetting from writing over it. Colours go their own way: one that
 * does not decode is replaced in the store as well.
 */
#include "app/user_preferences.h"

#include "app/media_folders.h"
#include "platform/archive_codec.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"

namespace kelvarion {

namespace pref = names::pref;
using mediafolders::appending;
using mediafolders::createFolderIfMissing;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Ties a store key to the ProcessState member it feeds. The pointer to member lets the same loops
// set, register and restore the colours, so a new colour needs only a new row in the table.
struct ColorSetting {
    const char* key;
    PublishedValue<RgbaColor> ProcessState::*value;
    RgbaColor byDefault;
    RgbaColor fallback; // taken when the stored value does not decode
};

// The grid line is the one row whose two colours differ: (0.8, 0.8, 0) is registered as its
// default, while (0, 0.8, 0) is taken when its data does not decode.
const ColorSetting kColorSettings[] = {
    {pref::kTextLabelColor, &ProcessState::textLabelColor, {0, 0.8, 0, 1}, {0, 0.8, 0, 1}},
    {pref::kTimeStampColor, &ProcessState::timeStampColor, {0, 0.8, 0, 1}, {0, 0.8, 0, 1}},
    {pref::kLiveTimeStampColor, &ProcessState::liveTimeStampColor, {0, 0.8, 0, 1}, {0, 0.8, 0, 1}},
    {pref::kDrawingToolsColor, &ProcessState::drawingToolsColor, {0, 0, 0.8, 1}, {0, 0, 0.8, 1}},
    {pref::kMeasurementToolsColor,
     &ProcessState::measurementToolsColor,
     {0.8, 0, 0, 1},
     {0.8, 0, 0, 1}},
    {pref::kMeasurementTextColor,
     &ProcessState::measurementTextColor,
     {0.8, 0, 0, 1},
     {0.8, 0, 0, 1}},
    {pref::kGridLineColor, &ProcessState::gridLineColor, {0.8, 0.8, 0, 1}, {0, 0.8, 0, 1}},
};

// Bool is not counted as a number here; the settings that also accept it test for it themselves.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Empty data and data that does not decode to a dictionary both give an empty map, so callers
// cannot tell them apart.
QVariantMap decodedDictionary(const QByteArray& data) {
    if (data.isEmpty())
        return {};
    const auto value = unarchiveValue(data, QMetaType::QVariantMap);
    return value ? value->toMap() : QVariantMap();
}

} // namespace

UserPreferences::UserPreferences(SettingsStore& store)
    : store_(store) {
}

// Three cases: nothing stored gives the registered default, a usable value is returned as stored,
// and an unusable one gives the default and marks the key. Only the last case blocks storeSetting;
// a key that was simply unset can still be written. The registered default is returned without
// passing the usable test.
QVariant UserPreferences::usableValue(const char* name, bool (*usable)(const QVariant&)) {
    const QString k = key(name);
    const std::optional<QVariant> stored = store_.storedValue(k);
    if (!stored)
        return store_.registeredValue(k);
    if (usable(*stored))
        return *stored;
    // Read as unset: the feature keeps working with its default, and the value stays as it was.
    fallenBack_.insert(k);
    systemLogFormat("The setting %@ holds an unusable value (%@); its default is used", k,
                    QString::fromLatin1(stored->metaType().name()));
    return store_.registeredValue(k);
}

// Text counts when, trimmed and lower-cased, it is a whole number or one of four words: " YES "
// passes, "on" does not and yields the default. The check only decides whether the value is
// usable; boolFromValue does the conversion on the value as stored.
bool UserPreferences::boolSetting(const char* name) {
    return SettingsStore::boolFromValue(usableValue(name, [](const QVariant& v) {
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed().toLower();
            bool numeric = false;
            text.toLongLong(&numeric);
            return numeric || text == u"yes" || text == u"no" || text == u"true" ||
                   text == u"false";
        }
        return v.typeId() == QMetaType::Bool || isNumber(v);
    }));
}

// Text must be a whole number once trimmed: " 17 " gives 17, while "17.5" is unusable and yields
// the default. The parse is repeated after the check because usableValue returns the variant and
// not the number.
qint64 UserPreferences::integerSetting(const char* name) {
    const QVariant value = usableValue(name, [](const QVariant& v) {
        bool ok = v.typeId() == QMetaType::Bool || isNumber(v);
        if (v.typeId() == QMetaType::QString)
            v.toString().trimmed().toLongLong(&ok);
        return ok;
    });
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong()
                                                : value.toLongLong();
}

QString UserPreferences::stringSetting(const char* name) {
    return usableValue(name, [](const QVariant& v) { return v.typeId() == QMetaType::QString; })
        .toString();
}

// Only an absolute path is usable. An empty or relative one yields the registered folder, since a
// relative path would depend on the working directory when the folder is created.
QString UserPreferences::folderSetting(const char* name) {
    return usableValue(name,
                       [](const QVariant& v) {
                           return v.typeId() == QMetaType::QString && v.toString().startsWith(u'/');
                       })
        .toString();
}

// Does nothing for a key that fell back during the restore, so the unusable value stays in the
// store and the default is used only in memory.
void UserPreferences::storeSetting(const char* name, const QString& value) {
    if (!fallenBack_.contains(key(name)))
        store_.setString(key(name), value);
}

// Has to run before restoreUserPreferences, whose getters return the values registered here for
// keys that are unset or unusable. The state set here holds until that restore replaces it.
void UserPreferences::setDefaultPreferences() {
    ProcessState& state = processState();
    const QString picturesRoot = mediafolders::defaultRootFolder(QStandardPaths::PicturesLocation);
    const QString moviesFolder = mediafolders::defaultRootFolder(QStandardPaths::MoviesLocation);
    state.picturesRootFolder.set(picturesRoot);
    state.currentAlbumFolder.set(picturesRoot);
    state.moviesFolder.set(moviesFolder);
    state.albumThumbnailFolder.set(appending(picturesRoot, QStringLiteral("tn")));
    state.movieThumbnailFolder.set(appending(moviesFolder, QStringLiteral("tn")));

    state.fontNameSetting.set(QStringLiteral("Monaco"));
    state.currentAlbumName.set(QString());
    for (const ColorSetting& color : kColorSettings)
        (state.*color.value).set(color.byDefault);
    state.movieQualitySetting = 1;
    state.movieCompressionSetting = 1;
    state.snapKeyModes = 17;
    state.streamingVideoFormatSetting = 0;
    state.imageSaveAsFormat = 0;
    state.lastLEDState = 17;
    state.playSnapshotSound = false;
    state.firstTimeLaunch = true;
    state.nativeResolutionWarningEnabled = true;
    state.checkForAutoUpdatesEnabled = true;
    state.activateTimestampSetting = false;
    state.filesMovedToDefaultSetting = false;

    // The types matter as much as the values: these defaults are returned unchecked, so each needs
    // the type its getter expects, such as an integer for integerSetting or an absolute path for
    // folderSetting.
    QVariantMap defaults{
        {key(pref::kSnapshotSound), false},
        {key(pref::kNativeResolutionWarning), true},
        {key(pref::kFirstTime), true},
        {key(pref::kCheckForAutoUpdates), true},
        {key(pref::kFontName), QStringLiteral("Monaco")},
        {key(pref::kMovieQuality), 1},
        {key(pref::kMovieCompression), 1},
        {key(pref::kSnapKeySetting), 17},
        {key(pref::kStreamingVideoFormat), 0},
        {key(pref::kImageSaveAsFormat), 0},
        {key(pref::kLastLEDState), 17},
        {key(pref::kActivateTimestamp), false},
        {key(pref::kFilesMovedToDefault), false},
        {key(pref::kUploadDirectory), moviesFolder},
        {key(pref::kImageUploadRootDirectory), picturesRoot},
        {key(pref::kImageUploadDirectory), picturesRoot},
        {key(pref::kPicturesAlbumName), QString()},
    };
    // Registered in archived form, the same form in which restoreColors reads and decodes them.
    for (const ColorSetting& color : kColorSettings)
        defaults.insert(key(color.key), archiveColor(color.byDefault));
    store_.registerDefaults(defaults);
}

// The order counts in the folder part: the root folder and the files-moved flag must be in the
// state before configurePictureFolderFromPreferences, which takes both from there and not from the
// store.
void UserPreferences::restoreUserPreferences() {
    ProcessState& state = processState();
    // Marks are from one restore only. Left in place, they would go on blocking writes to a key
    // whose stored value has since become usable.
    fallenBack_.clear();
    state.playSnapshotSound = boolSetting(pref::kSnapshotSound);
    state.nativeResolutionWarningEnabled = boolSetting(pref::kNativeResolutionWarning);
    state.firstTimeLaunch = boolSetting(pref::kFirstTime);
    state.checkForAutoUpdatesEnabled = boolSetting(pref::kCheckForAutoUpdates);

    state.fontNameSetting.set(stringSetting(pref::kFontName));
    currentFont_ = QFont(state.fontNameSetting.get(), 14);

    restoreColors();

    state.movieQualitySetting = integerSetting(pref::kMovieQuality);
    state.movieCompressionSetting = integerSetting(pref::kMovieCompression);
    const qint64 snapKey = integerSetting(pref::kSnapKeySetting);
    state.snapKeyModes = snapKey;
    // One number holds two modes: the low four bits are the action, the next four the trigger. The
    // default 17 is 0x11, giving action 1 and trigger 0x10, that is 16: the trigger is kept in
    // place and not shifted down, so comparisons must use the unshifted value.
    snapKeyActionMode_ = snapKey & 0x0F;
    snapKeyTriggerMode_ = snapKey & 0xF0;
    state.streamingVideoFormatSetting = integerSetting(pref::kStreamingVideoFormat);
    state.imageSaveAsFormat = integerSetting(pref::kImageSaveAsFormat);
    state.lastLEDState = static_cast<std::int32_t>(integerSetting(pref::kLastLEDState));

    state.activateTimestampSetting = boolSetting(pref::kActivateTimestamp);
    state.filesMovedToDefaultSetting = boolSetting(pref::kFilesMovedToDefault);

    const QString picturesRoot = folderSetting(pref::kImageUploadRootDirectory);
    state.picturesRootFolder.set(picturesRoot);
    createFolderIfMissing(picturesRoot, "Failed to create the pictures folder: %@",
                          "Failed to create the pictures folder error: %ld  description:%@");

    configurePictureFolderFromPreferences(true);

    const QString moviesFolder = folderSetting(pref::kUploadDirectory);
    state.moviesFolder.set(moviesFolder);
    createFolderIfMissing(moviesFolder, "Failed to create the movies folder: %@",
                          "Failed to create the movies folder error: %ld  description:%@");
    const QString movieThumbnails = appending(moviesFolder, QStringLiteral("tn"));
    state.movieThumbnailFolder.set(movieThumbnails);
    createFolderIfMissing(
        movieThumbnails, "Failed to create the movies thumbnail folder: %@",
        "Failed to create the movies thumbnail folder error: %ld  description:%@");

    availableCalibrationSettings_ = store_.arrayForKey(key(pref::kCalibrationSettings));
    lastResolutionSettings_ = decodedDictionary(store_.dataForKey(key(pref::kResolutionSettings)));
    lastVexSettings_ = decodedDictionary(store_.dataForKey(key(pref::kVexSettings)));
}

// Unlike the other settings, a colour that does not decode is written back at once with its
// fallback, without going through fallenBack_, so the next restore finds data it can decode.
void UserPreferences::restoreColors() {
    ProcessState& state = processState();
    for (const ColorSetting& color : kColorSettings) {
        if (const auto decoded = unarchiveColor(store_.dataForKey(key(color.key)))) {
            (state.*color.value).set(*decoded);
            continue;
        }
        (state.*color.value).set(color.fallback);
        store_.setData(key(color.key), archiveColor(color.fallback));
    }
}

// Settles the album folder, its name and its thumbnail folder below the root held in the state. At
// start-up the album comes from the store; otherwise the root has just changed and the album
// becomes its "Default" folder. The root must therefore be in the state before the call.
void UserPreferences::configurePictureFolderFromPreferences(bool atStartUp) {
    ProcessState& state = processState();
    const QString picturesRoot = state.picturesRootFolder.get();
    const QString defaultAlbum = appending(picturesRoot, QStringLiteral("Default"));
    createFolderIfMissing(
        defaultAlbum, "Failed to create the pictures Default folder: %@",
        "Failed to create the pictures Default folder error: %ld  description:%@");

    QString albumFolder;
    if (atStartUp) {
        if (!state.filesMovedToDefaultSetting && mover_)
            mover_(true);
        albumFolder = folderSetting(pref::kImageUploadDirectory);
        // The root itself is not used as an album. Both keys are registered with the same folder,
        // so with nothing stored this branch is taken: a root of /home/u/Pictures leads to its
        // "Default" folder. An album folder that differs from the root is kept.
        if (albumFolder == picturesRoot) {
            albumFolder = defaultAlbum;
            storeSetting(pref::kImageUploadDirectory, albumFolder);
        }
    } else {
        // The user chose a new root: both folder keys are written again.
        fallenBack_.remove(key(pref::kImageUploadRootDirectory));
        fallenBack_.remove(key(pref::kImageUploadDirectory));
        if (mover_)
            mover_(false);
        albumFolder = defaultAlbum;
    }
    state.currentAlbumFolder.set(albumFolder);

    QString albumName = stringSetting(pref::kPicturesAlbumName);
    // The registered name is empty, so an unset name also ends up as "Default".
    if (albumName.isEmpty() || albumName == QStringLiteral("All")) {
        albumName = QStringLiteral("Default");
        storeSetting(pref::kPicturesAlbumName, albumName);
    }
    state.currentAlbumName.set(albumName);

    // Derived only now because the thumbnails lie inside the album folder, which the branches
    // above may have replaced.
    const QString albumThumbnails = appending(albumFolder, QStringLiteral("tn"));
    state.albumThumbnailFolder.set(albumThumbnails);
    createFolderIfMissing(
        albumThumbnails, "Failed to create the pictures thumbnail folder: %@",
        "Failed to create the pictures thumbnail folder error: %ld  description:%@");

    // At start-up a folder key that fell back is skipped here, so the state uses the default while
    // the store keeps its old value. After a change of root the marks were removed above, and both
    // writes go through.
    storeSetting(pref::kImageUploadRootDirectory, picturesRoot);
    storeSetting(pref::kImageUploadDirectory, albumFolder);
}

// Writes only the font name and the first-launch flag; the other settings in the state are not
// stored by this call. Clearing the flag in both places makes the next restore read it as false.
void UserPreferences::saveUserPreferences() {
    ProcessState& state = processState();
    store_.setString(key(pref::kFontName), state.fontNameSetting.get());
    state.firstTimeLaunch = false;
    store_.setBool(key(pref::kFirstTime), false);
}

void UserPreferences::releaseUserPreferences() {
    // Values, not references, in this build: nothing is left to release. The preferences window
    // is closed with the main window.
}

} // namespace kelvarion
