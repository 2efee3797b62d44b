/*
 * Gives the recording actions what they need from the rest of the application without letting them
 * see it: calls for the movie library and the product ID go on to the camera side, and status
 * texts and warnings go to the main window. Without a window, texts and warnings are dropped.
 */
#include "app/controller_recording_host.h"

#include "app/controller_camera.h"
#include "app/kelvarion_main_window.h"
#include "platform/strings_table.h"
#include "recording/recording_actions.h"

#include <QLabel>
#include <QMessageBox>

namespace kelvarion {

// The camera side is kept by reference, so it has to outlive this host.
ControllerRecordingHost::ControllerRecordingHost(ControllerCamera& camera)
    : camera_(camera) {
}

void ControllerRecordingHost::setWindow(KelvarionMainWindow* window) {
    window_ = window;
}

QWidget* ControllerRecordingHost::mainWindow() {
    return window_.data();
}

void ControllerRecordingHost::connectTo(RecordingActions& actions) {
    QObject::connect(&actions, &RecordingActions::statusTextChanged, &connections_,
                     [this](const QString& text) {
                         if (window_)
                             window_->statusMessageText()->setText(text);
                     });
    QObject::connect(&actions, &RecordingActions::warningDue, &connections_,
                     [this](const QString& text) { showWarning(text); });
}

void ControllerRecordingHost::showWarning(const QString& text) {
    if (!window_)
        return;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("Warning")),
                        localizedString(QStringLiteral("Warning")), QMessageBox::NoButton, window_);
    alert->setInformativeText(text);
    alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once; the alert deletes itself on closing, so recording goes on while it is
    // shown.
    alert->open();
}

// The result is dropped on purpose: a failed write is reported by the library's own failure
// handler.
void ControllerRecordingHost::addMovieData(const MovieRecord& record) {
    (void)camera_.addMovieData(record);
}

std::int32_t ControllerRecordingHost::firstOrvaKestUSBProductID() const {
    return camera_.setUp().firstOrvaKestUSBProductID();
}

} // namespace kelvarion
