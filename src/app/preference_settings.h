#pragma once

#include <QString>

namespace kelvarion {

class SettingsStore;

// What the preferences window changes, apart from the window: the three switches and the two
// media folders. Each change takes effect in the process-wide value and is stored at once; a
// folder change is announced with "Changed Picture Movie Location Notification". Thread: main.
class PreferenceSettings {
public:
    // Why a chosen folder is refused. Moving the library into such a folder would lose files: one
    // that cannot be written takes no library file, thumbnail or picture, and a folder inside the
    // other (or the same) would mix the albums with the movies.
    enum class Refusal { None, NotWritable, InsideOther };

    explicit PreferenceSettings(SettingsStore& store);

    void getPlaySnapshotSound(bool on);
    void getNativeResolutionWarning(bool on);
    void getAutoCheckForUpdates(bool on);

    // The movies folder or the pictures root becomes path unless it is refused; then nothing
    // changes.
    Refusal setMoviesFolder(const QString& path);
    Refusal setPicturesFolder(const QString& path);

    // Why path cannot hold the library beside otherFolder (the other of the two media folders).
    static Refusal refusalFor(const QString& path, const QString& otherFolder);

private:
    SettingsStore& store_;
};

} // namespace kelvarion
