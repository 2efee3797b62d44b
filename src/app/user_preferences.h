#pragma once

#include <QFont>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kelvarion {

class SettingsStore;

// The application's preferences: registers the defaults of every setting, restores them into
// the process-wide values (processState()), creates the media folders and picks the current
// album; at quit stores the font name and clears the first-launch flag. Also keeps the
// controller's values that come from the settings: the text font, the calibrations and the
// saved video formats and lighting settings per product ID. A stored value of the wrong type, or
// an empty or relative path under a folder key, is read as its registered default (logged) and
// left as it is. Thread: main.
class UserPreferences {
public:
    // The one-time move of loose pictures of the pictures root into its "Default" album; with
    // message it shows its progress sheet. Does nothing until the album code provides it.
    using PictureMover = std::function<void(bool withMessage)>;

    explicit UserPreferences(SettingsStore& store);

    void setDefaultPreferences();
    void restoreUserPreferences();
    // atStartUp NO: the pictures root was changed while running.
    void configurePictureFolderFromPreferences(bool atStartUp);
    void saveUserPreferences();
    void releaseUserPreferences();

    void setMovePicturesToDefaultFolder(PictureMover mover) { mover_ = std::move(mover); }

    const QFont& currentFont() const { return currentFont_; }
    void setCurrentFont(const QFont& font) { currentFont_ = font; }
    qint64 snapKeyActionMode() const { return snapKeyActionMode_; }
    qint64 snapKeyTriggerMode() const { return snapKeyTriggerMode_; }
    QVariantList& availableCalibrationSettings() { return availableCalibrationSettings_; }
    // Video format and lighting settings dictionaries, keyed by productIdKey().
    QVariantMap& lastResolutionSettings() { return lastResolutionSettings_; }
    QVariantMap& lastVexSettings() { return lastVexSettings_; }

    // The key of a product ID in the per-camera dictionaries: its decimal number.
    static QString productIdKey(int productId) { return QString::number(productId); }

private:
    void restoreColors();
    // The stored value when usable, else (logged, remembered as fallen back) the registered
    // default; absent: the registered default.
    QVariant usableValue(const char* name, bool (*usable)(const QVariant&));
    bool boolSetting(const char* name);
    qint64 integerSetting(const char* name);
    QString stringSetting(const char* name);
    // An absolute path; an empty or relative one is unusable.
    QString folderSetting(const char* name);
    // Stores the value unless the key fell back to its default in this restore: an unusable value
    // is read as unset, never overwritten by the restore.
    void storeSetting(const char* name, const QString& value);

    SettingsStore& store_;
    PictureMover mover_;
    QFont currentFont_;
    qint64 snapKeyActionMode_ = 1;
    qint64 snapKeyTriggerMode_ = 16;
    QVariantList availableCalibrationSettings_;
    QVariantMap lastResolutionSettings_;
    QVariantMap lastVexSettings_;
    QSet<QString> fallenBack_;
};

} // namespace kelvarion
