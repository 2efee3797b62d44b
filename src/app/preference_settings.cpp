/*
 * Applies preference changes to the process state and announces folder changes. The switches write
 * the process value and the stored one together. A folder first passes refusalFor, which tries to
 * make a file in it and compares it with the other media folder; a refusal returns before anything
 * is touched. An accepted folder goes into the process state, gets its subfolder and is announced
 * last, because receivers read the new location from the process state.
 */
#include "app/preference_settings.h"

#include "app/media_folders.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kelvarion {

namespace pref = names::pref;
using mediafolders::appending;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The folder as the file system names it (links resolved), so two spellings of one folder match.
QString resolved(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist, so such a path is compared in its
    // cleaned absolute form instead.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Plain text comparison, so both paths must already be resolved.
bool isSameOrInside(const QString& folder, const QString& container) {
    if (folder == container)
        return true;
    // The slash keeps siblings apart: "/m/Movies2" starts with "/m/Movies" but not with
    // "/m/Movies/". The root "/" already ends in one and would otherwise become "//", which
    // matches nothing.
    const QString prefix =
        container.endsWith(QLatin1Char('/')) ? container : container + QLatin1Char('/');
    return folder.startsWith(prefix);
}

// Written means a file can be made there: the permission bits alone do not tell (a read-only
// mount, a file system that refuses new entries, root's override of the bits).
bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // Opening the probe really creates a file, with the X characters replaced to make a unique
    // name. QTemporaryFile removes it again when probe goes out of scope.
    QTemporaryFile probe(appending(folder, QStringLiteral(".kelvarion-XXXXXX")));
    return probe.open();
}

void postLocationChange(const char* object) {
    NotificationCenter::defaultCenter().post(key(names::kChangedPictureMovieLocation), key(object));
}

} // namespace

PreferenceSettings::PreferenceSettings(SettingsStore& store)
    : store_(store) {
}

void PreferenceSettings::getPlaySnapshotSound(bool on) {
    processState().playSnapshotSound = on;
    store_.setBool(key(pref::kSnapshotSound), on);
}

void PreferenceSettings::getNativeResolutionWarning(bool on) {
    processState().nativeResolutionWarningEnabled = on;
    store_.setBool(key(pref::kNativeResolutionWarning), on);
}

void PreferenceSettings::getAutoCheckForUpdates(bool on) {
    processState().checkForAutoUpdatesEnabled = on;
    store_.setBool(key(pref::kCheckForAutoUpdates), on);
}

PreferenceSettings::Refusal PreferenceSettings::refusalFor(const QString& path,
                                                           const QString& otherFolder) {
    if (path.isEmpty() || !canCreateFilesIn(path))
        return Refusal::NotWritable;
    // With no other folder set there is nothing to overlap. Otherwise both directions are tested:
    // for "/m" against "/m/Movies" the first test fails, but the second finds the other folder
    // inside the chosen one.
    if (!otherFolder.isEmpty()) {
        const QString chosen = resolved(path);
        const QString other = resolved(otherFolder);
        if (isSameOrInside(chosen, other) || isSameOrInside(other, chosen))
            return Refusal::InsideOther;
    }
    return Refusal::None;
}

PreferenceSettings::Refusal PreferenceSettings::setMoviesFolder(const QString& path) {
    ProcessState& state = processState();
    // The new movies folder is checked against the pictures root; setPicturesFolder does the
    // reverse.
    if (const Refusal refusal = refusalFor(path, state.picturesRootFolder.get());
        refusal != Refusal::None)
        return refusal;
    state.moviesFolder.set(path);
    store_.setString(key(pref::kUploadDirectory), path);
    const QString thumbnails = appending(path, QStringLiteral("tn"));
    state.movieThumbnailFolder.set(thumbnails);
    // The result is not used: a thumbnail folder that cannot be made is logged, and the change of
    // folder still stands.
    mediafolders::createFolderIfMissing(
        thumbnails, "Failed to create the movies thumbnail folder: %@",
        "Failed to create the movies thumbnail folder error: %ld  description:%@");
    postLocationChange(names::kChangeMovies);
    return Refusal::None;
}

PreferenceSettings::Refusal PreferenceSettings::setPicturesFolder(const QString& path) {
    ProcessState& state = processState();
    if (const Refusal refusal = refusalFor(path, state.moviesFolder.get());
        refusal != Refusal::None)
        return refusal;
    state.picturesRootFolder.set(path);
    mediafolders::createFolderIfMissing(
        appending(path, QStringLiteral("Default")),
        "Preference: Failed to create the pictures Default folder in the root: %@",
        "Preference: Failed to create the pictures Default folder error: %ld  description:%@");
    // Posted after the root is set and "Default" has been tried, since the handler of this change
    // works from the root in the process state.
    postLocationChange(names::kChangePictures);
    return Refusal::None;
}

} // namespace kelvarion
