#pragma once

#include <QDialog>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QFormLayout;
class QLabel;

namespace kelvarion {

// What the real-time and the time-lapse sheets share: the movie folder, the problem line, the
// Start and Cancel buttons below the form, and where the start dictionary goes. Thread: main.
class RecordingSheet : public QDialog {
    Q_OBJECT
public:
    using StartHandler = std::function<void(const QVariantMap&)>;

    bool startRecordingNow() const { return startRecordingNow_; }
    void setMovieFolder(const QUrl& folder) { movieFolder_ = folder; }
    const QUrl& movieFolder() const { return movieFolder_; }
    // Receives the start dictionary; by default it is posted under the sheet's notification.
    void setStartHandler(StartHandler handler) { startHandler_ = std::move(handler); }

    // The Start button.
    virtual void startRecording() = 0;

    QLabel* problemText() const { return problemText_; }

protected:
    RecordingSheet(QWidget* parent, const char* startNotification);

    // Makes the hidden problem line; called where the sheet makes its widgets.
    void makeProblemText();
    void showProblem(const QString& problem);
    // Puts the form, the problem line and the buttons into the sheet.
    void finishLayout(QFormLayout* form);
    // Hands the start dictionary on and closes the sheet.
    void startWith(const QVariantMap& settings);
    // Cancel closes the sheet without a start.
    void cancelSheet();

private:
    const char* startNotification_;
    QLabel* problemText_ = nullptr;
    bool startRecordingNow_ = false;
    QUrl movieFolder_;
    StartHandler startHandler_;
};

} // namespace kelvarion
