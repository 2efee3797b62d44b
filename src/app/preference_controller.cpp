/*
 * Builds the preferences window and links its controls to PreferenceSettings and the update check.
 * Values flow from the process state into the controls on construction and each time the window is
 * shown, and from the controls to the settings when the user acts. Both folder buttons share one
 * path that differs just in the setter and the text field. Folder choice and update check answer
 * through callbacks that may outlive the window, so these hold guarded pointers.
 */
#include "app/preference_controller.h"

#include "app/folder_chooser.h"
#include "app/update_check.h"
#include "platform/process_state.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvarion {

namespace {

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Read-only, so a path gets in through the chooser and its checks, not by typing.
QLineEdit* folderField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setMinimumWidth(320);
    return field;
}

} // namespace

// The order matters: widgets are made first, then connected, then filled, and the window is sized
// before it is centred. Passing a parent together with Qt::Window keeps it a separate window that
// the parent still owns.
PreferenceController::PreferenceController(SettingsStore& store, UpdateCheck& updateCheck,
                                           FolderChooser& chooser, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , settings_(store)
    , updateCheck_(updateCheck)
    , chooser_(chooser) {
    auto* layout = new QVBoxLayout(this);
    snapshotSoundCheckbox_ = new QCheckBox(text("Play Snapshot Sound"), this);
    nativeResolutionWarningCheckbox_ = new QCheckBox(text("Native Resolution Warning"), this);
    autoUpdateCheckbox_ = new QCheckBox(text("Check For Updates At Start"), this);
    for (QCheckBox* box :
         {snapshotSoundCheckbox_, nativeResolutionWarningCheckbox_, autoUpdateCheckbox_})
        layout->addWidget(box);

    auto* folders = new QFormLayout;
    moviesFolderTextBox_ = folderField(this);
    picturesFolderTextBox_ = folderField(this);
    moviesFolderButton_ = new QPushButton(text("Choose…"), this);
    picturesFolderButton_ = new QPushButton(text("Choose…"), this);
    // Builds one row, with stretch 1 on the field so that extra width goes to the path and not to
    // the button.
    const auto folderRow = [&](const char* label, QLineEdit* field, QPushButton* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(button);
        folders->addRow(text(label), row);
    };
    folderRow("Movies Folder", moviesFolderTextBox_, moviesFolderButton_);
    folderRow("Pictures Folder", picturesFolderTextBox_, picturesFolderButton_);
    layout->addLayout(folders);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    updateButton_ = new QPushButton(text("Check For Updates Now"), this);
    buttons->addWidget(updateButton_);
    layout->addLayout(buttons);

    // clicked is emitted for user actions and not for setChecked, so filling the boxes from the
    // process state does not write the settings back. With toggled, each refresh that changes a
    // box would store a value.
    connect(snapshotSoundCheckbox_, &QCheckBox::clicked, this,
            &PreferenceController::getPlaySnapshotSound);
    connect(nativeResolutionWarningCheckbox_, &QCheckBox::clicked, this,
            &PreferenceController::getNativeResolutionWarning);
    connect(autoUpdateCheckbox_, &QCheckBox::clicked, this,
            &PreferenceController::getAutoCheckForUpdates);
    connect(moviesFolderButton_, &QPushButton::clicked, this,
            &PreferenceController::setMoviesFolder);
    connect(picturesFolderButton_, &QPushButton::clicked, this,
            &PreferenceController::setPicturesFolder);
    connect(updateButton_, &QPushButton::clicked, this,
            &PreferenceController::manualCheckForUpdates);

    setupPreferenceVariables();
    // The size must be settled here, since the centring below computes the top left corner from
    // it.
    adjustSize();
    // Centred on its screen, as the window opens the first time.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Copies the process state into the controls and overwrites what they show. It relies on all five
// controls existing, so the constructor calls it after building them.
void PreferenceController::setupPreferenceVariables() {
    setWindowTitle(text("Kelvarion Preferences"));
    const ProcessState& state = processState();
    snapshotSoundCheckbox_->setChecked(state.playSnapshotSound);
    nativeResolutionWarningCheckbox_->setChecked(state.nativeResolutionWarningEnabled);
    autoUpdateCheckbox_->setChecked(state.checkForAutoUpdatesEnabled);
    moviesFolderTextBox_->setText(state.moviesFolder.get());
    picturesFolderTextBox_->setText(state.picturesRootFolder.get());
}

// The values are read again because the process state may have changed since the window was last
// shown. show does nothing for a window that is already visible, so raise and activateWindow are
// what bring it to the front then.
void PreferenceController::showWindow() {
    setupPreferenceVariables();
    show();
    raise();
    activateWindow();
}

void PreferenceController::getPlaySnapshotSound(bool on) {
    settings_.getPlaySnapshotSound(on);
}

void PreferenceController::getNativeResolutionWarning(bool on) {
    settings_.getNativeResolutionWarning(on);
}

void PreferenceController::getAutoCheckForUpdates(bool on) {
    settings_.getAutoCheckForUpdates(on);
}

// The current folder is passed as the chooser's starting point, and the setter as a member
// pointer, so the shared method need not know which folder it handles.
void PreferenceController::setMoviesFolder() {
    chooseMediaFolder(processState().moviesFolder.get(), &PreferenceSettings::setMoviesFolder,
                      moviesFolderTextBox_);
}

void PreferenceController::setPicturesFolder() {
    chooseMediaFolder(processState().picturesRootFolder.get(),
                      &PreferenceSettings::setPicturesFolder, picturesFolderTextBox_);
}

void PreferenceController::chooseMediaFolder(const QString& current, FolderSetter apply,
                                             QLineEdit* field) {
    // The answer may come after the window is gone. The guarded pointer turns null then and the
    // callback returns at once. The field needs no guard of its own, because it is a child of this
    // window and lives as long as it does.
    QPointer<PreferenceController> self(this);
    chooser_.chooseFolder(this, current, [self, apply, field](const QString& path) {
        // A cancelled panel changes nothing.
        if (!self || path.isEmpty())
            return;
        // The setter checks the path and applies it in one call, so by the time a refusal is
        // returned nothing has been changed and there is nothing to undo.
        const PreferenceSettings::Refusal refusal = (self->settings_.*apply)(path);
        if (refusal == PreferenceSettings::Refusal::None) {
            // The field is updated just on success, so after a refusal it still shows the folder
            // in use.
            field->setText(path);
            return;
        }
        // None was handled above, which leaves NotWritable and InsideOther. Another Refusal value
        // would get the second text, so extend this choice along with the enum.
        const char* reason = refusal == PreferenceSettings::Refusal::NotWritable
                                 ? "Folder Not Writable %@"
                                 : "Folders Inside Each Other %@";
        showWarningSheet(self, text("Folder Not Changed"),
                         localizedFormat(QString::fromLatin1(reason), path), {text("OK")});
    });
}

void PreferenceController::manualCheckForUpdates() {
    // Disabled until the check reports back, so a second click cannot start another check
    // meanwhile. The callback is the one place that enables it again.
    updateButton_->setEnabled(false);
    // The check may finish after the window and its button are deleted, so the button is tested
    // before use.
    QPointer<QPushButton> button(updateButton_);
    updateCheck_.manualCheckForUpdates(this, [button] {
        if (button)
            button->setEnabled(true);
    });
}

} // namespace kelvarion
