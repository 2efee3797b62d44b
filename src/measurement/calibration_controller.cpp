/*
 * Turns the calibration window's buttons and entries into commands posted on the notification
 * center, and shows what comes back through the public setters. A calibration is made in two
 * passes: addCalibration() reads and checks the entries and posts LengthInPixels, then
 * calculateAdjustedMagnification() and calibrationData() work out the record. In between, the
 * pixel length and the calibration factor must have been set, since the calculation reads them
 * from members together with the length typed earlier.
 */
#include "measurement/calibration_controller.h"

#include "measurement/calibration_window.h"
#include "measurement/measurement_window_rules.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kelvarion {

namespace {

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Pairs a warning's name with the strings table key of its explanation; the alert's heading is the
// same for all four.
struct Warning {
    const char* name;
    const char* informativeKey;
};
// The keys are spelled as the strings table has them.
constexpr Warning kWarnings[] = {
    {"MagnificationWarning", "Cailbration Magnification Warning"},
    {"LengthWarning", "Cailbration Length Warning"},
    {"TitleWarning", "Cailbration Title Warning"},
    {"PixelWarning", "Cailbration Pixel Warning"},
};

// Indexed by the units code, 0 for "Millimeters" up to 3 for "MilliInches", so reordering the
// entries would mislabel measurements.
constexpr const char* kUnitKeys[] = {"Millimeters", "Micrometers", "Inches", "MilliInches"};

} // namespace

// The center is borrowed, not owned, so one passed in has to outlive the controller.
CalibrationController::CalibrationController(NotificationCenter* center)
    : center_(center ? center : &NotificationCenter::defaultCenter())
    , window_(std::make_unique<CalibrationWindow>()) {
    // awakeFromNib
    window_->controls().calibrationStatusText->clear();
    // Sized before it is centred, because the position is worked out from the frame's size.
    // Without a screen the window is not moved.
    window_->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    connectControls();
}

CalibrationController::~CalibrationController() = default;

void CalibrationController::connectControls() {
    const CalibrationWindow::Controls& c = window_->controls();
    connect(window_.get(), &CalibrationWindow::willClose, this, [this] { windowWillClose(); });
    connect(c.captureImageButton, &QPushButton::clicked, this, [this] { captureImage(); });
    // editingFinished comes on Return or when the entry loses focus, not on each keystroke, and
    // text set by code does not trigger it.
    connect(c.magnificationTextEntry, &QLineEdit::editingFinished, this,
            [this] { setInputMagnification(); });
    connect(c.addCalibrationButton, &QPushButton::clicked, this, [this] { addCalibration(); });
    connect(c.deleteCalibrationButton, &QPushButton::clicked, this,
            [this] { deleteCalibration(); });
    connect(c.deleteAllButton, &QPushButton::clicked, this, [this] { deleteAllCalibrations(); });
    connect(c.helpButton, &QPushButton::clicked, this, [this] { openCalibrationHelp(); });
}

void CalibrationController::showWindow() {
    window_->show();
    window_->raise();
}

void CalibrationController::makeKeyAndOrderFront() {
    showWindow();
    window_->activateWindow();
}

// The title matters to DeleteTitle alone; the other kinds travel with an empty one.
void CalibrationController::post(CalibrationCommand::Kind kind, const QString& title) {
    center_->post(QString::fromLatin1(names::kCalibration),
                  calibrationCommandObject(CalibrationCommand{kind, title}));
}

// ---- What the application's calibration side sets

void CalibrationController::setWhichMicroscopeConnected(bool connected) {
    whichMicroscope_ = connected ? 1 : 0;
    QPushButton* capture = window_->controls().captureImageButton;
    capture->setEnabled(connected);
    // An empty tool tip removes the explanation once the button can be used again.
    capture->setToolTip(connected ? QString() : text("Capture Button Disabled"));
}

// The alert does not block, so the call returns at once with the 0 already stored.
void CalibrationController::setLengthNumberOfPixels(float pixels) {
    lengthNumberOfPixels_ = pixels;
    if (pixels == 0.0f)
        calibrationDataIncompleteWarning(QStringLiteral("PixelWarning"));
}

void CalibrationController::setMeasurementUnitsText(int unitsCode) {
    // A code outside the table leaves the label as it was.
    if (unitsCode < 0 || unitsCode >= int(std::size(kUnitKeys)))
        return;
    window_->controls().unitOfMeasurementsText->setText(text(kUnitKeys[unitsCode]));
}

// The label is the one place where this class keeps the file name; selectedImageFilename() reads
// it back from there.
void CalibrationController::setCalibrationImageName(const QString& fileName) {
    const CalibrationWindow::Controls& c = window_->controls();
    c.useThisImageForCalibration->setText(fileName);
    c.calibrationStatusText->setText(text("Calibration Status"));
    post(CalibrationCommand::Kind::EnableLineTool);
}

QString CalibrationController::selectedImageFilename() const {
    return window_->controls().useThisImageForCalibration->text();
}

// Has to run after addCalibration() has taken the length and the pixels and factor are set. The
// result stays in the member for calibrationData().
void CalibrationController::calculateAdjustedMagnification(float digitalZoom) {
    adjustedMagnificationLevel_ = calibrationAdjustedMagnification(
        lengthNumberOfPixels_, digitalZoom, currentCalibrationFactor_, lengthValue_);
}

QVariantMap CalibrationController::calibrationData() const {
    // The record holds a difference, not a magnification: 10 typed with an adjusted 8 stores 2,
    // and 8 typed with an adjusted 10 stores -2.
    return calibrationRecord(calibrationTitle_, magnificationValue_ - adjustedMagnificationLevel_);
}

void CalibrationController::currentCalibrationCompleted() {
    // Names the title that addCalibration() last read, not what the entry holds by now.
    showAlert(text("Calibration Complete"),
              localizedFormat(QStringLiteral("New Calibration Available"), calibrationTitle_));
    window_->controls().calibrationStatusText->clear();
    captureImageButtonPressed_ = false;
}

void CalibrationController::setMagnificationTextEntry(float magnification) {
    // Setting the text does not emit editingFinished, so no command is posted; addCalibration()
    // still picks the number up from the entry.
    window_->controls().magnificationTextEntry->setText(shownNumber(magnification));
}

void CalibrationController::calibrationDataIncompleteWarning(const QString& warningName) {
    // A name missing from the table shows nothing.
    for (const Warning& warning : kWarnings) {
        if (warningName == QLatin1String(warning.name)) {
            showAlert(text("Warning"), text(warning.informativeKey));
            return;
        }
    }
}

void CalibrationController::showAlert(const QString& message, const QString& informative) {
    auto* alert = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton,
                                  window_.get());
    alert->setObjectName(QStringLiteral("calibrationAlert"));
    alert->setInformativeText(informative);
    alert->setDefaultButton(alert->addButton(text("OK"), QMessageBox::AcceptRole));
    alert->setWindowModality(Qt::WindowModal);
    // The box deletes itself when closed, which also clears the QPointer in alert_, so
    // currentAlert() never sees a dangling pointer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = alert;
    alert->open();
}

// ---- The popup of stored calibrations

void CalibrationController::updateCalibrationSettingsPopupMenu(const QVariantList* calibrations) {
    if (!calibrations || calibrations->isEmpty())
        return;
    QComboBox* popup = window_->controls().calibrationTitlesPopupMenu;
    popup->clear();
    // Each record gets a row, in list order; one without a string title becomes an empty row.
    for (const QVariant& record : *calibrations)
        popup->addItem(calibrationTitleOf(record));
}

void CalibrationController::addNewCalibrationSetting() {
    QComboBox* popup = window_->controls().calibrationTitlesPopupMenu;
    // The placeholder goes only when it stands alone. Equal titles are not merged, so a repeated
    // title gets a second row.
    if (popup->count() == 1 && popup->itemText(0) == text("No Calibrations Available"))
        popup->clear();
    popup->addItem(calibrationTitle_);
}

// ---- Actions

void CalibrationController::setInputMagnification() {
    // Posted without a check; whether the number is usable is decided in addCalibration().
    magnificationValue_ = typedNumber(window_->controls().magnificationTextEntry->text());
    post(CalibrationCommand::Kind::SetInputMagnification);
}

void CalibrationController::captureImage() {
    // Set before the post, so that a receiver running during it already finds the flag up.
    captureImageButtonPressed_ = true;
    post(CalibrationCommand::Kind::CaptureImage);
}

void CalibrationController::selectAll(QLineEdit* entry) {
    entry->setFocus();
    entry->selectAll();
}

void CalibrationController::addCalibration() {
    const CalibrationWindow::Controls& c = window_->controls();
    // All three entries are read before the first check, so the members change even when the input
    // is then refused. The checks stop at the first failure, which keeps it to one alert with the
    // focus in the entry to correct.
    magnificationValue_ = typedNumber(c.magnificationTextEntry->text());
    lengthValue_ = typedNumber(c.lengthTextEntry->text());
    calibrationTitle_ = c.titleTextEntry->text();
    // A magnification or length that is not a positive number would store an offset that makes
    // every later measurement infinite, negative or not a number.
    if (!isUsableCalibrationInput(magnificationValue_)) {
        calibrationDataIncompleteWarning(QStringLiteral("MagnificationWarning"));
        selectAll(c.magnificationTextEntry);
        return;
    }
    if (!isUsableCalibrationInput(lengthValue_)) {
        calibrationDataIncompleteWarning(QStringLiteral("LengthWarning"));
        selectAll(c.lengthTextEntry);
        return;
    }
    if (calibrationTitle_.isEmpty()) {
        calibrationDataIncompleteWarning(QStringLiteral("TitleWarning"));
        selectAll(c.titleTextEntry);
        return;
    }
    // The popup is left alone here; the new title is added by addNewCalibrationSetting().
    post(CalibrationCommand::Kind::LengthInPixels);
}

void CalibrationController::deleteCalibration() {
    QComboBox* popup = window_->controls().calibrationTitlesPopupMenu;
    const QString none = text("No Calibrations Available");
    // Copied before the row is removed, since the current text then moves on to another row.
    const QString title = popup->currentText();
    if (popup->count() == 0 || title == none)
        return;
    // The first item of the title goes, as the first record of it does.
    popup->removeItem(popup->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive));
    post(CalibrationCommand::Kind::DeleteTitle, title);
    // The placeholder returns after the last title goes, and the tests for it here and in the
    // other actions rely on that same text.
    if (popup->count() == 0)
        popup->addItem(none);
}

void CalibrationController::deleteAllCalibrations() {
    QComboBox* popup = window_->controls().calibrationTitlesPopupMenu;
    const QString none = text("No Calibrations Available");
    // Returns only for an empty popup or the lone placeholder; a single real title is still
    // deleted.
    if (popup->count() < 2 && (popup->count() == 0 || popup->itemText(0) == none))
        return;
    popup->clear();
    popup->addItem(none);
    post(CalibrationCommand::Kind::DeleteAll);
}

void CalibrationController::openCalibrationHelp() {
    // Built apart from showAlert(), so currentAlert() does not report the help box.
    auto* help = new QMessageBox(QMessageBox::Information, text("Calibration Help"),
                                 text("Calibration Help"), QMessageBox::Ok, window_.get());
    help->setInformativeText(text("Calibration Help Text"));
    help->setWindowModality(Qt::WindowModal);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->open();
}

void CalibrationController::windowWillClose() {
    center_->post(QString::fromLatin1(names::kReleaseThisWindow),
                  QString::fromLatin1(names::kTagCalibrationClosed));
}

} // namespace kelvarion
