#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace kelvarion {

// The user-defaults store: registered defaults (in memory for this run, never written) under the
// values stored in one property-list file that both deliverables share. A value is stored the
// moment it is set. A file that cannot be read (or a symbolic link to nothing in its place) is
// kept aside beside earlier ones and the store starts empty; when it cannot even be moved, the
// store keeps its values in memory and never writes over it. Thread: any.
class SettingsStore {
public:
    // filePath empty: memory only (tests).
    explicit SettingsStore(QString filePath = {});

    // The store of the running application; tests may install their own.
    static SettingsStore& standard();
    static void setStandard(SettingsStore* store); // nullptr restores the default
    // $XDG_CONFIG_HOME/kelvarion/settings.plist
    static QString defaultFilePath();

    void registerDefaults(const QVariantMap& defaults);

    // Stored value, else registered default, else an invalid QVariant.
    QVariant object(const QString& key) const;
    bool contains(const QString& key) const; // stored (not just registered)
    // The stored value alone, and the registered default alone.
    std::optional<QVariant> storedValue(const QString& key) const;
    QVariant registeredValue(const QString& key) const;
    bool boolForKey(const QString& key) const;
    // A value read as a BOOL: numbers, and "YES"/"1" strings as the platform store reads them.
    static bool boolFromValue(const QVariant& value);
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;  // "" when absent or not a string
    QByteArray dataForKey(const QString& key) const; // empty when absent or not data
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setData(const QString& key, const QByteArray& value) { setObject(key, value); }
    void removeObject(const QString& key);

    // Writes the stored values; false when the file could not be written (logged).
    bool synchronize();
    QString filePath() const { return filePath_; }

private:
    void load();
    bool writeLocked();

    QString filePath_;
    bool writable_ = true;
    mutable std::mutex mutex_;
    QVariantMap registered_;
    QVariantMap stored_;
};

} // namespace kelvarion
