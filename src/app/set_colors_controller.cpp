/*
 * Runs the colours sheet, where each well holds one measurement colour and opens a colour dialog
 * to edit it. The wells are the working copy: they are filled from the current colours, follow the
 * dialog live and are written back just by saveColors. Each way of finishing goes through done,
 * which closes an open dialog and posts a single notification whose tag tells whether colours were
 * saved.
 */
#include "app/set_colors_controller.h"

#include "app/color_well.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarion {

namespace {
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}
} // namespace

SetColorsController::SetColorsController(SettingsStore& store, QWidget* parent)
    : QDialog(parent)
    , store_(store) {
    setWindowTitle(text("Colors"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < MeasurementColors::kWellCount; ++i) {
        // A fresh constant for each pass, captured by value, so each button opens the panel for
        // its own well and not for the last one.
        const auto well = static_cast<MeasurementColors::Well>(i);
        wells_[i] = new ColorWell(this);
        form->addRow(text(MeasurementColors::label(well)), wells_[i]);
        connect(wells_[i], &QPushButton::clicked, this, [this, well] { openColorPanel(well); });
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    cancelButton_ = buttons->addButton(text("Cancel"), QDialogButtonBox::RejectRole);
    saveButton_ = buttons->addButton(text("Save"), QDialogButtonBox::AcceptRole);
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &SetColorsController::saveColors);
    connect(cancelButton_, &QPushButton::clicked, this, &SetColorsController::cancelSetColors);
    layout->addWidget(buttons);
    setColorWells();
}

SetColorsController::~SetColorsController() = default;

void SetColorsController::setColorWells() {
    const MeasurementColors::Colors colors = MeasurementColors::current();
    for (int i = 0; i < MeasurementColors::kWellCount; ++i)
        wells_[i]->setColor(colors[i]);
}

void SetColorsController::saveColors() {
    MeasurementColors::Colors colors;
    // The wells already follow the open colour dialog, so a colour still being picked is saved
    // too.
    for (int i = 0; i < MeasurementColors::kWellCount; ++i)
        colors[i] = wells_[i]->color();
    MeasurementColors::save(store_, colors);
    // Must be set before accept, which runs done and there picks the tag from this flag.
    updateColors_ = true;
    accept();
}

void SetColorsController::cancelSetColors() {
    updateColors_ = false;
    reject();
}

QColorDialog* SetColorsController::colorPanel() const {
    return colorPanel_.data();
}

void SetColorsController::closeColorPanel() {
    if (!colorPanel_)
        return;
    // Closed for the user, not cancelled by the user: the well keeps the colour picked.
    disconnect(colorPanel_, &QColorDialog::rejected, nullptr, nullptr);
    colorPanel_->close();
}

void SetColorsController::openColorPanel(MeasurementColors::Well well) {
    // One panel at a time: the previous one is closed first, and its well keeps its colour.
    closeColorPanel();
    ColorWell* target = wells_[well];
    // Taken before the live updates start. If a well goes from red to blue in the panel and the
    // user cancels, this brings red back.
    const QColor before = target->color();
    auto* panel = new QColorDialog(before, this);
    panel->setOption(QColorDialog::ShowAlphaChannel);
    panel->setWindowTitle(text(MeasurementColors::label(well)));
    // The panel deletes itself when closed; without this, each opening would leave another child
    // dialog behind until the sheet goes.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QColorDialog::currentColorChanged, target, &ColorWell::setColor);
    connect(panel, &QColorDialog::rejected, target, [target, before] { target->setColor(before); });
    colorPanel_ = panel;
    panel->show();
}

void SetColorsController::done(int result) {
    // The notification goes out before the dialog has finished closing, so a receiver must not
    // delete the sheet on the spot.
    windowWillClose();
    QDialog::done(result);
}

void SetColorsController::windowWillClose() {
    // Keeps the notification to one post, even if done runs again.
    if (closed_)
        return;
    closed_ = true;
    // The panel goes before the post, since the receiver hides this sheet and schedules its
    // deletion.
    closeColorPanel();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(names::kReleaseThisWindow),
        QString::fromLatin1(updateColors_ ? names::kTagSetColorsUpdated
                                          : names::kTagSetColorsNoUpdate));
}

} // namespace kelvarion
