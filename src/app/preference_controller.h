#pragma once

#include "app/preference_settings.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelvarion {

class FolderChooser;
class UpdateCheck;

// The preferences window: the shutter-sound, native-size-warning and update-check switches, the
// movies folder and the pictures root with a chooser each, and the manual update check. Every
// change is stored at once (PreferenceSettings); a refused folder is told in a sheet and changes
// nothing. A window of its own beside the main window, kept until quit. Thread: main.
class PreferenceController : public QWidget {
    Q_OBJECT
public:
    PreferenceController(SettingsStore& store, UpdateCheck& updateCheck, FolderChooser& chooser,
                         QWidget* parent = nullptr);

    // Shows the window with the current values, in front.
    void showWindow();

    // The window's actions, as its controls call them.
    void getPlaySnapshotSound(bool on);
    void getNativeResolutionWarning(bool on);
    void getAutoCheckForUpdates(bool on);
    void setMoviesFolder();
    void setPicturesFolder();
    void manualCheckForUpdates();

    QCheckBox* snapshotSoundCheckbox() const { return snapshotSoundCheckbox_; }
    QCheckBox* nativeResolutionWarningCheckbox() const { return nativeResolutionWarningCheckbox_; }
    QCheckBox* autoUpdateCheckbox() const { return autoUpdateCheckbox_; }
    QLineEdit* picturesFolderTextBox() const { return picturesFolderTextBox_; }
    QLineEdit* moviesFolderTextBox() const { return moviesFolderTextBox_; }
    QPushButton* moviesFolderButton() const { return moviesFolderButton_; }
    QPushButton* picturesFolderButton() const { return picturesFolderButton_; }
    QPushButton* updateButton() const { return updateButton_; }

private:
    using FolderSetter = PreferenceSettings::Refusal (PreferenceSettings::*)(const QString&);

    void setupPreferenceVariables();
    // Runs the chooser from current; a chosen folder goes through apply, shown in field when
    // taken, told in a sheet when refused.
    void chooseMediaFolder(const QString& current, FolderSetter apply, QLineEdit* field);

    PreferenceSettings settings_;
    UpdateCheck& updateCheck_;
    FolderChooser& chooser_;
    QCheckBox* snapshotSoundCheckbox_ = nullptr;
    QCheckBox* nativeResolutionWarningCheckbox_ = nullptr;
    QCheckBox* autoUpdateCheckbox_ = nullptr;
    QLineEdit* picturesFolderTextBox_ = nullptr;
    QLineEdit* moviesFolderTextBox_ = nullptr;
    QPushButton* moviesFolderButton_ = nullptr;
    QPushButton* picturesFolderButton_ = nullptr;
    QPushButton* updateButton_ = nullptr;
};

} // namespace kelvarion
