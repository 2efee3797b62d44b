#pragma once

#include "app/color_receivers.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace kelvarion {

class FolderChooser;
class PreferenceController;
class SetColorsController;
class SettingsStore;
class UpdateCheck;

// The application controller's preferences window and colours sheet. The preferences window is
// made on first use and kept until quit; the colours sheet is made when none is open, runs as a
// sheet on the main window and is released (deleteLater) when it reports closing; saved colours
// then reach the colour receivers. Thread: main.
class PreferenceWindows {
public:
    struct Services {
        SettingsStore* settings = nullptr;
        UpdateCheck* updateCheck = nullptr;
        // Null: the toolkit's folder chooser.
        FolderChooser* folderChooser = nullptr;
    };

    explicit PreferenceWindows(Services services);
    ~PreferenceWindows();
    PreferenceWindows(const PreferenceWindows&) = delete;
    PreferenceWindows& operator=(const PreferenceWindows&) = delete;

    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    void showKelvarionPrefs();
    void openSetColors();
    // "Release This Window Notification" of the colours sheet: true when tag was one of its two.
    bool releaseThisWindow(const QString& tag);
    // Pushes the process-wide colours to the measurement windows and the live overlay.
    void setColors() { colorReceivers_.setColors(); }
    // At quit: the preferences window goes.
    void releasePreferenceController();

    ColorReceivers& colorReceivers() { return colorReceivers_; }
    PreferenceController* preferenceController() const;
    SetColorsController* setColorsController() const;

private:
    Services services_;
    std::unique_ptr<FolderChooser> defaultChooser_;
    QPointer<QWidget> mainWindow_;
    QPointer<PreferenceController> preferenceController_;
    QPointer<SetColorsController> setColorsController_;
    ColorReceivers colorReceivers_;
};

} // namespace kelvarion
