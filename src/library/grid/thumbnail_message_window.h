#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace kelvarion {

// The "Loading Thumbnails" sheet: a text and a running progress indicator, shown window-modal on
// the main window while a grid is reloaded. Thread: main.
class ThumbnailMessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit ThumbnailMessageWindow(QWidget* parent);

    void setMessage(const QString& text);
    QString message() const;
    void startIndicator();
    void stopIndicator();
    bool indicatorRunning() const;

protected:
    // The sheet goes when its work is done, not on Esc.
    void reject() override {}

private:
    QLabel* thumbnailMessageText_;
    QProgressBar* thumbnailLoadingIndicator_;
};

} // namespace kelvarion
