/*
 * Builds the control sheet as four rows in one column and keeps a pointer to each control in c_,
 * which controls() hands to the code that runs the sheet. Apart from the close button nothing is
 * connected here, so the other controls stay inert until a holder of those pointers connects them.
 * The close button, Esc and the window's own close all end in closeRequested(). None of these
 * paths hides the dialog, so it stays up until a receiver of the signal hides it.
 */
#include "measurement/live_measurement_window.h"

#include "measurement/measurement_window.h"
#include "measurement/value_stepper.h"
#include "platform/strings_table.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvarion {

namespace {

// The literal is the lookup key in the strings table, so rewording one here also means changing
// its entry there.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Returns the pointer with its own type, so a control can be created, named and stored in c_ in
// one expression.
template <class Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The controls have the dialog as their parent, which deletes them; the pointers in c_ are
// borrowed and end with it.
LiveMeasurementWindow::LiveMeasurementWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("liveMeasurementControls"));
    setWindowTitle(text("Live Measurement"));
    setModal(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* tools = new QHBoxLayout;
    c_.toolsPopupMenu = named(new QComboBox(this), "toolsPopupMenu");
    // Filled by the measurement window's own helper, so tags and kinds match that window's popup.
    MeasurementWindow::addToolItems(c_.toolsPopupMenu);
    tools->addWidget(c_.toolsPopupMenu);
    c_.lineWidthPopupMenu = named(new QComboBox(this), "lineWidthPopupMenu");
    MeasurementWindow::addLineWidthItems(c_.lineWidthPopupMenu);
    c_.lineWidthPopupMenu->setToolTip(text("Line Width"));
    tools->addWidget(c_.lineWidthPopupMenu);
    // The button comes with its four menu actions; they are copied to c_ so that each can be
    // connected or disabled on its own.
    const MeasurementWindow::ClearItems clear = MeasurementWindow::makeClearButton(this);
    c_.clearMeasurementPopupMenu = clear.button;
    c_.clearPreviousDrawingItem = clear.previousDrawing;
    c_.clearAllDrawingsItem = clear.allDrawings;
    c_.clearPreviousMeasurementItem = clear.previousMeasurement;
    c_.clearAllMeasurementsItem = clear.allMeasurements;
    tools->addWidget(c_.clearMeasurementPopupMenu);
    c_.measurementUnitsPopupMenu = named(new QComboBox(this), "measurementUnitsPopupMenu");
    MeasurementWindow::addUnitItems(c_.measurementUnitsPopupMenu);
    tools->addWidget(c_.measurementUnitsPopupMenu);
    tools->addStretch(1);
    c_.measurementHelpButton = named(new QPushButton(text("?"), this), "measurementHelpButton");
    c_.measurementHelpButton->setToolTip(text("Measurement Help"));
    tools->addWidget(c_.measurementHelpButton);
    column->addLayout(tools);

    auto* scales = new QHBoxLayout;
    c_.magnificationTitleField = MeasurementWindow::plainLabel(text("Magnification:"), this);
    scales->addWidget(c_.magnificationTitleField);
    c_.magnificationTextEntry = named(new QLineEdit(this), "magnificationTextEntry");
    c_.magnificationTextEntry->setFixedWidth(80);
    scales->addWidget(c_.magnificationTextEntry);
    c_.adjustedMagnificationTitleField = MeasurementWindow::plainLabel(text("Adjusted:"), this);
    scales->addWidget(c_.adjustedMagnificationTitleField);
    c_.adjustedMagnificationLevelText =
        named(MeasurementWindow::plainLabel(QString(), this), "adjustedMagnificationLevelText");
    // Holds the space while the label is still empty, so a first short value does not shift the
    // popup beside it.
    c_.adjustedMagnificationLevelText->setMinimumWidth(60);
    scales->addWidget(c_.adjustedMagnificationLevelText);
    c_.calibrationSettingsPopupMenu = named(new QComboBox(this), "calibrationSettingsPopupMenu");
    // Gives the popup a current item before any calibration titles arrive.
    c_.calibrationSettingsPopupMenu->addItem(text("Calibration Setting None"));
    scales->addWidget(c_.calibrationSettingsPopupMenu);
    scales->addStretch(1);
    column->addLayout(scales);

    auto* grid = new QHBoxLayout;
    c_.gridLineCheckbox = named(new QCheckBox(text("Grid Lines"), this), "gridLineCheckbox");
    grid->addWidget(c_.gridLineCheckbox);
    c_.pitchLabel = MeasurementWindow::plainLabel(text("Pitch:"), this);
    grid->addWidget(c_.pitchLabel);
    c_.pitchTextEntry = named(new QLineEdit(this), "pitchTextEntry");
    c_.pitchTextEntry->setFixedWidth(70);
    // The range and the three decimals repeat kMinimumGridPitch and kMaximumGridPitch as literals,
    // so a change to those limits has to be made here too. While the text is not acceptable,
    // QLineEdit holds back returnPressed.
    auto* validator =
        new QDoubleValidator(0.001, 10000.0, 3, c_.pitchTextEntry); // digits as typed anywhere
    // Makes the point the decimal separator under any system language, so 0.25 is typed the same
    // way everywhere.
    validator->setLocale(QLocale::c());
    // Refuses exponents such as 1e3, which the default notation would accept.
    validator->setNotation(QDoubleValidator::StandardNotation);
    c_.pitchTextEntry->setValidator(validator);
    grid->addWidget(c_.pitchTextEntry);
    c_.pitchStepper = named(new ValueStepper(this), "pitchStepper");
    grid->addWidget(c_.pitchStepper);
    c_.styleLabel = MeasurementWindow::plainLabel(text("Style:"), this);
    grid->addWidget(c_.styleLabel);
    c_.gridLineStylePopupMenu = named(new QComboBox(this), "gridLineStylePopupMenu");
    // These items get no item data, so position alone tells them apart: 0 horizontal, 1 vertical,
    // 2 both. Keep the order.
    for (const char* style :
         {"Horizontal Grid Lines", "Vertical Grid Lines", "Horizontal and Vertical Grid Lines"})
        c_.gridLineStylePopupMenu->addItem(text(style));
    grid->addWidget(c_.gridLineStylePopupMenu);
    grid->addStretch(1);
    column->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    c_.measurementScaleCheckbox =
        named(new QCheckBox(text("Scale Bar"), this), "measurementScaleCheckbox");
    bottom->addWidget(c_.measurementScaleCheckbox);
    bottom->addStretch(1);
    c_.closeButton = named(new QPushButton(text("Close"), this), "closeButton");
    bottom->addWidget(c_.closeButton);
    column->addLayout(bottom);

    // Return in a field is that field's action, never the sheet's end.
    for (QPushButton* button : {c_.measurementHelpButton, c_.closeButton})
        button->setAutoDefault(false);
    connect(c_.closeButton, &QPushButton::clicked, this, &LiveMeasurementWindow::closeRequested);
}

LiveMeasurementWindow::~LiveMeasurementWindow() = default;

// The base version is not called, so the dialog neither hides nor emits rejected() or finished().
void LiveMeasurementWindow::reject() {
    // Esc ends the sheet as its close button does; the controller hides it.
    emit closeRequested();
}

// Ignoring the event keeps the window up. The base handler is left out because it would call
// reject() and send a second request. Code that wants the sheet gone has to hide it, as close()
// ends up here again.
void LiveMeasurementWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

} // namespace kelvarion
