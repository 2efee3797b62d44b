#pragma once

#include "library/sharing/save_as_controller.h"
#include "library/sharing/share_email_controller.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace kelvarion {

class MailComposer;
class SettingsStore;

// The application controller's save-as panel and e-mail sheet for pictures of the grid: each is
// made when none is there and released (deleteLater) when it reports closing. Also the mail
// program hand-off that they and the measurement windows use: the desktop's, made on first use,
// unless one was given. Thread: main.
class SharingPanels {
public:
    struct Services {
        SettingsStore* settings = nullptr;
        // Null: the desktop's (its portal, else xdg-email).
        MailComposer* mailComposer = nullptr;
    };

    explicit SharingPanels(Services services);
    ~SharingPanels();
    SharingPanels(const SharingPanels&) = delete;
    SharingPanels& operator=(const SharingPanels&) = delete;

    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // A copy of the picture through the save panel on the main window.
    void saveImageAs(const QString& path);
    // The e-mail sheet on the main window for the pictures (full paths, in selection order).
    void shareSelectedImageClips(const QStringList& paths);
    // "Release This Window Notification" of the two: true when tag was one of theirs.
    bool releaseThisWindow(const QString& tag);

    MailComposer& mailComposer();
    SaveAsController* saveAsController() const { return saveAsController_; }
    ShareEmailController* shareEmailController() const { return shareEmailController_; }

private:
    Services services_;
    std::unique_ptr<MailComposer> ownComposer_;
    QPointer<QWidget> mainWindow_;
    QPointer<SaveAsController> saveAsController_;
    QPointer<ShareEmailController> shareEmailController_;
};

} // namespace kelvarion
