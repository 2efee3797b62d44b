/*
 * Keeps settings in two maps, stored values over registered defaults, and writes the stored map to
 * its file after each change. The constructor loads the file once; from then on reads and changes
 * go through one mutex, and the typed getters convert what object() returns. What load() finds
 * decides whether writeLocked() may touch the file at all. The mutex is not recursive, so code
 * that holds it must not call the public accessors.
 */
#include "platform/settings_store.h"

#include "platform/atomic_file.h"
#include "platform/kept_aside.h"
#include "platform/plist_codec.h"
#include "platform/system_log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace kelvarion {

namespace {
// Not owned: whoever installs a store keeps it alive until another one, or nullptr, is installed.
std::atomic<SettingsStore*> g_installed{nullptr};
}

SettingsStore::SettingsStore(QString filePath)
    : filePath_(std::move(filePath)) {
    load();
}

SettingsStore& SettingsStore::standard() {
    if (SettingsStore* installed = g_installed.load())
        return *installed;
    // Built on the first call that finds no installed store, so a test that installs its own
    // beforehand keeps the default file from being read.
    static SettingsStore store(defaultFilePath());
    return store;
}

void SettingsStore::setStandard(SettingsStore* store) {
    g_installed.store(store);
}

QString SettingsStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelvarion/settings.plist");
}

// Runs from the constructor, before another thread can know the object, and therefore takes no
// lock.
void SettingsStore::load() {
    if (filePath_.isEmpty())
        return;
    removeStaleTemporaries(filePath_);
    QString reason;
    // Checked before exists(), which follows links and would report a dangling one as a missing
    // file, the plain case of a first run.
    if (isDanglingSymlink(filePath_)) {
        reason = QStringLiteral("a symbolic link to nothing");
    } else {
        if (!QFileInfo::exists(filePath_))
            return;
        const auto root = plist::readFile(filePath_, &reason);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            stored_ = root->toMap();
            return;
        }
        if (root)
            reason = QStringLiteral("not a dictionary");
    }
    // Kept for inspection, never overwritten with defaults; earlier copies stay too.
    const QString aside = keepAside(filePath_);
    if (aside.isEmpty()) {
        // The unreadable file is still in place, so writeLocked() must refuse from now on; changes
        // then live in memory only. When the file was moved aside, writing stays allowed and the
        // next change creates a new one.
        writable_ = false;
        systemLogFormat("Settings file %@ could not be read (%@) nor kept aside: settings are not "
                        "saved in this run",
                        filePath_, reason);
        return;
    }
    systemLogFormat("Settings file %@ could not be read (%@) and was kept aside as %@", filePath_,
                    reason, aside);
}

void SettingsStore::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard lock(mutex_);
    // Registering a key again replaces its earlier default; stored values are not touched.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariant SettingsStore::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = stored_.find(key);
    if (it != stored_.end())
        return *it;
    return registered_.value(key);
}

std::optional<QVariant> SettingsStore::storedValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = stored_.find(key);
    if (it == stored_.end())
        return std::nullopt;
    return *it;
}

QVariant SettingsStore::registeredValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    return registered_.value(key);
}

bool SettingsStore::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return stored_.contains(key);
}

bool SettingsStore::boolForKey(const QString& key) const {
    return boolFromValue(object(key));
}

// Strings need their own rule because QVariant::toBool() takes any text except an empty one, "0"
// and "false" as true, so "no" would count as true. Here " Yes " and "2" are true, while "no" and
// "on" are not numbers, become 0 and give false.
bool SettingsStore::boolFromValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        return text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 ||
               text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
               text.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 SettingsStore::integerForKey(const QString& key) const {
    // Converts where it can, so a stored string "12" reads as 12; an absent or unconvertible value
    // gives 0. The string, data, array and dictionary getters demand the exact type instead.
    return object(key).toLongLong();
}
double SettingsStore::doubleForKey(const QString& key) const {
    return object(key).toDouble();
}

QString SettingsStore::stringForKey(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QByteArray SettingsStore::dataForKey(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList SettingsStore::arrayForKey(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap SettingsStore::dictionaryForKey(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void SettingsStore::setObject(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    // An invalid QVariant cannot be stored, so setting one removes the key and lets the registered
    // default show again.
    if (!value.isValid())
        stored_.remove(key);
    else
        stored_.insert(key, value);
    // The result is dropped: after a failed write the new value still holds in memory, and
    // synchronize() can try again and report.
    writeLocked();
}

void SettingsStore::removeObject(const QString& key) {
    std::lock_guard lock(mutex_);
    stored_.remove(key);
    writeLocked();
}

bool SettingsStore::synchronize() {
    std::lock_guard lock(mutex_);
    return writeLocked();
}

// The caller must hold mutex_, which also keeps file writes in the order of the changes. A
// memory-only store counts as written; the whole stored map goes out each time, without the
// registered defaults.
bool SettingsStore::writeLocked() {
    if (filePath_.isEmpty())
        return true;
    if (!writable_)
        return false;
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QString error;
    if (plist::writeFileAtomically(filePath_, stored_, &error))
        return true;
    systemLogFormat("Failed to write the settings file %@: %@", filePath_, error);
    return false;
}

} // namespace kelvarion
