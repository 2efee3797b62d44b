// The measurement window's set-up, tools, magnification, calibration choice and units, geometry,
// closing and writing back. Its texts, grid and full screen are in
// measurement_controller_texts.cpp.
#include "measurement/measurement_controller.h"

#include "liveview/full_screen_window.h"
#include "measurement/calibration_record.h"
#include "measurement/magnifying_glass_view.h"
#include "measurement/measured_picture_export.h"
#include "measurement/measured_picture_saving.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/measurement_window_rules.h"
#include "measurement/picture_printer.h"
#include "measurement/unsaved_changes_question.h"
#include "platform/atomic_file.h"
#include "platform/font_resolver.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "snapshot/snapshot_writer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <chrono>
#include <cmath>

namespace kelvarion {

namespace {

constexpr std::chrono::milliseconds kLoadingIndicatorDelay{500};
// A resize by the user counts as done once no new size came for this long.
constexpr std::chrono::milliseconds kResizeSettleDelay{250};
// Row of the line measurement in the tools popup. setCalibrationMeasurementMode() shows this row
// while it sets measurement mode 1, so a rearranged popup needs this number changed with it.
constexpr int kLineMeasurementIndex = 7;
// Rows 0 and 1 are fixed entries ("none" and the one that opens the calibration manager) and row 2
// is the separator that setCalibrationSettings() inserts, so the titled calibrations begin at row
// 3.
constexpr int kFirstCalibrationIndex = 3;
// The comment overlay's background in a measurement window.
constexpr double kCommentOverlayOpacity = 0.9;
// The view area of a window before its picture is known.
constexpr QSize kInitialViewSize{640, 480};

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The default for services_.mainScreenFrame: the whole screen, including parts the desktop
// reserves for itself, or nothing when no screen is connected.
std::optional<QRect> primaryScreenFrame() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->geometry();
}

} // namespace

MeasurementController::MeasurementController()
    : MeasurementController(Services{}) {
}

// Fills in the services that were left out, then builds in a fixed order: window, view, border
// measurement, connections, export. connectControls() takes the model from the view and the export
// renders through the view, so the view has to exist before both.
MeasurementController::MeasurementController(Services services)
    : services_(std::move(services)) {
    if (!services_.scheduler) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        services_.scheduler = ownScheduler_.get();
    }
    scheduler_ = services_.scheduler;
    center_ = services_.center ? services_.center : &NotificationCenter::defaultCenter();
    if (!services_.mainScreenFrame)
        services_.mainScreenFrame = primaryScreenFrame;

    window_ = std::make_unique<MeasurementWindow>();
    // Before the window's border is measured: the bar is part of it.
    if (services_.addMenuBar)
        services_.addMenuBar(window_.get());
    // Its comment overlay asks this controller for the comment editor.
    window_->setProperty("windowController", QVariant::fromValue<QObject*>(this));
    const MeasurementWindow::Controls& c = window_->controls();
    measurementView_ = new MeasurementView(c.viewArea, scheduler_);
    measurementView_->setObjectName(QStringLiteral("measurementView"));
    measurementView_->setMeasurementController(this);
    magnifyingGlassView_ = std::make_unique<MagnifyingGlassView>();
    magnifyingGlassView_->setObjectName(QStringLiteral("magnifyingGlassView"));

    // awakeFromNib
    c.gridLinePitchEntry->setText(QStringLiteral("1.0"));
    // The first size is provisional and serves to measure what surrounds the view area. If a
    // window of 652 x 560 leaves an area of 640 x 470, the border is 12 x 90, and the second
    // resize asks for 652 x 570 to give the view its 640 x 480. Activating the layout makes it
    // assign sizes now, before the window is shown.
    window_->resize(kInitialViewSize + QSize(12, 80));
    window_->layout()->activate();
    const QSize area = c.viewArea->size();
    if (area.width() > 0 && area.height() > 0)
        border_ = QSizeF(window_->size() - area);
    window_->resize((QSizeF(kInitialViewSize) + border_).toSize());
    placeView();
    centerWindow();
    connectControls();

    // The export knows nothing of the model: it gets the rendered picture through a callback and
    // reports back by signals, which this controller turns into clearing the changed mark,
    // closing, or calling off a quit.
    pictureExport_ = std::make_unique<MeasuredPictureExport>(
        window_.get(), MeasuredPictureExport::Services{[this] { return measurementView_->image(); },
                                                       services_.mailComposer, services_.settings});
    connect(pictureExport_.get(), &MeasuredPictureExport::changesSaved, this,
            [this] { measurementView_->model().clearMarkImageAsChanged(); });
    connect(pictureExport_.get(), &MeasuredPictureExport::closeWindowRequested, this,
            [this] { discardChangesAndClose(); });
    connect(pictureExport_.get(), &MeasuredPictureExport::quitCancelled, this,
            [this] { cancelPendingQuit(); });
}

MeasurementController::~MeasurementController() {
    // A timer id of 0 means nothing is pending; both callbacks reset their id when they run. What
    // is still scheduled captures this controller and must not run after it is gone.
    for (std::uint64_t timer : {loadingTimer_, resizeSettledTimer_})
        if (timer)
            scheduler_->cancel(timer);
    // Full screen is left while the window and the view still exist.
    if (measurementViewIsFullScreen_)
        leaveFullScreen();
    previewTextCommentController_.reset();
    // Its panels are sheets on the window.
    pictureExport_.reset();
    // The view goes with its window, before the magnifier view it refers to.
    window_.reset();
}

void MeasurementController::connectControls() {
    MeasurementWindow* w = window_.get();
    const MeasurementWindow::Controls& c = w->controls();
    w->setShouldClose([this] { return windowShouldClose(); });
    connect(w, &MeasurementWindow::willClose, this, [this] { windowWillClose(); });
    connect(w, &MeasurementWindow::resized, this, [this] { windowDidResize(); });
    connect(w, &MeasurementWindow::moved, this, [this] { windowDidMove(); });
    connect(w, &MeasurementWindow::becameMain, this, [this] { windowDidBecomeMain(); });
    connect(w, &MeasurementWindow::textLabelSheetClosed, this,
            [this](int tag) { closeTextLabelWindow(tag); });
    connect(w, &MeasurementWindow::textCommentSheetClosed, this,
            [this](int tag) { closeTextCommentsWindow(tag); });
    connect(w, &MeasurementWindow::gridLinePitchSheetClosed, this,
            [this](int tag) { closeGridLinePitchWindow(tag); });

    // The popups are connected through activated, which Qt emits for a choice by the user and not
    // for setCurrentIndex(). Code here can therefore move a popup without running its action
    // again.
    connect(c.toolsPopupMenu, &QComboBox::activated, this, [this] { applySelectedTool(); });
    connect(c.lineWidthPopupMenu, &QComboBox::activated, this, [this, c](int index) {
        setLineWidth(c.lineWidthPopupMenu->itemData(index, MeasurementWindow::kTagRole).toInt());
    });
    // The lambdas below hold this reference for as long as the window's actions exist, so the view
    // has to keep one and the same model object throughout.
    MeasurementModel& model = measurementView_->model();
    connect(c.clearPreviousDrawingItem, &QAction::triggered, this,
            [&model] { model.clearPreviousDrawingPath(); });
    connect(c.clearAllDrawingsItem, &QAction::triggered, this,
            [&model] { model.clearAllDrawingPaths(); });
    connect(c.clearPreviousMeasurementItem, &QAction::triggered, this,
            [&model] { model.clearPreviousMeasurement(); });
    connect(c.clearAllMeasurementsItem, &QAction::triggered, this,
            [&model] { model.clearAllMeasurements(); });
    // editingFinished comes on Return and again when the field loses focus, so
    // updateMagnificationLevel() ignores a number that has not changed.
    connect(c.magnificationTextEntry, &QLineEdit::editingFinished, this,
            [this] { updateMagnificationLevel(); });
    connect(c.calibrationSettingsPopupMenu, &QComboBox::activated, this,
            [this] { selectCalibrationSetting(); });
    connect(c.measurementUnitsPopupMenu, &QComboBox::activated, this,
            [this] { setUnitsOfMeasurement(); });
    connect(c.textLabelItem, &QAction::triggered, this, [this] { openTextLabelWindow(); });
    connect(c.textCommentItem, &QAction::triggered, this, [this] { openTextCommentsWindow(); });
    connect(c.enableTimeStampItem, &QAction::triggered, this, [this] { enableTimeStamp(); });
    connect(c.disableTimeStampItem, &QAction::triggered, this, [this] { disableTimeStamp(); });
    connect(c.measurementScaleMenuItem, &QAction::triggered, this,
            [this] { toggleMeasurementScale(); });
    connect(c.gridLineToggleItem, &QAction::triggered, this, [this] { toggleGridLines(); });
    for (QAction* direction :
         {c.gridLineDisplayHorizontal, c.gridLineDisplayVertical, c.gridLineDisplayBoth})
        connect(direction, &QAction::triggered, this,
                [this, direction] { setGridLineDisplay(direction->data().toInt()); });
    connect(c.increaseGridLinePitchItem, &QAction::triggered, this,
            [this] { increaseGridLinePitch(); });
    connect(c.decreaseGridLinePitchItem, &QAction::triggered, this,
            [this] { decreaseGridLinePitch(); });
    connect(c.setGridLinePitchItem, &QAction::triggered, this, [this] { setGridLinePitch(); });
    connect(c.fullScreenButton, &QPushButton::clicked, this,
            [this] { toggleMeasurementFullScreen(); });
    connect(c.magnifierButton, &QPushButton::clicked, this,
            &MeasurementController::magnifyingGlassWindowRequested);
    connect(c.measurementHelpButton, &QPushButton::clicked, this,
            [this] { openMeasurementHelp(); });
}

QWidget* MeasurementController::window() const {
    return window_.get();
}

// ---- Set-up

void MeasurementController::centerWindow() {
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, and move() positions that frame, so the window is centred
    // as the user sees it, within the part of the screen the desktop leaves free.
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

// Hides controls in two steps: every product short of the full set loses the calibration controls,
// and one without measuring also loses magnification, units, help, grid and the measuring entries
// of the menus. Nothing is shown again here, so a second call for another product can hide more
// but bring nothing back.
void MeasurementController::makeUIAdjustements(int productId) {
    const MeasurementWindow::Controls& c = window_->controls();
    const MeasuringControls kept = measuringControlsFor(productId);
    if (kept == MeasuringControls::All)
        return;
    // Taken out of the window but kept: later code sets and reads them unchanged.
    for (QWidget* control : {static_cast<QWidget*>(c.adjustedMagnificationLevelText),
                             static_cast<QWidget*>(c.adjustedMagnificationTitleField),
                             static_cast<QWidget*>(c.calibrationSettingsPopupMenu)})
        control->hide();
    if (kept == MeasuringControls::WithoutCalibration)
        return;
    for (QWidget* control : {static_cast<QWidget*>(c.magnificationTitleField),
                             static_cast<QWidget*>(c.magnificationTextEntry),
                             static_cast<QWidget*>(c.measurementUnitsPopupMenu),
                             static_cast<QWidget*>(c.measurementHelpButton),
                             static_cast<QWidget*>(c.gridLinePopupButton)})
        control->hide();
    MeasurementWindow::removeMeasuringItems(c.toolsPopupMenu, c.clearMeasurementPopupMenu);
}

void MeasurementController::showWindow() {
    // Also what brings the window of a picture opened again to the front.
    makeKeyAndOrderFront();
}

void MeasurementController::setTextColor(const QColor& color) {
    measurementView_->model().setTextColor(color);
}
void MeasurementController::setTimeStampColor(const QColor& color) {
    measurementView_->model().setTimeStampColor(color);
}
void MeasurementController::setDrawingToolsColor(const QColor& color) {
    measurementView_->model().setDrawingToolsColor(color);
}
void MeasurementController::setMeasurementToolsColor(const QColor& color) {
    measurementView_->model().setMeasurementToolsColor(color);
}
void MeasurementController::setMeasurementTextColor(const QColor& color) {
    measurementView_->model().setMeasurementTextColor(color);
}
void MeasurementController::setGridLineColor(const QColor& color) {
    measurementView_->model().setGridLineColor(color);
}
void MeasurementController::updateDisplayedColors() {
    measurementView_->model().updateDisplayedColors();
}
void MeasurementController::setFontAttributes(const QFont& font) {
    measurementView_->model().setFontAttributes(QVariant::fromValue(font), TextAttributeKey::Font);
}
void MeasurementController::setTextLabelPosition(const QPointF& offset) {
    measurementView_->model().setTextLabelPosition(offset);
}
void MeasurementController::setTextLabelSecondPosition(const QPointF& offset) {
    measurementView_->model().setTextLabelSecondPosition(offset);
}
void MeasurementController::setTextCommentPosition(const QPointF& offset) {
    measurementView_->model().setTextCommentPosition(offset);
}

// Loads the picture and fits the window, the view and the texts to it. The order matters: the
// width, height and ratio are set first because the view's placement, its scale and the font size
// are computed from them. After a failed read the same steps still run with an empty picture, and
// the controls that could change it are disabled at the end.
void MeasurementController::openThisImageFile(const QString& path) {
    const MeasurementWindow::Controls& c = window_->controls();
    // Measured afresh, since the window's layout may have changed since the border was taken in
    // the constructor.
    const QSize area = c.viewArea->size();
    if (area.width() > 0 && area.height() > 0)
        border_ = QSizeF(window_->size() - area);

    // The file may come from anywhere: Qt's allocation limit stays, and a file that is no picture
    // gives no picture.
    QImageReader reader(path);
    measurementImage_ = reader.read();
    pictureRead_ = !measurementImage_.isNull();
    currentImageCompleFilenamePath_ = path;
    currentImageFilename_ = QFileInfo(path).fileName();
    pictureExport_->setImageFile(path);
    currentImageWidth_ = static_cast<float>(measurementImage_.width());
    currentImageHeight_ = static_cast<float>(measurementImage_.height());
    currentImageRatio_ = pictureRatio(imageSize());

    measurementView_->setMeasurementImage(measurementImage_, imageSize(),
                                          magnifyingGlassView_.get());
    // The view area takes the picture's aspect at its height, within the screen.
    QSize viewArea(qRound(area.height() * currentImageRatio_), area.height());
    if (QScreen* screen = window_->screen()) {
        const int room = screen->availableGeometry().width() - qRound(border_.width());
        if (viewArea.width() > room && room > 0)
            viewArea = QSize(room, qRound(room / currentImageRatio_));
    }
    if (viewArea.width() > 0 && viewArea.height() > 0) {
        // Noted before resizing, so that windowDidResize() recognises the size as the program's
        // own and does not start the settle timer for it.
        requestedSize_ = (QSizeF(viewArea) + border_).toSize();
        window_->resize(requestedSize_);
    }
    // Called directly because a window that already had this size sends no resize, while the new
    // picture may still have another ratio.
    placeView();

    window_->setWindowTitle(currentImageFilename_);
    c.fileResolutionText->setText(
        QString::asprintf("%d x %d", measurementImage_.width(), measurementImage_.height()));
    applyFont();
    measurementView_->model().addTimeStamp(QFileInfo(path).completeBaseName());
    const int width = static_cast<int>(measurementView_->model().measurementLineWidth());
    // findData() gives -1 for a width the popup does not list; the popup then keeps its row and
    // the model its width.
    const int widthIndex = c.lineWidthPopupMenu->findData(width, MeasurementWindow::kTagRole);
    if (widthIndex >= 0)
        c.lineWidthPopupMenu->setCurrentIndex(widthIndex);

    if (!pictureRead_) {
        systemLogFormat("Could not read the picture %@: %@", path, reader.errorString());
        // Nothing can change a picture that is not there, so nothing is ever written over it.
        for (QWidget* control : {static_cast<QWidget*>(c.toolsPopupMenu),
                                 static_cast<QWidget*>(c.clearMeasurementPopupMenu),
                                 static_cast<QWidget*>(c.textsPopupButton),
                                 static_cast<QWidget*>(c.gridLinePopupButton),
                                 static_cast<QWidget*>(c.fullScreenButton)})
            control->setEnabled(false);
        showAlert(QStringLiteral("Warning"),
                  localizedFormat(QStringLiteral("Could not open image"), path));
    }
}

void MeasurementController::applyFont() {
    // The size depends on the picture's width, so this has to run after openThisImageFile() has
    // set currentImageWidth_.
    const QFont font = FontResolver::font(currentFontName_, getCurrentFontSize());
    measurementView_->model().setFontAttributes(QVariant::fromValue(font), TextAttributeKey::Font);
}

int MeasurementController::getCurrentFontSize() const {
    return textSizeForPictureWidth(currentImageWidth_);
}

void MeasurementController::setDigitalZoom(float zoom) {
    currentDigitalZoom_ = zoom;
    measurementView_->model().setDigitalZoomValue(zoom);
}

// Sets the uncorrected magnification in the field, the entry and the model. With a calibration in
// use the model needs the corrected value instead, so the caller has to follow with
// setAdjustedMagnification(), as updateMagnificationLevel() does.
void MeasurementController::setMagnification(float magnification) {
    currentMagnificationLevel_ = magnification;
    window_->controls().magnificationTextEntry->setText(shownNumber(magnification));
    measurementView_->model().setMagnificationLevel(magnification);
}

// Leaves currentMagnificationLevel_ alone: that stays the uncorrected number from which a
// calibration is computed. Without updateCalibration just the displayed text changes and the model
// goes on measuring as before.
void MeasurementController::setAdjustedMagnification(float magnification, bool updateCalibration) {
    window_->controls().adjustedMagnificationLevelText->setText(shownNumber(magnification));
    if (updateCalibration)
        measurementView_->model().setMagnificationLevel(magnification);
}

// No value keeps the comment held so far, while an empty string replaces it.
void MeasurementController::setTextComment(const std::optional<QString>& comment) {
    if (comment)
        textCommentString_ = *comment;
}

void MeasurementController::setProuctID(int productId) {
    MeasurementModel& model = measurementView_->model();
    model.setOrvaKestProuctID(productId);
    // A new product starts with the first unit. Moving the popup by code does not emit activated,
    // so setUnitsOfMeasurement() does not run and no change of units is posted.
    model.setMeasurementUnits(0);
    window_->controls().measurementUnitsPopupMenu->setCurrentIndex(0);
}

// Without the service the pointer stays null, which the code for moving and closing the window
// checks for. The overlay gets the view's rectangle in screen coordinates, because it is placed
// against the screen and not inside this window.
void MeasurementController::createTextCommentController() {
    if (!services_.commentOverlay)
        return;
    previewTextCommentController_ = services_.commentOverlay(
        window_->frameGeometry(),
        QRect(measurementView_->mapToGlobal(QPoint(0, 0)), measurementView_->size()),
        kCommentOverlayOpacity);
}

void MeasurementController::makeKeyAndOrderFront() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void MeasurementController::removeLoadingIndicatorAfterDelay() {
    // A repeated call starts the delay anew, so one removal at most is pending.
    if (loadingTimer_)
        scheduler_->cancel(loadingTimer_);
    loadingTimer_ = scheduler_->scheduleAfter(kLoadingIndicatorDelay, [this] {
        loadingTimer_ = 0;
        removeLoadingIndicator();
    });
}

void MeasurementController::removeLoadingIndicator() {
    QProgressBar* indicator = window_->controls().loadingIndicator;
    // Qt shows a progress bar with the range 0 to 0 as busy and keeps it animated; a real range
    // ends that before the bar is hidden.
    indicator->setRange(0, 1);
    indicator->hide();
    if (QLayout* row = window_->layout())
        row->removeWidget(indicator);
    measurementView_->update();
}

void MeasurementController::focusMeasurementView() {
    measurementView_->setFocus();
}

// ---- Calibration popup

void MeasurementController::setCalibrationSettings(const QVariantList* settings) {
    QComboBox* popup = window_->controls().calibrationSettingsPopupMenu;
    // Rebuilding moves the rows, so the calibration in use is remembered by its title. Without one
    // in use, or with a fixed row selected, there is nothing to restore and the popup ends on row
    // 0.
    const int selected = popup->currentIndex();
    const std::optional<QString> previousTitle =
        calibrationCurrentlySelected_ && selected >= kFirstCalibrationIndex
            ? std::optional<QString>(popup->itemText(selected))
            : std::nullopt;
    const QSignalBlocker blocker(popup);
    if (settings && !settings->isEmpty()) {
        // Leaves the two fixed rows and drops the old separator with the old titles. Two
        // calibrations then give five rows: 0 and 1 fixed, 2 the separator, 3 and 4 the titles.
        while (popup->count() > 2)
            popup->removeItem(popup->count() - 1);
        popup->insertSeparator(2);
        for (const QVariant& entry : *settings) {
            // An entry without a text title still gets a row, an empty one, so that entry i of the
            // list stays at row 3 + i.
            const QVariant title = entry.toMap().value(key(names::kCalibrationTitle));
            popup->addItem(title.typeId() == QMetaType::QString ? title.toString() : QString());
        }
        // The pointer is stored, not the list. applyCalibrationTitled() looks up offsets through
        // it later, so the list has to stay alive while its titles are in the popup.
        calibrationSettings_ = settings;
    } else if (popup->count() >= 3) {
        while (popup->count() > 2)
            popup->removeItem(popup->count() - 1);
    }
    popup->setCurrentIndex(0);
    if (!previousTitle)
        return;
    // The popup shows what the window measures with: the calibration chosen before when it is
    // still listed, else none.
    for (int index = kFirstCalibrationIndex; index < popup->count(); ++index) {
        if (popup->itemText(index) == *previousTitle) {
            // The row is selected first because applyCalibrationTitled() records the current row
            // as the applied one. The offset is read again from the new list, so an edited
            // calibration takes effect here; of equal titles the first is taken.
            popup->setCurrentIndex(index);
            applyCalibrationTitled(*previousTitle);
            return;
        }
    }
    applyNoCalibration();
}

void MeasurementController::selectCalibrationItem(int index) {
    MeasurementWindow::selectQuietly(window_->controls().calibrationSettingsPopupMenu, index);
}

// Acts on the row the user picked in the calibration popup. While a calibration is running it does
// nothing but ask; if the user gives the calibration up, the answer calls this method again and
// the row still selected is applied then.
void MeasurementController::selectCalibrationSetting() {
    QComboBox* popup = window_->controls().calibrationSettingsPopupMenu;
    // Read before the steps below: applyChangedMagnificationEntry() can put the popup back on row
    // 0 when the old calibration does not fit the new magnification, and the user's choice would
    // be lost.
    const int index = popup->currentIndex();
    if (!calibrationGuardPasses())
        return;
    if (!magnificationGatePasses()) {
        selectCalibrationItem(0);
        // The popup says "none": the offset goes too, at the magnification in use.
        if (calibrationCurrentlySelected_) {
            setAdjustedMagnification(currentMagnificationLevel_, true);
            calibrationCurrentlySelected_ = false;
            appliedCalibrationIndex_ = 0;
        }
        return;
    }
    // A number typed but not yet confirmed is taken over first, so that the chosen offset corrects
    // the magnification the user sees in the entry.
    applyChangedMagnificationEntry();
    if (index >= kFirstCalibrationIndex) {
        applyCalibrationTitled(popup->itemText(index));
    } else if (index == 1) {
        // The popup goes on showing the calibration in use.
        selectCalibrationItem(appliedCalibrationIndex_);
        postMeasurementData({{key(names::kMeasurementAction), key(names::kOpenCalibrationManager)},
                             {key(names::kMeasurementFilename), currentImageFilename_}});
    } else {
        applyNoCalibration();
    }
}

// Measures with the number in the entry, uncorrected. The popup is not moved here: callers have it
// on row 0 before the call.
void MeasurementController::applyNoCalibration() {
    const MeasurementWindow::Controls& c = window_->controls();
    c.adjustedMagnificationLevelText->setText(shownNumber(currentMagnificationLevel_));
    setAdjustedMagnification(typedNumber(c.magnificationTextEntry->text()), true);
    calibrationCurrentlySelected_ = false;
    appliedCalibrationIndex_ = 0;
}

// Looks up the offset by title and applies it to the magnification in use. The row must already be
// selected. When the title is unknown or the offset does not fit, the window falls back to no
// calibration and row 0, so that popup, text and model agree, and the result is false.
bool MeasurementController::applyCalibrationTitled(const QString& title) {
    const std::optional<float> offset = calibrationOffsetTitled(calibrationSettings_, title);
    if (!offset) {
        selectCalibrationItem(0);
        applyNoCalibration();
        return false;
    }
    const std::optional<float> adjusted =
        calibratedMagnification(currentMagnificationLevel_, *offset);
    if (!adjusted) {
        showAlert(QStringLiteral("Warning"),
                  localizedString(QStringLiteral("Calibration Exceeds Magnification")));
        selectCalibrationItem(0);
        applyNoCalibration();
        return false;
    }
    // Despite its name this holds the offset, not a magnification: updateMagnificationLevel()
    // applies it again when the user types another magnification.
    calibrationSettingAdjustedMagnification_ = *offset;
    setAdjustedMagnification(*adjusted, true);
    calibrationCurrentlySelected_ = true;
    appliedCalibrationIndex_ = window_->controls().calibrationSettingsPopupMenu->currentIndex();
    return true;
}

// ---- Guards

bool MeasurementController::calibrationGuardPasses() {
    // The question does not block. While a calibration runs the caller gets false at once and has
    // to stop; what happens next is decided in the answer below, where OK means to go on
    // calibrating.
    if (!calibrationInProgress_)
        return true;
    showAlert(
        QStringLiteral("Calibration in Progress"),
        localizedString(QStringLiteral("Calibration Progress Text")),
        [this](bool keepCalibrating) {
            if (keepCalibrating) {
                setCalibrationMeasurementMode();
                return;
            }
            // Cleared before the calls that follow, because both can come back through this guard
            // and would otherwise raise the same question again.
            calibrationInProgress_ = false;
            measurementView_->model().setCalibratingDistance(false);
            selectCalibrationSetting();
            // The tool shown is the tool in use again, drawing tool or none included.
            applySelectedTool();
            postMeasurementData({{key(names::kMeasurementAction), key(names::kCancelCalibration)}});
        },
        true);
    return false;
}

bool MeasurementController::magnificationGatePasses() {
    // The limit itself is refused: 1 does not pass, 1.5 does. The text in the entry is tested, not
    // the value in use, so an unconfirmed number counts.
    if (typedNumber(window_->controls().magnificationTextEntry->text()) > 1.0f)
        return true;
    showAlert(QStringLiteral("Warning"),
              localizedString(QStringLiteral("Magnification Level Empty")));
    return false;
}

void MeasurementController::applyChangedMagnificationEntry() {
    // Catches a number still being edited, for which editingFinished has not come yet. Equal
    // numbers are left alone, so no needless message is posted.
    if (typedNumber(window_->controls().magnificationTextEntry->text()) !=
        currentMagnificationLevel_)
        updateMagnificationLevel();
}

// Opens the alert as a sheet and returns at once, so code after a call runs before the user has
// answered; whatever depends on the answer belongs in the callback. The title is a key that is
// localized here, while the informative text has to arrive localized.
void MeasurementController::showAlert(const QString& titleKey, const QString& informative,
                                      std::function<void(bool)> answer, bool withCancel) {
    auto* alert = new QMessageBox(QMessageBox::Warning, localizedString(titleKey),
                                  localizedString(titleKey), QMessageBox::NoButton, window_.get());
    alert->setObjectName(QStringLiteral("measurementAlert"));
    alert->setInformativeText(informative);
    QPushButton* ok =
        alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    if (withCancel)
        alert->addButton(localizedString(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (answer) {
        connect(alert, &QMessageBox::buttonClicked, this,
                [alert, ok, answer](QAbstractButton* button) {
                    // Hidden before the answer runs, since the answer may open an alert of its own
                    // on the same window, for example when the magnification turns out to be
                    // missing.
                    alert->hide();
                    answer(button == ok);
                });
    }
    alert_ = alert;
    alert->open();
}

// ---- Tools

void MeasurementController::applySelectedTool() {
    MeasurementWindow::applyChosenTool(window_->controls().toolsPopupMenu, *this);
}

void MeasurementController::selectToolsItem(int index) {
    MeasurementWindow::selectQuietly(window_->controls().toolsPopupMenu, index);
}

void MeasurementController::disableTools() {
    MeasurementModel& model = measurementView_->model();
    model.setDrawingMode(0);
    model.setMeasurementMode(0);
}

void MeasurementController::setDrawingMode(int mode) {
    measurementView_->model().setDrawingMode(mode);
}

// Starts a measuring tool if no calibration is running and a magnification is entered. When the
// calibration guard stops it, the popup is left alone on purpose: the answer to the question
// either selects the calibration line or applies the shown tool again. A missing magnification
// puts the popup back on its first row.
void MeasurementController::setMeasurementMode(int mode) {
    if (!calibrationGuardPasses())
        return;
    if (!magnificationGatePasses()) {
        selectToolsItem(0);
        return;
    }
    applyChangedMagnificationEntry();
    measurementView_->model().setMeasurementMode(mode);
}

void MeasurementController::setLineWidth(int width) {
    // One popup serves both kinds of line, so drawing and measuring take the same width.
    MeasurementModel& model = measurementView_->model();
    model.setDrawingLineWidth(static_cast<float>(width));
    model.setMeasurementLineWidth(static_cast<float>(width));
}

// The model's flag and the controller's change together. calibrationGuardPasses() reads the
// controller's, so setting the model alone would leave the tools unguarded.
void MeasurementController::setCalibratingDistance(bool calibrating) {
    measurementView_->model().setCalibratingDistance(calibrating);
    calibrationInProgress_ = calibrating;
}

void MeasurementController::setCalibrationMeasurementMode() {
    selectToolsItem(kLineMeasurementIndex);
    // Goes to the model directly. The controller's setMeasurementMode() would meet the guard,
    // which refuses while a calibration is in progress, and the question would come up again.
    measurementView_->model().setMeasurementMode(1);
    selectCalibrationItem(0);
}

float MeasurementController::numberOfMeasuredPixels() const {
    return measurementView_->model().numberOfMeasuredPixels();
}
float MeasurementController::currentCalibrationFactor() const {
    return measurementView_->model().currentCalibrationFactor();
}
int MeasurementController::measurementUnits() const {
    return measurementView_->model().measurementUnits();
}

// ---- Magnification and units

void MeasurementController::updateMagnificationLevel() {
    // Takes over the typed magnification and corrects it again by the calibration in use.
    // setMagnification() first gives the model the plain number, and setAdjustedMagnification()
    // then replaces it with the corrected one. If the offset no longer fits, the calibration is
    // dropped with a warning and the plain number stays in use.
    const float typed = typedNumber(window_->controls().magnificationTextEntry->text());
    if (typed == currentMagnificationLevel_)
        return;
    setMagnification(typed);
    if (calibrationCurrentlySelected_) {
        if (const auto adjusted =
                calibratedMagnification(typed, calibrationSettingAdjustedMagnification_)) {
            setAdjustedMagnification(*adjusted, true);
        } else {
            showAlert(QStringLiteral("Warning"),
                      localizedString(QStringLiteral("Calibration Exceeds Magnification")));
            selectCalibrationItem(0);
            applyNoCalibration();
        }
    } else {
        // The model already has this number from setMagnification(), so just the text is brought
        // up to date.
        setAdjustedMagnification(typed, false);
    }
    // Sends the number as typed, without the calibration's correction, and names the picture by
    // its full path. The message that opens the calibration manager carries the bare file name
    // under the same key.
    postMeasurementData({{key(names::kMeasurementAction), key(names::kUpdateMagnificationLevel)},
                         {key(names::kMeasurementMagData), QVariant::fromValue(typed)},
                         {key(names::kMeasurementFilename), currentImageCompleFilenamePath_}});
}

void MeasurementController::setUnitsOfMeasurement() {
    // The popup's row number is itself the unit's code, so its order must match what the model and
    // the receivers of the message expect.
    const int units = window_->controls().measurementUnitsPopupMenu->currentIndex();
    measurementView_->model().setMeasurementUnits(units);
    postMeasurementData({{key(names::kMeasurementAction), key(names::kUpdateCalibrationUnits)},
                         {key(names::kMeasurementUnits), units}});
}

void MeasurementController::postMeasurementData(const QVariantMap& data) {
    center_->post(key(names::kUpdateMeasurementData), data);
}

// ---- Geometry

void MeasurementController::placeView() {
    // In full screen the view is not laid out by this window, so its geometry must not be touched
    // here.
    if (measurementViewIsFullScreen_)
        return;
    const QSize area = window_->controls().viewArea->size();
    // Fits the view into the area at the picture's ratio, at the top and centred sideways. At 4:3
    // an area of 800 x 480 gives 640 x 480 at x = 80; an area of 600 x 480 is too narrow for 640,
    // so the view becomes 600 x 450 at x = 0.
    double width = area.height() * currentImageRatio_;
    double height = area.height();
    if (width > area.width()) {
        width = area.width();
        height = width / currentImageRatio_;
    }
    measurementView_->setGeometry(qRound((area.width() - width) / 2), 0, qRound(width),
                                  qRound(height));
    scaleViewToFrame();
}

void MeasurementController::scaleViewToFrame() {
    const QSize frame = measurementView_->size();
    // A picture without extent has no points to map to, and a view without extent none to map.
    if (frame.width() <= 0 || frame.height() <= 0 || !pictureRead_)
        return;
    // The factors are picture pixels per view unit: a picture of 1600 x 1200 in a view of 640 x
    // 480 gives 2.5 both ways. They have to be set again after each change of the view's size, or
    // points would map to the wrong pixels.
    measurementView_->model().scaleMeasurementViewPath(currentImageWidth_ / frame.width(),
                                                       currentImageHeight_ / frame.height());
}

QSize MeasurementController::windowWillResize(const QSize& proposed) const {
    return {proposed.width(), heightForWidth(proposed.width(), border_, currentImageRatio_)};
}

// The view follows each new size at once, while the window's own height is corrected after the
// user has stopped dragging. Sizes the program asked for and sizes before the window is shown need
// no correction.
void MeasurementController::windowDidResize() {
    placeView();
    windowDidMove();
    if (window_->size() == requestedSize_ || !window_->isVisible())
        return;
    // Each further size restarts the wait, so a drag ends in one correction and the window does
    // not fight the user's hand.
    if (resizeSettledTimer_)
        scheduler_->cancel(resizeSettledTimer_);
    resizeSettledTimer_ = scheduler_->scheduleAfter(
        kResizeSettleDelay,
        [this] {
            resizeSettledTimer_ = 0;
            applyWillResize();
        },
        Scheduler::Mode::Common);
}

void MeasurementController::applyWillResize() {
    // A maximized or full-screen window has its size from the window system, so the aspect is kept
    // by placeView() alone.
    if (window_->isMaximized() || window_->isFullScreen())
        return;
    const QSize wanted = windowWillResize(window_->size());
    // A size the window system refused is not asked again.
    if (wanted == window_->size() || wanted == requestedSize_)
        return;
    // Noted before the resize, as it leads back into windowDidResize(), which would otherwise
    // schedule another correction.
    requestedSize_ = wanted;
    window_->resize(wanted);
}

void MeasurementController::windowDidMove() {
    if (previewTextCommentController_)
        previewTextCommentController_->updateApplicationMainWindowRect(
            window_->frameGeometry(),
            QRect(measurementView_->mapToGlobal(QPoint(0, 0)), measurementView_->size()));
}

void MeasurementController::windowDidBecomeMain() {
    // Tells the listeners which magnifier view belongs to the window now in front. The view is
    // passed as a bare pointer and stays owned by this controller.
    postMeasurementData(
        {{key(names::kMeasurementAction), key(names::kUpdateMagnifyingGlassContent)},
         {key(names::kMagnifyingGlassViewID),
          QVariant::fromValue<QObject*>(magnifyingGlassView_.get())}});
}

// ---- Closing

bool MeasurementController::hasUnsavedChanges() const {
    // A picture that could not be read never counts as changed, so closing asks nothing and no
    // write is offered.
    return pictureRead_ && measurementView_->model().markImageAsChanged();
}

// Returning false keeps the window open while the question is up; the answer closes it later
// through closeSaveAsImageWindow(). Without changes, or without a service to ask, the window
// closes right away.
bool MeasurementController::windowShouldClose() {
    if (!hasUnsavedChanges() || !services_.unsavedChanges)
        return true;
    services_.unsavedChanges->askToClose(*this);
    return false;
}

void MeasurementController::performClose() {
    window_->close();
}

// Last steps of a window that is certain to close: hand over an edited comment, take down the
// overlay, leave full screen, and announce the release.
void MeasurementController::windowWillClose() {
    if (previewTextCommentController_) {
        // The overlay holds the text as edited there. It is posted when it exists and differs from
        // the one known here, so an untouched comment causes no message. This has to happen before
        // the overlay is closed.
        const std::optional<QString> shown = previewTextCommentController_->comment();
        if (shown && shown != textCommentString_) {
            textCommentString_ = *shown;
            postMeasurementData(
                {{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
                 {key(names::kMeasurementCommentData), *shown},
                 {key(names::kMeasurementFilename), currentImageCompleFilenamePath_}});
        }
        if (previewTextCommentController_->isVisible())
            previewTextCommentController_->closeOverlay();
    }
    if (measurementViewIsFullScreen_)
        leaveFullScreen();
    // Kept last: it asks the receivers to let this controller go, so no member should be used
    // after it.
    center_->post(key(names::kReleaseMeasurementWindow), QVariant::fromValue<QObject*>(this));
}

void MeasurementController::closeWindowSoon() {
    // An answer given while the window is deciding to close must not close it from inside that
    // decision.
    QMetaObject::invokeMethod(
        this, [this] { window_->close(); }, Qt::QueuedConnection);
}

void MeasurementController::discardChangesAndClose() {
    // Cleared before closing, since the close runs through windowShouldClose(), which would find
    // the mark and ask again.
    measurementView_->model().clearMarkImageAsChanged();
    closeWindowSoon();
}

// Carries out the answer of the unsaved-changes sheet. Tag 0 is a cancel: the window stays and a
// waiting quit is called off. Otherwise the row decides: 0 drops the changes, 1 writes them into
// the picture's own file, and any other saves under a new name.
void MeasurementController::closeSaveAsImageWindow(int tag, int row) {
    if (tag == 0) {
        cancelPendingQuit();
        return;
    }
    switch (row) {
    case 0:
        discardChangesAndClose();
        break;
    case 1:
        writeChangesBackAndClose();
        break;
    default:
        saveImageAndClose();
        break;
    }
}

void MeasurementController::saveImageAndClose() {
    if (services_.pictureSaving)
        services_.pictureSaving->saveImageAndClose(*this);
}

void MeasurementController::saveModifiedImage() {
    pictureExport_->saveModifiedImage();
}

void MeasurementController::openShareImageWindow() {
    // Without a mail composer the sheet is not opened at all, because the export needs one as soon
    // as the user sends.
    if (services_.mailComposer)
        pictureExport_->openShareImageWindow();
}

void MeasurementController::cancelPendingQuit() {
    // Outside a quit this does nothing, so the paths on which a save fails or is cancelled can
    // call it without checking first.
    if (processState().applicationTerminating())
        emit pendingQuitCancelled();
}

// Replaces the picture's file with the burned-in version, renews its thumbnail and closes the
// window. The mark is cleared after the write has succeeded; on failure notWritten() logs, warns,
// calls off a pending quit and returns false, and the window stays open with its changes.
bool MeasurementController::writeChangesBackAndClose() {
    const QString& path = currentImageCompleFilenamePath_;
    // Whatever stops the write, the file, its thumbnail and the changes stay as they are and the
    // user can save elsewhere.
    auto notWritten = [this, &path](const QString& reason) {
        systemLogFormat("Could not write the measured picture %@: %@", path, reason);
        QString informative = localizedFormat(QStringLiteral("Could not save image"), path);
        if (!reason.isEmpty())
            informative += QStringLiteral("\n\n") + reason;
        showAlert(QStringLiteral("Warning"), informative);
        cancelPendingQuit();
        return false;
    };
    if (!pictureRead_)
        return notWritten(QString());
    const QImage burnedIn = measurementView_->image();
    // The bytes must match the file's name, so the suffix chooses the encoder, in any letter case:
    // "A.JPG" is written as JPEG. Other types are refused instead of being filled with a foreign
    // format. The JPEG quality is held as a fraction, so 0.85 is passed on as 85.
    const QString extension = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (extension == QLatin1String("png"))
        bytes = SnapshotWriter::encodePng(burnedIn);
    else if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        bytes = SnapshotWriter::encodeJpeg(burnedIn, qRound(jpegQuality_ * 100));
    else
        return notWritten(localizedString(QStringLiteral("Unsupported Picture Type")));
    QString error;
    // With no bytes the write is skipped and error stays empty, so the warning then shows its
    // first sentence without a reason.
    if (bytes.isEmpty() || !writeFileAtomically(path, bytes, &error))
        return notWritten(error);
    // The picture is already written at this point, so a thumbnail that fails or does not exist
    // does not stop the close. While the application quits, the update is not announced.
    const std::optional<QString> thumbnail = writeThumbnail(burnedIn);
    if (thumbnail && !processState().applicationTerminating())
        postMeasurementData({{key(names::kMeasurementAction), key(names::kUpdateThumbnail)},
                             {key(names::kMeasurementFilename), path},
                             {key(names::kMeasurementThumbnailFilename), *thumbnail}});
    measurementView_->model().clearMarkImageAsChanged();
    closeWindowSoon();
    return true;
}

std::optional<QString> MeasurementController::writeThumbnail(const QImage& burnedIn) {
    // The picture's own album: a picture elsewhere has no thumbnail.
    const QFileInfo picture(currentImageCompleFilenamePath_);
    // Thumbnails lie in a folder "tn" beside the picture, as JPEG whatever the picture's own type:
    // album/a.b.png has album/tn/a.b.jpg. The folder is not created when it is absent, and nothing
    // is written then.
    const QFileInfo folder(picture.dir().filePath(QStringLiteral("tn")));
    if (!folder.isDir())
        return std::nullopt;
    const QString thumbnail =
        QDir(folder.filePath()).filePath(picture.completeBaseName() + QStringLiteral(".jpg"));
    const QByteArray bytes = SnapshotWriter::encodeThumbnail(burnedIn);
    if (bytes.isEmpty() || !writeFileAtomically(thumbnail, bytes)) {
        systemLogFormat("Failed to create the updated image thumbnail: %@", thumbnail);
        return std::nullopt;
    }
    return thumbnail;
}

// ---- Printing

void MeasurementController::runPageLayoutForImage() {
    if (services_.printer)
        services_.printer->runPageLayout(window_.get());
}

void MeasurementController::printImage() {
    if (!services_.printer)
        return;
    // Prints the picture as read from the file, without the overlays. The lambda holds its own
    // QImage, which shares the pixels, so it stays valid even if another picture is opened before
    // it is called.
    services_.printer->runPrintPanel(window_.get(),
                                     QFileInfo(currentImageCompleFilenamePath_).completeBaseName(),
                                     [picture = measurementImage_] { return picture; });
}

} // namespace kelvarion
