#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvarion {

// The calibration window's layout: the picture being calibrated and the capture button, the
// typed magnification, the known length with its units, the title and the add button, the status
// line, and the stored calibrations with delete, delete-all and help. It reports its closing; its
// controller does the rest. Thread: main.
class CalibrationWindow : public QWidget {
    Q_OBJECT
public:
    struct Controls {
        QPushButton* captureImageButton = nullptr;
        QLineEdit* magnificationTextEntry = nullptr;
        QLineEdit* lengthTextEntry = nullptr;
        QLineEdit* titleTextEntry = nullptr;
        QLabel* calibrationStatusText = nullptr;
        QLabel* unitOfMeasurementsText = nullptr;
        QLabel* useThisImageForCalibration = nullptr;
        QComboBox* calibrationTitlesPopupMenu = nullptr;
        QPushButton* addCalibrationButton = nullptr;
        QPushButton* deleteCalibrationButton = nullptr;
        QPushButton* deleteAllButton = nullptr;
        QPushButton* helpButton = nullptr;
    };

    explicit CalibrationWindow(QWidget* parent = nullptr);
    ~CalibrationWindow() override;

    const Controls& controls() const { return c_; }

signals:
    // The window is about to close (windowWillClose:).
    void willClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Controls c_;
};

} // namespace kelvarion
