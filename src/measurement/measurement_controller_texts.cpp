// The measurement window's labels, comment, time stamp, scale bar, grid and full screen.
#include "liveview/full_screen_window.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/measurement_window_rules.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// hide() neither deletes the dialog nor clears its widgets, so the entries are still there when
// open() shows the sheet again.
void endSheet(QDialog* sheet) {
    sheet->hide();
}

// The tag kept in the action's data is the on/off state that the toggle methods read back, 0 for
// off and 1 for on. State and title are set together because the title names what the next click
// will do.
void setItemState(QAction* item, int tag, const char* titleKey) {
    item->setData(tag);
    item->setText(localizedString(QString::fromLatin1(titleKey)));
}

} // namespace

// ---- Labels

void MeasurementController::openTextLabelWindow() {
    window_->controls().textLabelWindow->open();
}

// Tag 1 takes the entries over; with another tag the sheet only hides and the model stays as it
// was.
void MeasurementController::closeTextLabelWindow(int tag) {
    const MeasurementWindow::Controls& c = window_->controls();
    if (tag == 1) {
        MeasurementModel& model = measurementView_->model();
        const bool add = c.addTextCheckbox->isChecked();
        const QString first = c.textLabelEntry->toPlainText();
        const QString second = c.textLabelSecondEntry->toPlainText();
        // A label is drawn only when the checkbox is set and its own entry has text, so the two
        // labels are decided separately. With the box set, "A" in the first entry and nothing in
        // the second, the first is drawn and the second is not. With the box cleared, only the
        // draw flags go off and the model's strings stay.
        if (add && !first.isEmpty())
            model.setTextLabelString(first);
        model.setDrawTextLabelString(add && !first.isEmpty());
        if (add && !second.isEmpty())
            model.setTextLabelSecondString(second);
        model.setDrawTextLabelSecondString(add && !second.isEmpty());
    }
    endSheet(c.textLabelWindow);
}

// ---- Comment

bool MeasurementController::isTextCommentsWindowVisible() const {
    return window_->controls().textCommentsWindow->isVisible();
}

void MeasurementController::openTextCommentsWindow() {
    const MeasurementWindow::Controls& c = window_->controls();
    // The overlay can hold a newer comment than the member, so it is read back first. Without this
    // the sheet would offer the older text, and closeTextCommentsWindow would compare the answer
    // with the wrong one. An overlay that returns no comment leaves the stored one in place.
    if (previewTextCommentController_) {
        if (const std::optional<QString> shown = previewTextCommentController_->comment())
            textCommentString_ = *shown;
    }
    c.textCommentEntry->setPlainText(textCommentString_.value_or(QString()));
    c.textCommentEntry->selectAll();
    c.textCommentsWindow->open();
}

void MeasurementController::closeTextCommentsWindow(int tag) {
    const MeasurementWindow::Controls& c = window_->controls();
    // This comes before the tag is tested, so the overlay becomes editable whichever way the sheet
    // is answered.
    if (previewTextCommentController_)
        previewTextCommentController_->setCommentTextFieldEditable(true);
    if (tag == 1) {
        MeasurementModel& model = measurementView_->model();
        const QString entry = c.textCommentEntry->toPlainText();
        const bool imprint = c.imprintTextCommentCheckbox->isChecked();
        if (imprint && !entry.isEmpty()) {
            model.setTextCommentString(entry);
            model.setDrawTextCommentString(true);
        } else if (!imprint) {
            model.setDrawTextCommentString(false);
        }
        // A comment that was never set counts as empty: unset against "" is no change, unset
        // against "x" is one. Clearing "x" is also a change and posts an empty comment.
        const bool changed = textCommentString_ ? entry != *textCommentString_ : !entry.isEmpty();
        if (changed) {
            textCommentString_ = entry;
            if (previewTextCommentController_)
                previewTextCommentController_->setComment(entry);
            postMeasurementData(
                {{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
                 {key(names::kMeasurementCommentData), entry},
                 {key(names::kMeasurementFilename), currentImageCompleFilenamePath_}});
        }
    }
    endSheet(c.textCommentsWindow);
}

void MeasurementController::addTextCommentTextField() {
    CommentOverlay* overlay = previewTextCommentController_.get();
    // An overlay already on screen is left alone, as setting the stored comment again would
    // replace what it shows.
    if (!overlay || overlay->isVisible())
        return;
    overlay->showAbove(window_.get());
    overlay->setCommentTextFieldEditable(true);
    overlay->setComment(textCommentString_.value_or(QString()));
}

void MeasurementController::removeTextCommentTextField() {
    CommentOverlay* overlay = previewTextCommentController_.get();
    // The overlay object is kept, so addTextCommentTextField can show it again.
    if (overlay && overlay->isVisible())
        overlay->closeOverlay();
}

// ---- Time stamp and scale bar

void MeasurementController::enableTimeStamp() {
    measurementView_->model().setDrawTimestamp(true);
}

void MeasurementController::disableTimeStamp() {
    measurementView_->model().setDrawTimestamp(false);
}

void MeasurementController::toggleMeasurementScale() {
    QAction* item = window_->controls().measurementScaleMenuItem;
    // Switching off needs no check. Switching on must pass the magnification gate first, and a
    // refused gate leaves both the menu item and the model unchanged.
    if (item->data().toInt() != 0) {
        setItemState(item, 0, "Measurement Scale Menu Item Add");
        measurementView_->model().setDrawMeasurementScale(false);
        return;
    }
    if (!magnificationGatePasses())
        return;
    setItemState(item, 1, "Measurement Scale Menu Item Remove");
    measurementView_->model().setDrawMeasurementScale(true);
}

// ---- Grid

void MeasurementController::toggleGridLines() {
    QAction* item = window_->controls().gridLineToggleItem;
    if (item->data().toInt() != 0) {
        setItemState(item, 0, "Enable");
        // The model's grid is flipped here, not set to a given state. The item's tag therefore has
        // to change in step with each flip, or the menu would show the opposite of the picture.
        measurementView_->model().toggleGridLines();
        return;
    }
    // The magnification gate is not run when the calibration guard has already refused.
    if (!calibrationGuardPasses() || !magnificationGatePasses())
        return;
    applyChangedMagnificationEntry();
    setItemState(item, 1, "Disable");
    measurementView_->model().toggleGridLines();
}

void MeasurementController::setGridLineDisplay(int tag) {
    const MeasurementWindow::Controls& c = window_->controls();
    // Tags other than 0 and 1 all mean both directions.
    const int mode = tag == 0 ? 0 : tag == 1 ? 1 : 2;
    QAction* chosen = mode == 0   ? c.gridLineDisplayHorizontal
                      : mode == 1 ? c.gridLineDisplayVertical
                                  : c.gridLineDisplayBoth;
    for (QAction* direction :
         {c.gridLineDisplayHorizontal, c.gridLineDisplayVertical, c.gridLineDisplayBoth})
        direction->setChecked(direction == chosen);
    measurementView_->model().setGridLineDisplayMode(mode);
}

void MeasurementController::increaseGridLinePitch() {
    gridLinePitch_ += gridPitchStep(gridLinePitchUnit_);
    if (gridLinePitch_ > 0)
        measurementView_->model().setGridLinePitch(gridLinePitch_);
}

void MeasurementController::decreaseGridLinePitch() {
    // The step depends on the pitch unit, and the member moves even when the result is not
    // positive. If the step were 0.5, a pitch of 0.2 would become -0.3 and be withheld from the
    // model; the next increase would bring it back to 0.2 and pass it on.
    gridLinePitch_ -= gridPitchStep(gridLinePitchUnit_);
    // The view keeps its last positive pitch.
    if (gridLinePitch_ > 0)
        measurementView_->model().setGridLinePitch(gridLinePitch_);
}

void MeasurementController::setGridLinePitch() {
    const MeasurementWindow::Controls& c = window_->controls();
    c.gridLinePitchEntry->setText(QString::number(static_cast<double>(gridLinePitch_), 'f', 3));
    // The sheet proposes the unit now chosen in the window's units popup, not the grid's last one.
    // That popup's index is looked up among the tags of the pitch units, and the first item serves
    // when none matches.
    const int unit = c.measurementUnitsPopupMenu->currentIndex();
    const int item = c.gridLinePitchUnits->findData(unit, MeasurementWindow::kTagRole);
    c.gridLinePitchUnits->setCurrentIndex(item >= 0 ? item : 0);
    c.gridLinePitchWindow->open();
}

void MeasurementController::closeGridLinePitchWindow(int tag) {
    const MeasurementWindow::Controls& c = window_->controls();
    endSheet(c.gridLinePitchWindow);
    // The entry takes 0.001 to 10000 only; anything else is no answer.
    if (tag != 1 || !c.gridLinePitchEntry->hasAcceptableInput())
        return;
    MeasurementModel& model = measurementView_->model();
    // The unit is also kept in the member because the increase and decrease steps are taken from
    // it.
    gridLinePitchUnit_ = c.gridLinePitchUnits->currentData(MeasurementWindow::kTagRole).toInt();
    model.setGridLineUnit(gridLinePitchUnit_);
    gridLinePitch_ = typedNumber(c.gridLinePitchEntry->text());
    model.setGridLinePitch(gridLinePitch_);
}

// ---- Full screen

QWidget* MeasurementController::fullScreenWindow() const {
    // Null unless the view is in full screen, since leaveFullScreen releases the pointer.
    return fullScreenWindow_.get();
}

void MeasurementController::toggleMeasurementFullScreen() {
    if (measurementViewIsFullScreen_)
        leaveFullScreen();
    else
        enterFullScreen();
}

void MeasurementController::enterFullScreen() {
    const std::optional<QRect> screen = services_.mainScreenFrame();
    if (!screen || screen->isEmpty())
        return;
    const QRectF frame = fullScreenViewFrame(QSizeF(screen->size()), imageSize());
    // Saved before the view is moved, because the full-screen geometry replaces it;
    // leaveFullScreen restores it from here.
    measurementViewRect_ = measurementView_->geometry();
    fullScreenWindow_ = std::make_unique<FullScreenWindow>(center_);
    fullScreenWindow_->setObjectName(QStringLiteral("measurementFullScreenWindow"));
    fullScreenWindow_->setGeometry(*screen);
    measurementView_->setParent(fullScreenWindow_.get());
    measurementView_->setGeometry(frame.toRect());
    // setParent() hides a widget, so the view must be shown again after each move between windows.
    measurementView_->show();
    fullScreenWindow_->show();
    fullScreenWindow_->raise();
    fullScreenWindow_->activateWindow();
    measurementView_->setFocus();
    measurementViewIsFullScreen_ = true;
    scaleViewToFrame();
    // The view gets the unrounded frame size, while its widget geometry was rounded to whole
    // pixels.
    measurementView_->setFullScreenMode(true, frame.size());
}

// Needs an existing full-screen window, which toggleMeasurementFullScreen ensures by testing the
// flag first.
void MeasurementController::leaveFullScreen() {
    fullScreenWindow_->hide();
    measurementViewIsFullScreen_ = false;
    measurementView_->setFullScreenMode(false, {});
    // The view must leave the full-screen window before that window is deleted, as a QObject
    // deletes its children with it.
    measurementView_->setParent(window_->controls().viewArea);
    measurementView_->setGeometry(measurementViewRect_);
    measurementView_->show();
    // The window may have changed size meanwhile.
    placeView();
    // Esc may have come from inside the full-screen window: it goes once its event is handled.
    fullScreenWindow_.release()->deleteLater();
    if (window_->isVisible())
        window_->activateWindow();
}

// ---- Help

void MeasurementController::openMeasurementHelp() {
    // open() returns at once, so the box lives on the heap and deletes itself when closed. It is
    // not stored in alert_, so currentAlert() does not report it.
    auto* help = new QMessageBox(
        QMessageBox::Information, localizedString(QStringLiteral("Measurement Help")),
        localizedString(QStringLiteral("Measurement Help")), QMessageBox::Ok, window_.get());
    help->setInformativeText(localizedString(QStringLiteral("Measurement Help Text")));
    help->setWindowModality(Qt::WindowModal);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->open();
}

} // namespace kelvarion
