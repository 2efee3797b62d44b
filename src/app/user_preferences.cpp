#include "app/user_preferences.h"

#include "app/media_folders.h"
#include "platform/archive_codec.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

namespace kelvarion {

namespace pref = names::pref;
using mediafolders::appending;
using mediafolders::createFolderIfMissing;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

struct ColorSetting {
    const char* key;
    PublishedValue<RgbaColor> ProcessState::*value;
    RgbaColor byDefault;
    RgbaColor fallback; // taken when the stored value does not decode
};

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
    for (const ColorSetting& color : kColorSettings)
        defaults.insert(key(color.key), archiveColor(color.byDefault));
    store_.registerDefaults(defaults);
}

void UserPreferences::restoreUserPreferences() {
    ProcessState& state = processState();
    state.playSnapshotSound = store_.boolForKey(key(pref::kSnapshotSound));
    state.nativeResolutionWarningEnabled = store_.boolForKey(key(pref::kNativeResolutionWarning));
    state.firstTimeLaunch = store_.boolForKey(key(pref::kFirstTime));
    state.checkForAutoUpdatesEnabled = store_.boolForKey(key(pref::kCheckForAutoUpdates));

    state.fontNameSetting.set(store_.stringForKey(key(pref::kFontName)));
    currentFont_ = QFont(state.fontNameSetting.get(), 14);

    restoreColors();

    state.movieQualitySetting = store_.integerForKey(key(pref::kMovieQuality));
    state.movieCompressionSetting = store_.integerForKey(key(pref::kMovieCompression));
    const qint64 snapKey = store_.integerForKey(key(pref::kSnapKeySetting));
    state.snapKeyModes = snapKey;
    snapKeyActionMode_ = snapKey & 0x0F;
    snapKeyTriggerMode_ = snapKey & 0xF0;
    state.streamingVideoFormatSetting = store_.integerForKey(key(pref::kStreamingVideoFormat));
    state.imageSaveAsFormat = store_.integerForKey(key(pref::kImageSaveAsFormat));
    state.lastLEDState = static_cast<std::int32_t>(store_.integerForKey(key(pref::kLastLEDState)));

    state.activateTimestampSetting = store_.boolForKey(key(pref::kActivateTimestamp));
    state.filesMovedToDefaultSetting = store_.boolForKey(key(pref::kFilesMovedToDefault));

    const QString picturesRoot = store_.stringForKey(key(pref::kImageUploadRootDirectory));
    state.picturesRootFolder.set(picturesRoot);
    createFolderIfMissing(picturesRoot, "Failed to create the pictures folder: %@",
                          "Failed to create the pictures folder error: %ld  description:%@");

    configurePictureFolderFromPreferences(true);

    const QString moviesFolder = store_.stringForKey(key(pref::kUploadDirectory));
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
        albumFolder = store_.stringForKey(key(pref::kImageUploadDirectory));
        if (albumFolder == picturesRoot) {
            albumFolder = defaultAlbum;
            store_.setString(key(pref::kImageUploadDirectory), albumFolder);
        }
    } else {
        if (mover_)
            mover_(false);
        albumFolder = defaultAlbum;
    }
    state.currentAlbumFolder.set(albumFolder);

    QString albumName = store_.stringForKey(key(pref::kPicturesAlbumName));
    if (albumName.isEmpty() || albumName == QStringLiteral("All")) {
        albumName = QStringLiteral("Default");
        store_.setString(key(pref::kPicturesAlbumName), albumName);
    }
    state.currentAlbumName.set(albumName);

    const QString albumThumbnails = appending(albumFolder, QStringLiteral("tn"));
    state.albumThumbnailFolder.set(albumThumbnails);
    createFolderIfMissing(
        albumThumbnails, "Failed to create the pictures thumbnail folder: %@",
        "Failed to create the pictures thumbnail folder error: %ld  description:%@");

    store_.setString(key(pref::kImageUploadRootDirectory), picturesRoot);
    store_.setString(key(pref::kImageUploadDirectory), albumFolder);
}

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
