/*
 * Asks in a window-modal sheet what to do with a picture's unsaved changes. askToClose returns
 * once the sheet is shown; OK, Cancel and dismissal all lead later to one answer lambda, which
 * removes the sheet and passes the button's tag and the chosen row to closeSaveAsImageWindow. An
 * open sheet is found again by its object name among the window's direct children, so no pointer
 * to it is kept here.
 */
#include "measurement/unsaved_changes_sheet.h"

#include "measurement/measurement_controller.h"
#include "measurement/measurement_window.h"
#include "platform/strings_table.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace kelvarion {

namespace {

const char* const kSheetName = "saveAsImageWindow";

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

} // namespace

QDialog* UnsavedChangesSheet::sheetOf(const MeasurementController& window) {
    MeasurementWindow* w = window.measurementWindow();
    if (!w)
        return nullptr;
    // An answered sheet is hidden until it is deleted.
    for (QDialog* sheet :
         w->findChildren<QDialog*>(QLatin1String(kSheetName), Qt::FindDirectChildrenOnly))
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

// Accepts null, so the result of sheetOf can be passed on unchecked. The sheet must hold a single
// button group for this search to be unambiguous.
QButtonGroup* UnsavedChangesSheet::optionsOf(const QDialog* sheet) {
    return sheet ? sheet->findChild<QButtonGroup*>() : nullptr;
}

void UnsavedChangesSheet::askToClose(MeasurementController& window) {
    // A repeated request to close brings the waiting sheet forward and keeps the option already
    // chosen in it.
    if (QDialog* open = sheetOf(window)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* sheet = new QDialog(window.measurementWindow());
    sheet->setObjectName(QLatin1String(kSheetName));
    sheet->setWindowTitle(text("Unsaved Changes"));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(
        localizedFormat(QStringLiteral("Unsaved Changes Text"), window.imageFilename()), sheet);
    message->setWordWrap(true);
    layout->addWidget(message);

    // The option matrix: one row per answer, the row its id.
    auto* options = new QButtonGroup(sheet);
    const char* const rows[] = {"Close Without Saving", "Save Changes Into Picture",
                                "Save As New Picture"};
    for (int row = 0; row < 3; ++row) {
        auto* option = new QRadioButton(text(rows[row]), sheet);
        options->addButton(option, row);
        layout->addWidget(option);
    }
    options->button(2)->setEnabled(window.canSaveUnderNewName());
    // The group is exclusive and starts with row 1 checked, so checkedId later gives 0, 1 or 2 and
    // not -1.
    options->button(1)->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The controller can be deleted before the answer arrives; the pointer is null then and the
    // answer is dropped.
    QPointer<MeasurementController> answered(&window);
    // One answer per sheet: the sheet goes first, then the window acts on the answer.
    auto given = std::make_shared<bool>(false);
    auto answer = [sheet, options, answered, given](int tag) {
        if (*given)
            return;
        *given = true;
        const int row = options->checkedId();
        sheet->hide();
        // The answer can run inside a click signal from one of the sheet's own buttons, so
        // deletion waits for the event loop. The row is read beforehand, while the options surely
        // exist.
        sheet->deleteLater();
        if (answered)
            answered->closeSaveAsImageWindow(tag, row);
    };
    for (int tag : {kCancelTag, kConfirmTag}) {
        auto* button = new QPushButton(text(tag == kConfirmTag ? "OK" : "Cancel"), sheet);
        button->setProperty("tag", tag);
        // Enter confirms: OK is the default button, and Cancel gives up the automatic default that
        // buttons in a dialog have.
        button->setAutoDefault(tag == kConfirmTag);
        button->setDefault(tag == kConfirmTag);
        QObject::connect(button, &QPushButton::clicked, sheet, [answer, tag] { answer(tag); });
        buttons->addWidget(button);
    }
    // Esc and the sheet's close button cancel.
    QObject::connect(sheet, &QDialog::rejected, sheet, [answer] { answer(kCancelTag); });
    layout->addLayout(buttons);
    sheet->open();
}

} // namespace kelvarion
