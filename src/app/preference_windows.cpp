/*
 * Owns the preferences window and the colours sheet and controls how long each lives. Both are
 * held through QPointer, which turns null if Qt deletes the widget along with its parent, so each
 * use tests or tolerates null. The sheet is not deleted by its own closing: its notification tag
 * comes to releaseThisWindow, which schedules the deletion and passes on saved colours.
 */
#include "app/preference_windows.h"

#include "app/folder_chooser.h"
#include "app/preference_controller.h"
#include "app/set_colors_controller.h"
#include "platform/notification_names.h"

namespace kelvarion {

PreferenceWindows::PreferenceWindows(Services services)
    : services_(services) {
    Q_ASSERT(services_.settings && services_.updateCheck);
    // The fallback chooser is owned here, while services_ just points to it; a chooser passed in
    // stays the caller's.
    if (!services_.folderChooser) {
        defaultChooser_ = std::make_unique<FileDialogFolderChooser>();
        services_.folderChooser = defaultChooser_.get();
    }
}

PreferenceWindows::~PreferenceWindows() {
    releasePreferenceController();
    delete setColorsController_.data();
}

PreferenceController* PreferenceWindows::preferenceController() const {
    return preferenceController_.data();
}

SetColorsController* PreferenceWindows::setColorsController() const {
    return setColorsController_.data();
}

void PreferenceWindows::showKelvarionPrefs() {
    if (!preferenceController_)
        // A window of its own, gone with the main window at the latest.
        preferenceController_ = new PreferenceController(
            *services_.settings, *services_.updateCheck, *services_.folderChooser, mainWindow_);
    preferenceController_->showWindow();
}

void PreferenceWindows::openSetColors() {
    if (setColorsController_) {
        setColorsController_->raise();
        return;
    }
    if (!mainWindow_)
        return;
    auto* sheet = new SetColorsController(*services_.settings, mainWindow_);
    sheet->setWindowModality(Qt::WindowModal);
    // Recorded before open, so that the closing tag finds the sheet to release.
    setColorsController_ = sheet;
    sheet->open();
}

bool PreferenceWindows::releaseThisWindow(const QString& tag) {
    const bool updated = tag == QLatin1String(names::kTagSetColorsUpdated);
    // Other tags are left to other handlers, and the sheet stays untouched.
    if (!updated && tag != QLatin1String(names::kTagSetColorsNoUpdate))
        return false;
    // Posted from the sheet's own closing: it goes once that has returned.
    if (SetColorsController* sheet = setColorsController_.data()) {
        sheet->hide();
        sheet->deleteLater();
    }
    // deleteLater leaves the object alive for now, so the pointer is cleared by hand to let
    // openSetColors make a new sheet.
    setColorsController_.clear();
    if (updated)
        setColors();
    return true;
}

void PreferenceWindows::releasePreferenceController() {
    delete preferenceController_.data();
    preferenceController_.clear();
}

} // namespace kelvarion
