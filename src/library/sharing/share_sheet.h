#pragma once

#include <QDialog>

class QComboBox;
class QProgressBar;
class QPushButton;

namespace kelvarion {

// The e-mail sheet: the export size of the pictures sent (their own size, or JPEG copies at one
// of the export sizes), the progress indicator that runs while the copies are made, and the
// buttons Cancel (tag 0) and Share (tag 1). Either button, Esc and the close box answer through
// answered(); while busy, nothing answers. Thread: main.
class ShareSheet : public QDialog {
    Q_OBJECT
public:
    explicit ShareSheet(QWidget* window);

    QComboBox* imageSizePopupMenu() const { return imageSizePopupMenu_; }
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    QPushButton* shareButton() const { return shareButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    int sizeIndex() const;

    // Runs the sheet, window-modal on its window.
    void begin();
    // The progress indicator runs (total 0: without a known end) and the controls rest; off,
    // they work again and the indicator is hidden.
    void setBusy(bool busy, int total = 0);
    void setProgress(int done);
    bool busy() const { return busy_; }

    // Esc and the close box: Cancel, unless busy.
    void reject() override;

signals:
    void answered(int tag);

private:
    QComboBox* imageSizePopupMenu_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
    QPushButton* shareButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool busy_ = false;
};

} // namespace kelvarion
