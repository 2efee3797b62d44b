#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelvarion {

class ValueStepper;

// The live overlay's controls, run as a window-modal sheet on the main window: tools, line width,
// clearing, units, magnification with its calibrated value and the calibration popup, help, the
// grid with its pitch and style, the scale bar, and the close button. Popup items carry their
// tag (and the tools their kind) as MeasurementWindow's do. Closing the sheet any way is its close
// button. Thread: main.
class LiveMeasurementWindow : public QDialog {
    Q_OBJECT
public:
    struct Controls {
        QComboBox* toolsPopupMenu = nullptr;
        QComboBox* lineWidthPopupMenu = nullptr;
        QToolButton* clearMeasurementPopupMenu = nullptr;
        QAction* clearPreviousDrawingItem = nullptr;
        QAction* clearAllDrawingsItem = nullptr;
        QAction* clearPreviousMeasurementItem = nullptr;
        QAction* clearAllMeasurementsItem = nullptr;
        QComboBox* measurementUnitsPopupMenu = nullptr;
        QLabel* magnificationTitleField = nullptr;
        QLineEdit* magnificationTextEntry = nullptr;
        QLabel* adjustedMagnificationTitleField = nullptr;
        QLabel* adjustedMagnificationLevelText = nullptr;
        QComboBox* calibrationSettingsPopupMenu = nullptr;
        QPushButton* measurementHelpButton = nullptr;
        QCheckBox* gridLineCheckbox = nullptr;
        ValueStepper* pitchStepper = nullptr;
        QLineEdit* pitchTextEntry = nullptr;
        QLabel* pitchLabel = nullptr;
        QComboBox* gridLineStylePopupMenu = nullptr;
        QLabel* styleLabel = nullptr;
        QCheckBox* measurementScaleCheckbox = nullptr;
        QPushButton* closeButton = nullptr;
    };

    explicit LiveMeasurementWindow(QWidget* parent = nullptr);
    ~LiveMeasurementWindow() override;

    const Controls& controls() const { return c_; }

signals:
    // The close button, Esc or the window's own close: closeLiveMeasurementControls:.
    void closeRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    Controls c_;
};

} // namespace kelvarion
