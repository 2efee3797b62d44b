#pragma once

#include <QComboBox>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kelvarion {

// The measurement window's layout: two rows of controls above an area that holds the picture's
// view, and the label, comment and pitch sheets. Popup items carry their tag (and the tools their
// kind) as item data; sheet buttons carry a "tag" property, 1 to confirm and 0 to cancel. The
// window reports its moves, resizes, activation and closing; its controller does the rest.
// Thread: main.
class MeasurementWindow : public QWidget {
    Q_OBJECT
public:
    // Item data roles of the popups.
    static constexpr int kTagRole = Qt::UserRole;
    static constexpr int kToolKindRole = Qt::UserRole + 1;
    enum ToolKind { NoTool = 0, DrawingTool = 1, MeasuringTool = 2 };

    struct Controls {
        QWidget* viewArea = nullptr; // no layout: the controller places the view
        QLineEdit* magnificationTextEntry = nullptr;
        QLabel* magnificationTitleField = nullptr;
        QLabel* adjustedMagnificationLevelText = nullptr;
        QLabel* adjustedMagnificationTitleField = nullptr;
        QLabel* fileResolutionText = nullptr;
        QComboBox* toolsPopupMenu = nullptr;
        QComboBox* calibrationSettingsPopupMenu = nullptr;
        QComboBox* measurementUnitsPopupMenu = nullptr;
        QToolButton* clearMeasurementPopupMenu = nullptr;
        QComboBox* lineWidthPopupMenu = nullptr;
        QPushButton* measurementHelpButton = nullptr;
        QToolButton* textsPopupButton = nullptr;
        QToolButton* gridLinePopupButton = nullptr;
        QPushButton* fullScreenButton = nullptr;
        QPushButton* magnifierButton = nullptr;
        QProgressBar* loadingIndicator = nullptr;

        // Clear items: 0 and 3 are section titles, 1-2 concern drawings and 3-5 measurements.
        QAction* clearPreviousDrawingItem = nullptr;
        QAction* clearAllDrawingsItem = nullptr;
        QAction* clearPreviousMeasurementItem = nullptr;
        QAction* clearAllMeasurementsItem = nullptr;
        // Texts menu.
        QAction* textLabelItem = nullptr;
        QAction* textCommentItem = nullptr;
        QAction* enableTimeStampItem = nullptr;
        QAction* disableTimeStampItem = nullptr;
        QAction* measurementScaleMenuItem = nullptr;
        // Grid menu.
        QAction* gridLineToggleItem = nullptr;
        QAction* gridLineDisplayHorizontal = nullptr;
        QAction* gridLineDisplayVertical = nullptr;
        QAction* gridLineDisplayBoth = nullptr;
        QAction* increaseGridLinePitchItem = nullptr;
        QAction* decreaseGridLinePitchItem = nullptr;
        QAction* setGridLinePitchItem = nullptr;

        // Label sheet.
        QDialog* textLabelWindow = nullptr;
        QPlainTextEdit* textLabelEntry = nullptr;
        QPlainTextEdit* textLabelSecondEntry = nullptr;
        QCheckBox* addTextCheckbox = nullptr;
        // Comment sheet.
        QDialog* textCommentsWindow = nullptr;
        QPlainTextEdit* textCommentEntry = nullptr;
        QCheckBox* imprintTextCommentCheckbox = nullptr;
        // Pitch sheet.
        QDialog* gridLinePitchWindow = nullptr;
        QLineEdit* gridLinePitchEntry = nullptr;
        QComboBox* gridLinePitchUnits = nullptr;
        QPushButton* gridLinePitchConfirm = nullptr;
    };

    explicit MeasurementWindow(QWidget* parent = nullptr);
    ~MeasurementWindow() override;

    const Controls& controls() const { return c_; }

    // The popups and the clear button as both measuring windows (a picture's and the live
    // overlay's controls) have them: the tools with their tags and kinds (a separator at 5, the
    // measuring tools' title at 6, the measuring tools from 7), the line widths, the units by
    // Units code; clear items 0 and 3 are section titles.
    static void addToolItems(QComboBox* popup);
    static void addLineWidthItems(QComboBox* popup);
    static void addUnitItems(QComboBox* popup);
    struct ClearItems {
        QToolButton* button = nullptr;
        QAction* previousDrawing = nullptr;
        QAction* allDrawings = nullptr;
        QAction* previousMeasurement = nullptr;
        QAction* allMeasurements = nullptr;
    };
    static ClearItems makeClearButton(QWidget* parent);
    // A label of plain text.
    static QLabel* plainLabel(const QString& title, QWidget* parent);
    // Shows the item without telling anyone (the popup's activated signal stays quiet).
    static void selectQuietly(QComboBox* popup, int index);
    // Takes the measuring tools out of the tools popup and the measurements' items out of the clear
    // menu, for a camera that does not measure.
    static void removeMeasuringItems(QComboBox* tools, QToolButton* clear);
    // Runs the tool chosen in the popup on the controller: its drawing mode, its measurement mode,
    // or no tool.
    template <class Controller>
    static void applyChosenTool(const QComboBox* tools, Controller& controller);
    // The sheet's buttons; the one with the tag.
    static QPushButton* sheetButton(QDialog* sheet, int tag);

    // windowShouldClose: a close the answer refuses leaves the window open.
    void setShouldClose(std::function<bool()> shouldClose) {
        shouldClose_ = std::move(shouldClose);
    }

signals:
    void moved();
    void resized();
    // The window became the active window (windowDidBecomeMain:).
    void becameMain();
    // The close was granted; the window is about to hide (windowWillClose:).
    void willClose();
    // A sheet button was clicked, with its tag.
    void textLabelSheetClosed(int tag);
    void textCommentSheetClosed(int tag);
    void gridLinePitchSheetClosed(int tag);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildLabelSheet();
    void buildCommentSheet();
    void buildPitchSheet();
    QDialog* makeSheet(const QString& titleKey, void (MeasurementWindow::*closed)(int));

    Controls c_;
    std::function<bool()> shouldClose_;
};

template <class Controller>
void MeasurementWindow::applyChosenTool(const QComboBox* tools, Controller& controller) {
    const int index = tools->currentIndex();
    const int tag = tools->itemData(index, kTagRole).toInt();
    switch (tools->itemData(index, kToolKindRole).toInt()) {
    case DrawingTool:
        controller.setDrawingMode(tag);
        break;
    case MeasuringTool:
        controller.setMeasurementMode(tag);
        break;
    default:
        controller.disableTools();
        break;
    }
}

} // namespace kelvarion
