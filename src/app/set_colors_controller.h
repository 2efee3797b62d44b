#pragma once

#include "app/measurement_colors.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QColorDialog;
class QPushButton;

namespace kelvarion {

class ColorWell;
class SettingsStore;

// The colours sheet: one colour well per colour of MeasurementColors, a save and a cancel button.
// Saving stores the colours; either way the closing window posts "Release This Window
// Notification" with "setcolors-updated" (saved) or "setcolors-noupdate", and the application
// controller releases the sheet. Thread: main.
class SetColorsController : public QDialog {
    Q_OBJECT
public:
    explicit SetColorsController(SettingsStore& store, QWidget* parent = nullptr);
    ~SetColorsController() override;

    // Every well shows its process-wide colour.
    void setColorWells();
    void saveColors();
    void cancelSetColors();
    // The sheet was ended by the save button.
    bool updateColors() const { return updateColors_; }

    ColorWell* colorWell(MeasurementColors::Well well) const { return wells_[well]; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // The colour panel of the well being edited: the well follows the colour picked, and gets
    // its colour back when the panel is cancelled. One panel at a time.
    void openColorPanel(MeasurementColors::Well well);
    QColorDialog* colorPanel() const;

protected:
    void done(int result) override;

private:
    void windowWillClose();
    void closeColorPanel();

    SettingsStore& store_;
    std::array<ColorWell*, MeasurementColors::kWellCount> wells_{};
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPointer<QColorDialog> colorPanel_;
    bool updateColors_ = false;
    bool closed_ = false;
};

} // namespace kelvarion
