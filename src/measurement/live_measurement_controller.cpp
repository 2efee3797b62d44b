/*
 * Runs live measurement on top of a camera's live view. A clear overlay carries the measurement
 * view, and a sheet of controls sends the user's choices to that view's model. Choosing a tool,
 * the grid or the scale bar also marks the overlay for adding, and switching the tools or the grid
 * off can mark it for removal; closing the sheet acts on these marks and posts a window tag. The
 * magnification is shared by all that measures: a gate checks the typed value first, and a chosen
 * calibration then replaces the plain value in the model with a corrected one.
 */
#include "measurement/live_measurement_controller.h"

#include "measurement/calibration_record.h"
#include "measurement/kelvaron_overlay_window.h"
#include "measurement/live_measurement_window.h"
#include "measurement/live_overlay_rules.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/value_stepper.h"
#include "platform/font_resolver.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "platform/text_format.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace kelvarion {

namespace {

// "Calibration Setting None", the separator, then the titles.
constexpr int kFirstCalibrationIndex = 2;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Two decimals, three where the inch steps need them.
QString pitchText(float pitch) {
    // The tolerance absorbs float rounding: 0.1f lies about 1.5e-9 off 0.10 and still shows as
    // 0.10, while 0.125 rounds to 0.13, misses by 0.005 and shows as 0.125.
    const double hundredths = std::round(double(pitch) * 100.0) / 100.0;
    return QString::number(double(pitch), 'f', std::fabs(hundredths - pitch) > 1e-6 ? 3 : 2);
}

} // namespace

// The order of the steps matters: the scheduler must exist before the measurement view takes it,
// and the sheet before the grid setup writes to its fields. Signals are connected last, so the
// values set here start no handler.
LiveMeasurementController::LiveMeasurementController(QWidget* mainWindow, QWidget* liveView,
                                                     const QRect& mainWindowFrame,
                                                     const QRect& liveViewFrame,
                                                     const QSizeF& liveResolution,
                                                     std::int32_t windowDeviceNumber,
                                                     Services services)
    : services_(services)
    , center_(services_.center ? services_.center : &NotificationCenter::defaultCenter())
    , liveView_(liveView)
    , parentMeasurementWindow_(mainWindow) {
    // A caller may leave the scheduler out. The controller's own one then goes into services_ as
    // well, so later code uses the same pointer in both cases.
    if (!services_.scheduler) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        services_.scheduler = ownScheduler_.get();
    }
    currentImageWidth_ = static_cast<float>(liveResolution.width());
    currentImageHeight_ = static_cast<float>(liveResolution.height());
    windowDeviceNumber_ = windowDeviceNumber;
    overlyWindowRect_ =
        liveOverlayPlacement(mainWindowFrame, liveViewFrame, liveResolution).overlayWindowRect;

    overlayWindow_ = new KelvaronOverlayWindow(liveView);
    measurementView_ = new MeasurementView(overlayWindow_, services_.scheduler);
    measurementView_->setObjectName(QStringLiteral("liveMeasurementView"));
    overlayWindow_->setMeasurementView(measurementView_);
    controlsWindow_ = new LiveMeasurementWindow(mainWindow);

    // awakeFromNib
    measurementView_->model().setLiveViewMode(true);
    overlayWindow_->setGeometry(QRect(QPoint(0, 0), liveViewFrame.size()));
    measurementView_->setGeometry(QRect(QPoint(0, 0), liveViewFrame.size()));
    // Remembered so that followLiveView can tell a new size from a repeated signal.
    liveViewFrame_ = liveViewFrame;
    setGridLinePitchStepper(0);
    // The grid starts switched off, so its controls stay unusable until toggleGridLines turns it
    // on.
    setGridControlsEnabled(false);
    controlsWindow_->controls().gridLineStylePopupMenu->setCurrentIndex(
        measurementView_->model().state().gridLineDisplayMode);
    controlsWindow_->controls().pitchTextEntry->setText(pitchText(1.0f));

    // windowDidLoad: the overlay's base, a clear canvas of the live video's size.
    const QSize canvas = liveResolution.toSize();
    // Without a usable resolution measurementImage_ stays a null image, and the view is given
    // that.
    if (canvas.width() > 0 && canvas.height() > 0) {
        measurementImage_ = QImage(canvas, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill, leftover memory would show as
        // noise over the video.
        measurementImage_.fill(Qt::transparent);
    }
    measurementView_->setMeasurementImage(measurementImage_, liveResolution, nullptr);
    const LiveOverlayPlacement placement =
        liveOverlayPlacement(mainWindowFrame, liveViewFrame, liveResolution);
    measurementView_->model().scaleMeasurementViewPath(placement.scaleX, placement.scaleY);

    connectControls();
    connect(overlayWindow_, &KelvaronOverlayWindow::liveViewResized, this,
            [this] { followLiveView(); });
}

LiveMeasurementController::~LiveMeasurementController() {
    // An open sheet has the scheduler's modal flag raised. A scheduler passed in by the caller can
    // outlive this object, so the flag must go back to its earlier value here.
    if (controlsWindow_ && controlsWindow_->isVisible())
        services_.scheduler->setModalSessionActive(modalSessionWas_);
    // Children of the main window and the live view, unless those went first.
    delete controlsWindow_.data();
    delete overlayWindow_.data();
}

// Links the sheet's signals to the handlers. Qt emits activated and clicked for the user's
// actions, not for setCurrentIndex or setChecked, so code can correct a control without starting
// its handler again. Each connection names this as its context, so Qt drops it when the controller
// is destroyed and no lambda runs on a dead object.
void LiveMeasurementController::connectControls() {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    connect(controlsWindow_, &LiveMeasurementWindow::closeRequested, this,
            [this] { closeLiveMeasurementControls(); });
    connect(c.toolsPopupMenu, &QComboBox::activated, this, [this] { applySelectedTool(); });
    // The lambda holds its own copy of the struct of control pointers. The width comes from the
    // item's tag, not from its index or text, so the items can be reordered freely.
    connect(c.lineWidthPopupMenu, &QComboBox::activated, this, [this, c](int index) {
        setLineWidth(c.lineWidthPopupMenu->itemData(index, MeasurementWindow::kTagRole).toInt());
    });
    connect(c.clearPreviousDrawingItem, &QAction::triggered, this,
            [this] { clearPreviousDrawingPath(); });
    connect(c.clearAllDrawingsItem, &QAction::triggered, this, [this] { clearAllDrawingPaths(); });
    connect(c.clearPreviousMeasurementItem, &QAction::triggered, this,
            [this] { clearPreviousMeasurement(); });
    connect(c.clearAllMeasurementsItem, &QAction::triggered, this,
            [this] { clearAllMeasurements(); });
    connect(c.measurementUnitsPopupMenu, &QComboBox::activated, this,
            [this] { setUnitsOfMeasurement(); });
    connect(c.magnificationTextEntry, &QLineEdit::editingFinished, this,
            [this] { updateMagnificationLevel(); });
    connect(c.calibrationSettingsPopupMenu, &QComboBox::activated, this,
            [this] { selectCalibrationSetting(); });
    connect(c.measurementHelpButton, &QPushButton::clicked, this,
            [this] { openMeasurementHelp(); });
    connect(c.gridLineCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { toggleGridLines(on); });
    connect(c.pitchTextEntry, &QLineEdit::editingFinished, this,
            [this] { setGridLinePitchManually(); });
    connect(c.pitchStepper, &ValueStepper::stepped, this,
            [this] { setGridLinePitchIncrementally(); });
    connect(c.gridLineStylePopupMenu, &QComboBox::activated, this, [this] { setGridLineStyle(); });
    connect(c.measurementScaleCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { addMeasurementScale(on); });
}

KelvaronOverlayWindow* LiveMeasurementController::overlayWindow() const {
    return overlayWindow_.data();
}

LiveMeasurementWindow* LiveMeasurementController::controlsWindow() const {
    return controlsWindow_.data();
}

MeasurementView* LiveMeasurementController::measurementView() const {
    return measurementView_.data();
}

// A null image means the view is already gone. The member measurementImage_ is the clear canvas
// from the constructor; the answer comes from the view.
QImage LiveMeasurementController::measurementImage() {
    return measurementView_ ? measurementView_->image() : QImage();
}

// ---- Placement

void LiveMeasurementController::updateMainWindowRect(const QRect& mainWindowFrame,
                                                     const QRect& liveViewFrame) {
    // One placement feeds the overlay, the view and the scale of the drawn paths. They must change
    // together, or the drawings would no longer lie where they belong on the video.
    const LiveOverlayPlacement placement =
        liveOverlayPlacement(mainWindowFrame, liveViewFrame, liveResolution());
    overlyWindowRect_ = placement.overlayWindowRect;
    liveViewFrame_ = liveViewFrame;
    if (overlayWindow_) {
        overlayWindow_->setGeometry(placement.viewFrame);
        overlayWindow_->update();
    }
    measurementView_->setGeometry(placement.viewFrame);
    measurementView_->model().scaleMeasurementViewPath(placement.scaleX, placement.scaleY);
}

void LiveMeasurementController::followLiveView() {
    // Wherever the live view is laid out (a resize, another layout, full screen), the surface
    // covers it.
    if (!liveView_)
        return;
    const QRect frame = liveView_->geometry();
    // Only the size counts: going from 640x480 to 800x600 lays everything out again, while a move
    // at the same size returns here. The overlay's own size is tested too, so an overlay that does
    // not match the live view is corrected even when the live view kept its size.
    if (frame.size() == liveViewFrame_.size() && overlayWindow_ &&
        overlayWindow_->size() == frame.size())
        return;
    updateMainWindowRect(
        parentMeasurementWindow_ ? parentMeasurementWindow_->frameGeometry() : QRect(), frame);
}

// ---- The controls sheet

void LiveMeasurementController::openLiveMeasurementControls(QWidget* parent) {
    parentMeasurementWindow_ = parent;
    LiveMeasurementWindow* controls = controlsWindow_;
    if (!controls)
        return;
    // setParent without flags would reset the window flags and turn the sheet into a plain child
    // widget, so its present flags are passed along.
    if (controls->parentWidget() != parent)
        controls->setParent(parent, controls->windowFlags());
    controls->setWindowModality(Qt::WindowModal);
    // Read only while the sheet is hidden. A second call on an open sheet would otherwise pick up
    // the true set by the first, and closing would leave the modal flag raised for good.
    if (!controls->isVisible())
        modalSessionWas_ = services_.scheduler->modalSessionActive();
    services_.scheduler->setModalSessionActive(true);
    controls->open();
    controls->raise();
}

// Hides the sheet, then acts on the marks the tools and the grid have left. Pick a tool and close:
// the open tag is posted. Close again with nothing changed: a refresh. Choose "no tool" with the
// grid off and close: drawings and measurements are cleared and the closed tag is posted.
void LiveMeasurementController::closeLiveMeasurementControls() {
    if (controlsWindow_ && controlsWindow_->isVisible()) {
        controlsWindow_->hide();
        services_.scheduler->setModalSessionActive(modalSessionWas_);
    }
    // Takes over a magnification that was typed but not yet applied, before the overlay is shown
    // or refreshed.
    applyChangedMagnificationEntry();
    measurementView_->setMouseTracking(true);

    // markForRemoval resets alreadyAddedOverlayWindow_, so "no tool" followed by a tool comes
    // through here again although the overlay is still shown. overlayShown_ tells that case from a
    // first showing.
    if (addOverlayWindow_ && !alreadyAddedOverlayWindow_) {
        // Shown once: an overlay the application already counts is laid out again instead, so
        // its count never goes above one for one overlay.
        const bool wasShown = overlayShown_;
        overlayShown_ = true;
        postWindowTag(wasShown ? names::kTagLiveOverlayRefreshFormat
                               : names::kTagLiveOverlayOpenFormat);
        alreadyAddedOverlayWindow_ = true;
        measurementView_->model().updateMeasurementOverlay(true);
        return;
    }
    if (!removeOverlayWindow_) {
        postWindowTag(names::kTagLiveOverlayRefreshFormat);
        return;
    }
    measurementView_->model().clearAllDrawingPaths();
    measurementView_->model().clearAllMeasurements();
    // The mark is used up here, or the next close would wipe the drawings again.
    removeOverlayWindow_ = false;
    // Only an overlay the application counts is taken away: the count never goes below zero.
    if (overlayShown_) {
        overlayShown_ = false;
        postWindowTag(names::kTagLiveOverlayClosedFormat);
    }
}

void LiveMeasurementController::postWindowTag(const char* format) {
    center_->post(key(names::kReleaseThisWindow),
                  formatTextWith(QString::fromLatin1(format), windowDeviceNumber_));
}

void LiveMeasurementController::postMeasurementData(const QVariantMap& data) {
    center_->post(key(names::kUpdateMeasurementData), data);
}

// Fits the sheet to the camera. All hides nothing, None takes out the calibration controls and all
// that measures, and any other value takes out the calibration controls alone. It only hides, so
// what one call removes a later call does not bring back.
void LiveMeasurementController::makeUIAdjustements(std::int32_t productId) {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    c.measurementHelpButton->setProperty("tag", productId);
    const MeasuringControls kept = liveOverlayControlsFor(productId);
    if (kept != MeasuringControls::All) {
        // Taken out of the sheet but kept: later code sets and reads them unchanged.
        for (QWidget* control : {static_cast<QWidget*>(c.adjustedMagnificationLevelText),
                                 static_cast<QWidget*>(c.adjustedMagnificationTitleField),
                                 static_cast<QWidget*>(c.calibrationSettingsPopupMenu)})
            control->hide();
    }
    if (kept == MeasuringControls::None) {
        // The scale bar goes with the magnification it needs.
        for (QWidget* control :
             {static_cast<QWidget*>(c.magnificationTitleField),
              static_cast<QWidget*>(c.magnificationTextEntry),
              static_cast<QWidget*>(c.measurementUnitsPopupMenu),
              static_cast<QWidget*>(c.measurementHelpButton),
              static_cast<QWidget*>(c.gridLineCheckbox), static_cast<QWidget*>(c.pitchStepper),
              static_cast<QWidget*>(c.pitchTextEntry), static_cast<QWidget*>(c.pitchLabel),
              static_cast<QWidget*>(c.gridLineStylePopupMenu), static_cast<QWidget*>(c.styleLabel),
              static_cast<QWidget*>(c.measurementScaleCheckbox)})
            control->hide();
        MeasurementWindow::removeMeasuringItems(c.toolsPopupMenu, c.clearMeasurementPopupMenu);
        // The sheet gets lower by what it lost.
        controlsWindow_->adjustSize();
    }
    const int width = static_cast<int>(measurementView_->model().measurementLineWidth());
    // The popup's tags are whole numbers, so a width of 2.5 would be looked up as 2. findData
    // gives -1 when no item has the width, and the selection then stays as it is.
    const int widthIndex = c.lineWidthPopupMenu->findData(width, MeasurementWindow::kTagRole);
    if (widthIndex >= 0)
        c.lineWidthPopupMenu->setCurrentIndex(widthIndex);
    setFontAttributes(FontResolver::font(currentFontName_, getCurrentFontSize()));
}

// Works from the width of the live image, not of the window, so resizing the live view leaves the
// font size alone.
int LiveMeasurementController::getCurrentFontSize() const {
    return liveOverlayFontSize(currentImageWidth_);
}

// ---- Set by the application

void LiveMeasurementController::setDigitalZoom(float zoom) {
    currentDigitalZoom_ = zoom;
    measurementView_->model().setDigitalZoomValue(zoom);
}

// Sets member, field and model together, because applyChangedMagnificationEntry compares the field
// with the member to find unapplied typing. The model gets the plain value: while a calibration is
// chosen, the caller must follow with setAdjustedMagnification and true, or lengths are measured
// uncorrected.
void LiveMeasurementController::setMagnification(float magnification) {
    currentMagnificationLevel_ = magnification;
    controlsWindow_->controls().magnificationTextEntry->setText(shownNumber(magnification));
    measurementView_->model().setMagnificationLevel(magnification);
}

void LiveMeasurementController::setAdjustedMagnification(float magnification,
                                                         bool updateCalibration) {
    // The shown text changes in both cases, the model only on request. Callers pass false when
    // setMagnification has just given the model the same value.
    controlsWindow_->controls().adjustedMagnificationLevelText->setText(shownNumber(magnification));
    if (updateCalibration)
        measurementView_->model().setMagnificationLevel(magnification);
}

// Does much the same as updateMagnificationLevel for a value handed in by call, but posts no data,
// opens no alert and does not skip a repeated value.
void LiveMeasurementController::takeMagnificationReading(float magnification) {
    setMagnification(magnification);
    if (!calibrationCurrentlySelected_) {
        setAdjustedMagnification(magnification, false);
        return;
    }
    if (const auto adjusted =
            calibratedMagnification(magnification, calibrationSettingAdjustedMagnification_)) {
        // This must come after setMagnification, which has just put the uncorrected reading into
        // the model.
        setAdjustedMagnification(*adjusted, true);
        return;
    }
    // A reading below the calibration's offset would measure negative lengths: no calibration,
    // without an alert at every reading.
    selectCalibrationItem(0);
    applyNoCalibration();
}

void LiveMeasurementController::setCalibrationSettings(const QVariantList* calibrations) {
    QComboBox* popup = controlsWindow_->controls().calibrationSettingsPopupMenu;
    // Clearing and refilling moves the popup's current index; blocked signals keep those steps
    // from looking like a choice.
    const QSignalBlocker blocker(popup);
    if (calibrations && !calibrations->isEmpty()) {
        popup->clear();
        // Item 0 is the "none" entry and item 1 the separator, so the first record lands at index
        // 2, which is kFirstCalibrationIndex. Another fixed item here would need that constant
        // changed too.
        popup->addItem(localizedString(QStringLiteral("Calibration Setting None")));
        popup->insertSeparator(1);
        for (const QVariant& record : *calibrations)
            popup->addItem(calibrationTitleOf(record));
        // Only the pointer is kept. The caller's list must stay alive as long as a calibration can
        // be chosen, since selectCalibrationSetting looks up the offset in it by title.
        calibrationSettings_ = calibrations;
    } else if (popup->count() >= 2) {
        // Removing from the end leaves just the "none" entry.
        while (popup->count() > 1)
            popup->removeItem(popup->count() - 1);
    }
    popup->setCurrentIndex(0);
}

// A product ID puts the units back to code 0 in the model and the popup together. Setting the
// index from code emits no activated signal, so setUnitsOfMeasurement does not run and nothing is
// posted.
void LiveMeasurementController::setProuctID(std::int32_t productId) {
    measurementView_->model().setOrvaKestProuctID(productId);
    measurementView_->model().setMeasurementUnits(0);
    controlsWindow_->controls().measurementUnitsPopupMenu->setCurrentIndex(0);
}

void LiveMeasurementController::setFontAttributes(const QFont& font) {
    measurementView_->model().setFontAttributes(QVariant::fromValue(font), TextAttributeKey::Font);
}

// This and the colour setters below hand the colour straight to the model; no copy is kept here
// that could go out of step with it.
void LiveMeasurementController::setTextColor(const QColor& color) {
    measurementView_->model().setTextColor(color);
}
void LiveMeasurementController::setTimeStampColor(const QColor& color) {
    measurementView_->model().setTimeStampColor(color);
}
void LiveMeasurementController::setDrawingToolsColor(const QColor& color) {
    measurementView_->model().setDrawingToolsColor(color);
}
void LiveMeasurementController::setMeasurementToolsColor(const QColor& color) {
    measurementView_->model().setMeasurementToolsColor(color);
}
void LiveMeasurementController::setMeasurementTextColor(const QColor& color) {
    measurementView_->model().setMeasurementTextColor(color);
}
void LiveMeasurementController::setGridLineColor(const QColor& color) {
    measurementView_->model().setGridLineColor(color);
}
void LiveMeasurementController::updateDisplayedColors() {
    measurementView_->model().updateDisplayedColors();
}

// ---- Gate and alerts

bool LiveMeasurementController::magnificationGatePasses() {
    // The value must be above 1: an entry of 1 is refused, 1.5 passes. The field's text is tested,
    // not currentMagnificationLevel_, so a number typed but not yet applied counts. Each caller
    // that gets false has to put its own control back.
    if (typedNumber(controlsWindow_->controls().magnificationTextEntry->text()) > 1.0f)
        return true;
    showAlert(localizedString(QStringLiteral("Magnification Level Empty")));
    return false;
}

void LiveMeasurementController::applyChangedMagnificationEntry() {
    // Catches text that no editingFinished has brought in yet, so a tool does not start with the
    // old magnification. When both values agree, nothing is changed or posted.
    if (typedNumber(controlsWindow_->controls().magnificationTextEntry->text()) !=
        currentMagnificationLevel_)
        updateMagnificationLevel();
}

void LiveMeasurementController::showAlert(const QString& informative) {
    // Every alert on the controls, where the user is.
    const QString warning = localizedString(QStringLiteral("Warning"));
    auto* alert = new QMessageBox(QMessageBox::Warning, warning, warning, QMessageBox::NoButton,
                                  controlsWindow_);
    alert->setObjectName(QStringLiteral("liveMeasurementAlert"));
    alert->setInformativeText(informative);
    alert->setDefaultButton(
        alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = alert;
    // open() returns at once. Callers go on to reset their controls while the alert is still
    // showing, and must not expect an answer from it.
    alert->open();
}

// ---- Overlay bookkeeping

void LiveMeasurementController::markForAdding() {
    // alreadyAddedOverlayWindow_ is left alone, so a second tool chosen while the overlay is up
    // does not announce it again.
    addOverlayWindow_ = true;
    // A tool chosen again after "no tool" keeps the overlay: its removal is off.
    removeOverlayWindow_ = false;
}

// Only sets the marks; drawings and overlay stay until closeLiveMeasurementControls runs.
// Resetting alreadyAddedOverlayWindow_ lets a tool chosen later go through the adding branch
// again.
void LiveMeasurementController::markForRemoval() {
    addOverlayWindow_ = false;
    alreadyAddedOverlayWindow_ = false;
    removeOverlayWindow_ = true;
}

// ---- Tools

void LiveMeasurementController::applySelectedTool() {
    MeasurementWindow::applyChosenTool(controlsWindow_->controls().toolsPopupMenu, *this);
}

void LiveMeasurementController::selectToolsItem(int index) {
    MeasurementWindow::selectQuietly(controlsWindow_->controls().toolsPopupMenu, index);
}

void LiveMeasurementController::disableTools() {
    measurementView_->model().setDrawingMode(0);
    measurementView_->model().setMeasurementMode(0);
    drawingModeEnabled_ = false;
    measurementModeEnabled_ = false;
    // The grid lies on the same overlay, so the overlay must stay while the grid is on.
    // toggleGridLines makes the matching test on the two tool flags when the grid goes off.
    if (!gridLinesEnabled_)
        markForRemoval();
}

// Asks for no magnification, unlike setMeasurementMode, so drawing works with an empty
// magnification field.
void LiveMeasurementController::setDrawingMode(int mode) {
    measurementView_->model().setDrawingMode(mode);
    markForAdding();
    drawingModeEnabled_ = true;
}

void LiveMeasurementController::setMeasurementMode(int mode) {
    // Also when the gate refuses the tool.
    markForAdding();
    if (!magnificationGatePasses()) {
        selectToolsItem(0);
        return;
    }
    // The gate looked only at the field. The typed number must reach the model before the mode is
    // set, or the first measurement would use the old one.
    applyChangedMagnificationEntry();
    measurementView_->model().setMeasurementMode(mode);
    measurementModeEnabled_ = true;
}

void LiveMeasurementController::setLineWidth(int width) {
    setDrawingLineWidth(static_cast<float>(width));
    setMeasurementLineWidth(static_cast<float>(width));
}

void LiveMeasurementController::setDrawingLineWidth(float width) {
    measurementView_->model().setDrawingLineWidth(width);
}

void LiveMeasurementController::setMeasurementLineWidth(float width) {
    measurementView_->model().setMeasurementLineWidth(width);
}

// The clearing methods from here on change the model at once, unlike the overlay's marks, which
// wait for the sheet to close.
void LiveMeasurementController::clearPreviousDrawingPath() {
    measurementView_->model().clearPreviousDrawingPath();
}
void LiveMeasurementController::clearAllDrawingPaths() {
    measurementView_->model().clearAllDrawingPaths();
}
void LiveMeasurementController::clearPreviousMeasurement() {
    measurementView_->model().clearPreviousMeasurement();
}
void LiveMeasurementController::clearAllMeasurements() {
    measurementView_->model().clearAllMeasurements();
}

void LiveMeasurementController::addMeasurementScale(bool on) {
    QCheckBox* checkbox = controlsWindow_->controls().measurementScaleCheckbox;
    // Switching the scale off needs no magnification and leaves the overlay's marks as they are.
    if (!on) {
        addMeasurementScale_ = false;
        measurementView_->model().setDrawMeasurementScale(false);
        return;
    }
    if (!magnificationGatePasses()) {
        // setChecked does not emit clicked, so taking the tick back does not lead into this method
        // again.
        checkbox->setChecked(false);
        return;
    }
    addMeasurementScale_ = true;
    markForAdding();
    measurementView_->model().setDrawMeasurementScale(true);
}

// ---- Magnification and calibration

void LiveMeasurementController::updateMagnificationLevel() {
    const float typed = typedNumber(controlsWindow_->controls().magnificationTextEntry->text());
    // One edit can arrive twice, through editingFinished and through
    // applyChangedMagnificationEntry. Without this test the second arrival would post the same
    // change again.
    if (typed == currentMagnificationLevel_)
        return;
    // The plain value goes in first. With a calibration the corrected value then replaces it in
    // the model; without one only the adjusted text is left to update.
    setMagnification(typed);
    if (calibrationCurrentlySelected_) {
        if (const auto adjusted =
                calibratedMagnification(typed, calibrationSettingAdjustedMagnification_)) {
            setAdjustedMagnification(*adjusted, true);
        } else {
            // The chosen calibration does not fit the new magnification, so it is dropped with an
            // alert. The typed magnification itself is kept and still posted below.
            showAlert(localizedString(QStringLiteral("Calibration Exceeds Magnification")));
            selectCalibrationItem(0);
            applyNoCalibration();
        }
    } else {
        setAdjustedMagnification(typed, false);
    }
    // Listeners get the number as typed, not the calibrated one, along with the device number of
    // this window.
    postMeasurementData(
        {{key(names::kMeasurementAction), key(names::kUpdateLiveMagnificationLevel)},
         {key(names::kMeasurementMagData), QVariant::fromValue(typed)},
         {key(names::kWindowDeviceNumber), windowDeviceNumber_}});
}

// Moves the popup only. The caller must also end the calibration itself, as applyNoCalibration
// does, or its offset would go on correcting while the popup says "none".
void LiveMeasurementController::selectCalibrationItem(int index) {
    MeasurementWindow::selectQuietly(controlsWindow_->controls().calibrationSettingsPopupMenu,
                                     index);
}

// Puts the field's plain number into the model in place of the corrected one. Clearing the flag is
// enough to retire the offset: calibrationSettingAdjustedMagnification_ keeps its old value but is
// read only while the flag is set.
void LiveMeasurementController::applyNoCalibration() {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    c.adjustedMagnificationLevelText->setText(shownNumber(currentMagnificationLevel_));
    setAdjustedMagnification(typedNumber(c.magnificationTextEntry->text()), true);
    calibrationCurrentlySelected_ = false;
}

void LiveMeasurementController::selectCalibrationSetting() {
    QComboBox* popup = controlsWindow_->controls().calibrationSettingsPopupMenu;
    const int index = popup->currentIndex();
    if (!magnificationGatePasses()) {
        selectCalibrationItem(0);
        // The popup says "none": the offset chosen before goes too.
        if (calibrationCurrentlySelected_) {
            // Uses the last applied magnification, because the gate has just refused the number in
            // the field.
            setAdjustedMagnification(currentMagnificationLevel_, true);
            calibrationCurrentlySelected_ = false;
        }
        return;
    }
    applyChangedMagnificationEntry();
    // Index 0 means "none"; index 2 is the first title and index 3 the second.
    if (index < kFirstCalibrationIndex) {
        applyNoCalibration();
        return;
    }
    // The popup keeps the titles it was made with: one whose calibration was deleted since has
    // no offset to measure with.
    const std::optional<float> offset =
        calibrationOffsetTitled(calibrationSettings_, popup->itemText(index));
    const std::optional<float> adjusted =
        offset ? calibratedMagnification(currentMagnificationLevel_, *offset) : std::nullopt;
    if (!adjusted) {
        // Two failures end here. An offset too large for the magnification is worth an alert; a
        // title that no longer has a calibration falls back to "none" quietly.
        if (offset)
            showAlert(localizedString(QStringLiteral("Calibration Exceeds Magnification")));
        selectCalibrationItem(0);
        applyNoCalibration();
        return;
    }
    // Whatever its name says, this member holds the calibration's offset, not a finished
    // magnification. It is applied afresh to each later magnification while the flag is set.
    calibrationSettingAdjustedMagnification_ = *offset;
    setAdjustedMagnification(*adjusted, true);
    calibrationCurrentlySelected_ = true;
}

void LiveMeasurementController::setUnitsOfMeasurement() {
    // The popup's index serves directly as the units code, so the order of its items must match
    // the codes the model and pitchStepperFor expect.
    const int units = controlsWindow_->controls().measurementUnitsPopupMenu->currentIndex();
    measurementView_->model().setMeasurementUnits(units);
    // Sets the pitch to the new unit's default; a pitch entered in the old unit is not converted.
    setGridLinePitchStepper(units);
    postMeasurementData({{key(names::kMeasurementAction), key(names::kUpdateCalibrationUnits)},
                         {key(names::kMeasurementUnits), units}});
}

// ---- Grid

void LiveMeasurementController::setGridControlsEnabled(bool enabled) {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    for (QWidget* control :
         {static_cast<QWidget*>(c.pitchStepper), static_cast<QWidget*>(c.pitchTextEntry),
          static_cast<QWidget*>(c.gridLineStylePopupMenu), static_cast<QWidget*>(c.pitchLabel),
          static_cast<QWidget*>(c.styleLabel)})
        control->setEnabled(enabled);
}

void LiveMeasurementController::toggleGridLines(bool on) {
    QCheckBox* checkbox = controlsWindow_->controls().gridLineCheckbox;
    MeasurementModel& model = measurementView_->model();
    if (on) {
        if (!magnificationGatePasses()) {
            checkbox->setChecked(false);
            return;
        }
        applyChangedMagnificationEntry();
        setGridControlsEnabled(true);
        // The model offers a switch-over, not an on or off setter, so its state is checked first:
        // calling it with the grid already on would turn the grid off.
        if (!model.state().gridLinesEnabled)
            model.toggleGridLines();
        gridLinesEnabled_ = true;
        markForAdding();
        return;
    }
    if (model.state().gridLinesEnabled)
        model.toggleGridLines();
    gridLinesEnabled_ = false;
    setGridControlsEnabled(false);
    // A tool still in use needs the overlay, so turning the grid off removes it only when neither
    // drawing nor measuring is active.
    if (!drawingModeEnabled_ && !measurementModeEnabled_)
        markForRemoval();
}

void LiveMeasurementController::setGridLineStyle() {
    // The index is the display mode itself, as the constructor assumes when it sets the popup from
    // the model. Reordering the items would change what each one selects.
    measurementView_->model().setGridLineDisplayMode(
        controlsWindow_->controls().gridLineStylePopupMenu->currentIndex());
}

void LiveMeasurementController::setGridLinePitchManually() {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    gridLinePitchUnit_ = c.measurementUnitsPopupMenu->currentIndex();
    // The unit is passed on before the pitch is checked, so it takes effect even if the typed
    // number is then refused.
    measurementView_->model().setGridLineUnit(gridLinePitchUnit_);
    const float pitch = typedNumber(c.pitchTextEntry->text());
    // A pitch of 0 (or below what the field takes) would give the grid no spacing at all.
    if (!isUsableGridPitch(pitch)) {
        // Shows the last accepted pitch again; the pitch in the model and in gridLinePitch_ stays
        // untouched.
        c.pitchTextEntry->setText(pitchText(gridLinePitch_));
        return;
    }
    gridLinePitch_ = pitch;
    measurementView_->model().setGridLinePitch(pitch);
    // The stepper takes the typed pitch over so that its next step counts from there and not from
    // its old value.
    c.pitchStepper->setValue(pitch);
    // Rewrites the entry in the common form: a typed 1.5 becomes 1.50.
    c.pitchTextEntry->setText(pitchText(pitch));
}

void LiveMeasurementController::setGridLinePitchIncrementally() {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    gridLinePitch_ = static_cast<float>(c.pitchStepper->value());
    c.pitchTextEntry->setText(pitchText(gridLinePitch_));
    // At a stepper value of 0 the field and gridLinePitch_ follow, but the model keeps its last
    // pitch, since a grid needs a spacing above zero.
    if (gridLinePitch_ > 0)
        measurementView_->model().setGridLinePitch(gridLinePitch_);
}

// Gives the stepper the limits, step and default pitch of the units, then brings field, member and
// model to that default, so a pitch set before is replaced.
void LiveMeasurementController::setGridLinePitchStepper(int unitsCode) {
    const LiveMeasurementWindow::Controls& c = controlsWindow_->controls();
    const PitchStepper stepper = pitchStepperFor(unitsCode);
    // The range goes in before the value, so the new default is not measured against the limits of
    // the previous units.
    c.pitchStepper->setRange(stepper.minimum, stepper.maximum);
    c.pitchStepper->setIncrement(stepper.increment);
    c.pitchStepper->setValue(stepper.defaultPitch);
    c.pitchTextEntry->setText(pitchText(stepper.defaultPitch));
    gridLinePitch_ = stepper.defaultPitch;
    // Codes 0 to 3 pass unchanged; others count as 0, such as the -1 that a popup without a
    // selection reports.
    measurementView_->model().setGridLineUnit(unitsCode >= 0 && unitsCode <= 3 ? unitsCode : 0);
    measurementView_->model().setGridLinePitch(gridLinePitch_);
}

// ---- Help

void LiveMeasurementController::openMeasurementHelp() {
    auto* help = new QMessageBox(
        QMessageBox::Information, localizedString(QStringLiteral("Measurement Help")),
        localizedString(QStringLiteral("Measurement Help")), QMessageBox::Ok, controlsWindow_);
    help->setInformativeText(localizedString(QStringLiteral("Live Measurement Help Text")));
    help->setWindowModality(Qt::WindowModal);
    // No pointer is kept: the box deletes itself when closed, or goes with the sheet that is its
    // parent.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->open();
}

} // namespace kelvarion
