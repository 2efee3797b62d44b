/*
 * Builds the calibration window's widgets in the constructor and leaves their behaviour to others:
 * no button or entry is connected here. The widgets are reached through the pointers in c_, which
 * controls() hands out. They are children of the window, so Qt frees them with it and the pointers
 * last as long as the window does. The only event handled is closing, which is accepted and then
 * announced by willClose.
 */
#include "measurement/calibration_window.h"

#include "measurement/measurement_window.h"
#include "platform/strings_table.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarion {

namespace {

// The wording itself is the lookup key, so editing a literal below also changes which entry is
// looked up.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// No validator is set, so whoever reads the entry must cope with text that is not a number.
QLineEdit* numberEntry(const char* name, QWidget* parent) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setFixedWidth(90);
    return entry;
}

} // namespace

// Qt::Window makes this a top-level window even when a parent is given; the parent then still owns
// it.
CalibrationWindow::CalibrationWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("calibrationWindow"));
    setWindowTitle(text("Calibration"));
    // Closing only hides the window, so it and its controls stay valid while willClose is being
    // handled.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Row layouts are created without a parent; addLayout and addRow hand them to the layout that
    // holds them.
    auto* picture = new QHBoxLayout;
    picture->addWidget(MeasurementWindow::plainLabel(text("Calibration Picture:"), this));
    c_.useThisImageForCalibration = MeasurementWindow::plainLabel(QString(), this);
    c_.useThisImageForCalibration->setObjectName(QStringLiteral("useThisImageForCalibration"));
    // The label starts empty, so the minimum keeps room for a file name; the stretch of 1 gives it
    // the row's spare width.
    c_.useThisImageForCalibration->setMinimumWidth(180);
    picture->addWidget(c_.useThisImageForCalibration, 1);
    c_.captureImageButton = new QPushButton(text("Capture Image"), this);
    c_.captureImageButton->setObjectName(QStringLiteral("captureImageButton"));
    picture->addWidget(c_.captureImageButton);
    column->addLayout(picture);

    auto* form = new QFormLayout;
    c_.magnificationTextEntry = numberEntry("magnificationTextEntry", this);
    form->addRow(text("Magnification:"), c_.magnificationTextEntry);
    auto* length = new QHBoxLayout;
    c_.lengthTextEntry = numberEntry("lengthTextEntry", this);
    length->addWidget(c_.lengthTextEntry);
    c_.unitOfMeasurementsText = MeasurementWindow::plainLabel(text("Millimeters"), this);
    c_.unitOfMeasurementsText->setObjectName(QStringLiteral("unitOfMeasurementsText"));
    length->addWidget(c_.unitOfMeasurementsText);
    // Takes up the leftover width, keeping the units right beside the number.
    length->addStretch(1);
    form->addRow(text("Known Length:"), length);
    c_.titleTextEntry = new QLineEdit(this);
    c_.titleTextEntry->setObjectName(QStringLiteral("titleTextEntry"));
    form->addRow(text("Calibration Title:"), c_.titleTextEntry);
    column->addLayout(form);

    auto* add = new QHBoxLayout;
    c_.calibrationStatusText = MeasurementWindow::plainLabel(QString(), this);
    c_.calibrationStatusText->setObjectName(QStringLiteral("calibrationStatusText"));
    // The status is a sentence: it wraps rather than widening the window.
    c_.calibrationStatusText->setWordWrap(true);
    // A wrapping label can shrink to a very narrow column; this keeps its lines readable.
    c_.calibrationStatusText->setMinimumWidth(260);
    add->addWidget(c_.calibrationStatusText, 1);
    c_.addCalibrationButton = new QPushButton(text("Add Calibration"), this);
    c_.addCalibrationButton->setObjectName(QStringLiteral("addCalibrationButton"));
    add->addWidget(c_.addCalibrationButton);
    column->addLayout(add);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    auto* stored = new QHBoxLayout;
    // The placeholder added below is an ordinary selectable item, so code reading the current
    // entry has to tell it from a stored title.
    c_.calibrationTitlesPopupMenu = new QComboBox(this);
    c_.calibrationTitlesPopupMenu->setObjectName(QStringLiteral("calibrationTitlesPopupMenu"));
    c_.calibrationTitlesPopupMenu->setMinimumWidth(180);
    // The layout's item when nothing is stored.
    c_.calibrationTitlesPopupMenu->addItem(text("No Calibrations Available"));
    stored->addWidget(c_.calibrationTitlesPopupMenu, 1);
    c_.deleteCalibrationButton = new QPushButton(text("Delete Calibration"), this);
    c_.deleteCalibrationButton->setObjectName(QStringLiteral("deleteCalibrationButton"));
    stored->addWidget(c_.deleteCalibrationButton);
    c_.deleteAllButton = new QPushButton(text("Delete All"), this);
    c_.deleteAllButton->setObjectName(QStringLiteral("deleteAllButton"));
    stored->addWidget(c_.deleteAllButton);
    c_.helpButton = new QPushButton(text("?"), this);
    // The object name differs from the member name here, so findChild needs this string.
    c_.helpButton->setObjectName(QStringLiteral("calibrationHelpButton"));
    c_.helpButton->setToolTip(text("Calibration Help"));
    stored->addWidget(c_.helpButton);
    column->addLayout(stored);
}

CalibrationWindow::~CalibrationWindow() = default;

// The close is accepted before the signal, so a listener cannot veto it. Listeners run inside this
// handler and must not delete the window directly; deleteLater is the way.
void CalibrationWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit willClose();
}

} // namespace kelvarion
