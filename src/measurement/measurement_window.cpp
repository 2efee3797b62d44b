/*
 * Builds the measurement window's widgets and reports its events as signals, holding no measuring
 * state of its own. The constructor lays out the control rows and then the three sheets, filling
 * c_ with pointers to widgets that the window's child tree owns. From then on control flows
 * outward: sheet buttons emit the closed signals with their tags, and window events emit moved,
 * resized, becameMain and willClose. The static helpers fill popups and menus whose item order
 * must agree with the two index constants at the top.
 */
#include "measurement/measurement_window.h"

#include "platform/strings_table.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvarion {

namespace {

// Clear items from here on concern measurements; tools from here on measure.
constexpr int kFirstMeasurementClearIndex = 3;
// Index 6 is the disabled title row, not a tool, so cutting from here takes the title along with
// the nine tools and leaves the separator at 5 as the last entry.
constexpr int kFirstMeasuringToolIndex = 6;

// The keys are read as UTF-8 because some hold the one-character ellipsis, as in "Text Labels…",
// which a Latin-1 conversion would garble.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Tags repeat between kinds: tag 1 is both Freehand Drawing and Line Measurement. A choice is
// therefore known only from both roles together, which is how applyChosenTool reads it.
void addItem(QComboBox* popup, const char* key, int tag,
             MeasurementWindow::ToolKind kind = MeasurementWindow::NoTool) {
    popup->addItem(text(key));
    const int index = popup->count() - 1;
    popup->setItemData(index, tag, MeasurementWindow::kTagRole);
    popup->setItemData(index, kind, MeasurementWindow::kToolKindRole);
}

void disableItem(QComboBox* popup, int index) {
    if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(false);
}

// InstantPopup opens the menu on a press, so the button triggers no action of its own. setMenu
// takes no ownership, which is why the menu is made a child of the button and goes away with it.
QToolButton* menuButton(const char* key, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text(key));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

QAction* taggedAction(QMenu* menu, const char* key, int tag) {
    QAction* action = menu->addAction(text(key));
    action->setData(tag);
    return action;
}

} // namespace

MeasurementWindow::MeasurementWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("measurementWindow"));
    // Closing only hides the window, so the pointers in c_ stay valid and it can be shown again;
    // deleting it is up to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    buildLabelSheet();
    buildCommentSheet();
    buildPitchSheet();
}

MeasurementWindow::~MeasurementWindow() = default;

QLabel* MeasurementWindow::plainLabel(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// setCurrentIndex emits currentIndexChanged even when called from code; the blocker drops that
// signal, so syncing the popup cannot run its handlers. An index past the end leaves the selection
// alone, while -1 passes the test and clears it.
void MeasurementWindow::selectQuietly(QComboBox* popup, int index) {
    const QSignalBlocker blocker(popup);
    if (index < popup->count())
        popup->setCurrentIndex(index);
}

// Both loops run from the end, so a removal does not shift the indexes still to visit.
// removeAction only detaches an action: the menu still owns it, so pointers to it in ClearItems
// and Controls stay valid. A second call finds nothing left to remove.
void MeasurementWindow::removeMeasuringItems(QComboBox* tools, QToolButton* clear) {
    while (tools->count() > kFirstMeasuringToolIndex)
        tools->removeItem(tools->count() - 1);
    QMenu* menu = clear->menu();
    const QList<QAction*> items = menu->actions();
    for (qsizetype index = items.size() - 1; index >= kFirstMeasurementClearIndex; --index)
        menu->removeAction(items[index]);
}

// The popup must be empty on entry: the separator and the disabled title are addressed by the
// fixed indexes 5 and 6. A drawing tool added before the separator shifts both, so these numbers
// and kFirstMeasuringToolIndex have to move with it.
void MeasurementWindow::addToolItems(QComboBox* t) {
    addItem(t, "No Tool", 0);
    addItem(t, "Freehand Drawing", 1, DrawingTool);
    addItem(t, "Line Drawing", 2, DrawingTool);
    addItem(t, "Oval Drawing", 3, DrawingTool);
    addItem(t, "Rectangle Drawing", 4, DrawingTool);
    t->insertSeparator(5);
    addItem(t, "Measuring Tools", 0);
    disableItem(t, 6);
    addItem(t, "Line Measurement", 1, MeasuringTool);
    addItem(t, "Continuous Line Measurement", 2, MeasuringTool);
    addItem(t, "Three-Point Angle Measurement", 3, MeasuringTool);
    addItem(t, "Two-Line Angle Measurement", 4, MeasuringTool);
    addItem(t, "Radius Circle Measurement", 5, MeasuringTool);
    addItem(t, "Diameter Circle Measurement", 6, MeasuringTool);
    addItem(t, "Three-Point Circle Measurement", 7, MeasuringTool);
    addItem(t, "Polygon Area Measurement", 8, MeasuringTool);
    addItem(t, "Freehand Area Measurement", 9, MeasuringTool);
}

// The widths skip 7 and 9, so the row does not give the width: row 6 holds 8 and row 7 holds 10.
// Read the width from kTagRole.
void MeasurementWindow::addLineWidthItems(QComboBox* popup) {
    for (int width : {1, 2, 3, 4, 5, 6, 8, 10}) {
        popup->addItem(QString::number(width));
        popup->setItemData(popup->count() - 1, width, kTagRole);
    }
}

// These items carry no tag, so the row itself is the units code: 0 millimeters, 1 micrometers, 2
// inches, 3 milli-inches. The pitch sheet's popup repeats the same order.
void MeasurementWindow::addUnitItems(QComboBox* popup) {
    for (const char* unit : {"Millimeters", "Micrometers", "Inches", "MilliInches"})
        popup->addItem(text(unit));
}

// Section titles are actions too and count as menu positions: title 0, drawings 1 and 2, title 3,
// measurements 4 and 5. removeMeasuringItems cuts by position, so another drawing item here must
// raise kFirstMeasurementClearIndex.
MeasurementWindow::ClearItems MeasurementWindow::makeClearButton(QWidget* parent) {
    ClearItems items;
    items.button = menuButton("Clear", parent);
    items.button->setObjectName(QStringLiteral("clearMeasurementPopupMenu"));
    QMenu* clear = items.button->menu();
    clear->addSection(text("Drawings"));
    items.previousDrawing = clear->addAction(text("Undo Drawing"));
    items.allDrawings = clear->addAction(text("Clear All Drawings"));
    clear->addSection(text("Measurements"));
    items.previousMeasurement = clear->addAction(text("Undo Measurement"));
    items.allMeasurements = clear->addAction(text("Clear All Measurements"));
    return items;
}

void MeasurementWindow::buildControls() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* tools = new QHBoxLayout;
    c_.toolsPopupMenu = new QComboBox(this);
    c_.toolsPopupMenu->setObjectName(QStringLiteral("toolsPopupMenu"));
    addToolItems(c_.toolsPopupMenu);
    tools->addWidget(c_.toolsPopupMenu);

    c_.lineWidthPopupMenu = new QComboBox(this);
    c_.lineWidthPopupMenu->setObjectName(QStringLiteral("lineWidthPopupMenu"));
    addLineWidthItems(c_.lineWidthPopupMenu);
    c_.lineWidthPopupMenu->setToolTip(text("Line Width"));
    tools->addWidget(c_.lineWidthPopupMenu);

    const ClearItems clear = makeClearButton(this);
    c_.clearMeasurementPopupMenu = clear.button;
    c_.clearPreviousDrawingItem = clear.previousDrawing;
    c_.clearAllDrawingsItem = clear.allDrawings;
    c_.clearPreviousMeasurementItem = clear.previousMeasurement;
    c_.clearAllMeasurementsItem = clear.allMeasurements;
    tools->addWidget(c_.clearMeasurementPopupMenu);

    c_.textsPopupButton = menuButton("Texts", this);
    c_.textsPopupButton->setObjectName(QStringLiteral("textsPopupButton"));
    QMenu* texts = c_.textsPopupButton->menu();
    c_.textLabelItem = texts->addAction(text("Text Labels…"));
    c_.textCommentItem = texts->addAction(text("Text Comment…"));
    texts->addSeparator();
    c_.enableTimeStampItem = texts->addAction(text("Show Time Stamp"));
    c_.disableTimeStampItem = texts->addAction(text("Hide Time Stamp"));
    texts->addSeparator();
    c_.measurementScaleMenuItem = taggedAction(texts, "Measurement Scale Menu Item Add", 0);
    tools->addWidget(c_.textsPopupButton);

    c_.gridLinePopupButton = menuButton("Grid", this);
    c_.gridLinePopupButton->setObjectName(QStringLiteral("gridLinePopupButton"));
    QMenu* grid = c_.gridLinePopupButton->menu();
    c_.gridLineToggleItem = taggedAction(grid, "Enable", 0);
    grid->addSeparator();
    c_.gridLineDisplayHorizontal = taggedAction(grid, "Horizontal Grid Lines", 0);
    c_.gridLineDisplayVertical = taggedAction(grid, "Vertical Grid Lines", 1);
    c_.gridLineDisplayBoth = taggedAction(grid, "Horizontal and Vertical Grid Lines", 2);
    // The three directions are checkable but share no action group, so checking one does not
    // uncheck the others. Keeping a single check mark is up to the code that handles the click.
    for (QAction* direction :
         {c_.gridLineDisplayHorizontal, c_.gridLineDisplayVertical, c_.gridLineDisplayBoth})
        direction->setCheckable(true);
    // The view starts with both directions.
    c_.gridLineDisplayBoth->setChecked(true);
    grid->addSeparator();
    c_.increaseGridLinePitchItem = grid->addAction(text("Increase Grid Pitch"));
    c_.decreaseGridLinePitchItem = grid->addAction(text("Decrease Grid Pitch"));
    c_.setGridLinePitchItem = grid->addAction(text("Set Grid Pitch…"));
    tools->addWidget(c_.gridLinePopupButton);

    c_.fullScreenButton = new QPushButton(text("Full Screen"), this);
    c_.fullScreenButton->setObjectName(QStringLiteral("fullScreenButton"));
    tools->addWidget(c_.fullScreenButton);
    c_.magnifierButton = new QPushButton(text("Magnifier"), this);
    c_.magnifierButton->setObjectName(QStringLiteral("magnifierButton"));
    tools->addWidget(c_.magnifierButton);
    // The stretch takes the spare width, which keeps the tools at the left and the busy bar and
    // help button at the right edge.
    tools->addStretch(1);
    c_.loadingIndicator = new QProgressBar(this);
    c_.loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    c_.loadingIndicator->setRange(0, 0);
    c_.loadingIndicator->setTextVisible(false);
    c_.loadingIndicator->setFixedWidth(60);
    tools->addWidget(c_.loadingIndicator);
    c_.measurementHelpButton = new QPushButton(text("?"), this);
    c_.measurementHelpButton->setObjectName(QStringLiteral("measurementHelpButton"));
    c_.measurementHelpButton->setToolTip(text("Measurement Help"));
    tools->addWidget(c_.measurementHelpButton);
    column->addLayout(tools);

    auto* scales = new QHBoxLayout;
    c_.magnificationTitleField = plainLabel(text("Magnification:"), this);
    scales->addWidget(c_.magnificationTitleField);
    c_.magnificationTextEntry = new QLineEdit(this);
    c_.magnificationTextEntry->setObjectName(QStringLiteral("magnificationTextEntry"));
    c_.magnificationTextEntry->setFixedWidth(80);
    scales->addWidget(c_.magnificationTextEntry);
    c_.adjustedMagnificationTitleField = plainLabel(text("Adjusted:"), this);
    scales->addWidget(c_.adjustedMagnificationTitleField);
    c_.adjustedMagnificationLevelText = plainLabel(QString(), this);
    c_.adjustedMagnificationLevelText->setObjectName(
        QStringLiteral("adjustedMagnificationLevelText"));
    c_.adjustedMagnificationLevelText->setMinimumWidth(60);
    scales->addWidget(c_.adjustedMagnificationLevelText);

    c_.calibrationSettingsPopupMenu = new QComboBox(this);
    c_.calibrationSettingsPopupMenu->setObjectName(QStringLiteral("calibrationSettingsPopupMenu"));
    c_.calibrationSettingsPopupMenu->addItem(text("Calibration Setting None"));
    c_.calibrationSettingsPopupMenu->addItem(text("Open Calibration Manager"));
    scales->addWidget(c_.calibrationSettingsPopupMenu);

    c_.measurementUnitsPopupMenu = new QComboBox(this);
    c_.measurementUnitsPopupMenu->setObjectName(QStringLiteral("measurementUnitsPopupMenu"));
    addUnitItems(c_.measurementUnitsPopupMenu);
    scales->addWidget(c_.measurementUnitsPopupMenu);
    scales->addStretch(1);
    c_.fileResolutionText = plainLabel(QString(), this);
    c_.fileResolutionText->setObjectName(QStringLiteral("fileResolutionText"));
    scales->addWidget(c_.fileResolutionText);
    column->addLayout(scales);

    c_.viewArea = new QWidget(this);
    c_.viewArea->setObjectName(QStringLiteral("measurementViewArea"));
    c_.viewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    c_.viewArea->setMinimumSize(160, 120);
    // Both control rows have stretch 0, so extra height goes to the picture area.
    column->addWidget(c_.viewArea, 1);
}

// Makes an empty sheet with Cancel and OK. closed points to one of the window's signals, and
// calling it emits that signal with the tag. The buttons neither accept nor reject the dialog, so
// hiding it is left to whoever handles the signal; hiding it through reject() emits the signal
// with 0 once more.
QDialog* MeasurementWindow::makeSheet(const QString& titleKey,
                                      void (MeasurementWindow::*closed)(int)) {
    auto* sheet = new QDialog(this);
    sheet->setWindowTitle(localizedString(titleKey));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setModal(false);
    auto* layout = new QVBoxLayout(sheet);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int tag : {0, 1}) {
        auto* button = new QPushButton(text(tag == 1 ? "OK" : "Cancel"), sheet);
        button->setProperty("tag", tag);
        button->setAutoDefault(tag == 1);
        button->setDefault(tag == 1);
        connect(button, &QPushButton::clicked, this, [this, closed, tag] { (this->*closed)(tag); });
        buttons->addWidget(button);
    }
    // Esc and the window's close button cancel.
    connect(sheet, &QDialog::rejected, this, [this, closed] { (this->*closed)(0); });
    // The button row is the layout's only entry here. The builders insert their content at 0 and
    // 1, which places it above the buttons.
    layout->addLayout(buttons);
    return sheet;
}

// Returns the first push button whose tag matches, or null. An unset property also reads as 0, so
// a push button added to a sheet without a tag could be taken for Cancel.
QPushButton* MeasurementWindow::sheetButton(QDialog* sheet, int tag) {
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->property("tag").toInt() == tag)
            return button;
    return nullptr;
}

void MeasurementWindow::buildLabelSheet() {
    c_.textLabelWindow =
        makeSheet(QStringLiteral("Text Labels"), &MeasurementWindow::textLabelSheetClosed);
    c_.textLabelWindow->setObjectName(QStringLiteral("textLabelWindow"));
    // The unchecked cast relies on makeSheet giving each sheet a QVBoxLayout; another layout there
    // would break all three builders.
    auto* layout = static_cast<QVBoxLayout*>(c_.textLabelWindow->layout());
    auto* form = new QFormLayout;
    c_.textLabelEntry = new QPlainTextEdit(c_.textLabelWindow);
    c_.textLabelSecondEntry = new QPlainTextEdit(c_.textLabelWindow);
    for (QPlainTextEdit* entry : {c_.textLabelEntry, c_.textLabelSecondEntry}) {
        entry->setLineWrapMode(QPlainTextEdit::NoWrap);
        entry->setFixedHeight(56);
    }
    form->addRow(text("First Label:"), c_.textLabelEntry);
    form->addRow(text("Second Label:"), c_.textLabelSecondEntry);
    layout->insertLayout(0, form);
    c_.addTextCheckbox = new QCheckBox(text("Add Text Labels to Picture"), c_.textLabelWindow);
    c_.addTextCheckbox->setChecked(true);
    layout->insertWidget(1, c_.addTextCheckbox);
}

void MeasurementWindow::buildCommentSheet() {
    c_.textCommentsWindow =
        makeSheet(QStringLiteral("Text Comment"), &MeasurementWindow::textCommentSheetClosed);
    c_.textCommentsWindow->setObjectName(QStringLiteral("textCommentsWindow"));
    auto* layout = static_cast<QVBoxLayout*>(c_.textCommentsWindow->layout());
    c_.textCommentEntry = new QPlainTextEdit(c_.textCommentsWindow);
    c_.textCommentEntry->setLineWrapMode(QPlainTextEdit::NoWrap);
    c_.textCommentEntry->setMinimumSize(320, 90);
    layout->insertWidget(0, c_.textCommentEntry);
    c_.imprintTextCommentCheckbox =
        new QCheckBox(text("Imprint Comment into Picture"), c_.textCommentsWindow);
    layout->insertWidget(1, c_.imprintTextCommentCheckbox);
}

void MeasurementWindow::buildPitchSheet() {
    c_.gridLinePitchWindow =
        makeSheet(QStringLiteral("Grid Pitch"), &MeasurementWindow::gridLinePitchSheetClosed);
    c_.gridLinePitchWindow->setObjectName(QStringLiteral("gridLinePitchWindow"));
    auto* layout = static_cast<QVBoxLayout*>(c_.gridLinePitchWindow->layout());
    auto* row = new QHBoxLayout;
    c_.gridLinePitchEntry = new QLineEdit(c_.gridLinePitchWindow);
    auto* validator = new QDoubleValidator(0.001, 10000.0, 3, c_.gridLinePitchEntry);
    // Digits as typed anywhere, whatever the locale.
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    c_.gridLinePitchEntry->setValidator(validator);
    row->addWidget(c_.gridLinePitchEntry);
    c_.gridLinePitchUnits = new QComboBox(c_.gridLinePitchWindow);
    int code = 0;
    for (const char* unit : {"Millimeters", "Micrometers", "Inches", "MilliInches"}) {
        c_.gridLinePitchUnits->addItem(text(unit));
        c_.gridLinePitchUnits->setItemData(code, code, kTagRole);
        ++code;
    }
    row->addWidget(c_.gridLinePitchUnits);
    layout->insertLayout(0, row);
    // Looked up before the connection below because the slot dereferences it. textChanged also
    // fires for text set from code, so filling the entry updates the button just as typing does.
    c_.gridLinePitchConfirm = sheetButton(c_.gridLinePitchWindow, 1);
    // A pitch out of 0.001 to 10000 cannot be confirmed.
    connect(c_.gridLinePitchEntry, &QLineEdit::textChanged, this, [this] {
        c_.gridLinePitchConfirm->setEnabled(c_.gridLinePitchEntry->hasAcceptableInput());
    });
}

// ActivationChange arrives both when the window gains and when it loses activation; the
// isActiveWindow test lets only the gain through.
void MeasurementWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit becameMain();
}

// Without a shouldClose_ callback a close is granted. A refusal ignores the event, which keeps the
// window open, and returns before willClose. After a granted close Qt hides the window only once
// this handler has returned, so slots connected directly to willClose run while it is still in
// place.
void MeasurementWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose_ && !shouldClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    emit willClose();
}

void MeasurementWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

// Qt runs the window's layout before it delivers the resize event, so viewArea already has its new
// geometry when the signal goes out.
void MeasurementWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

} // namespace kelvarion
