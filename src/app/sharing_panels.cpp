/*
 * Makes the save-as panel and the e-mail sheet on demand, reuses one that is still there, and lets
 * go of it when its closing tag arrives.
 */
#include "app/sharing_panels.h"

#include "platform/mail_composer.h"
#include "platform/notification_names.h"

namespace kelvarion {

SharingPanels::SharingPanels(Services services)
    : services_(services) {
}

// The controllers go here, before the members are destroyed, because the e-mail controller was
// given the address of a composer that ownComposer_ may own. One destroyed elsewhere reads as
// null, and deleting null does nothing.
SharingPanels::~SharingPanels() {
    delete saveAsController_.data();
    delete shareEmailController_.data();
}

MailComposer& SharingPanels::mailComposer() {
    if (services_.mailComposer)
        return *services_.mailComposer;
    if (!ownComposer_)
        ownComposer_ = std::make_unique<DesktopMailComposer>();
    return *ownComposer_;
}

void SharingPanels::saveImageAs(const QString& path) {
    if (!saveAsController_)
        saveAsController_ = new SaveAsController({services_.settings, nullptr});
    saveAsController_->saveImageAs(path, mainWindow_);
}

void SharingPanels::shareSelectedImageClips(const QStringList& paths) {
    if (!shareEmailController_)
        shareEmailController_ = new ShareEmailController({&mailComposer(), nullptr});
    shareEmailController_->setSelectedImages(paths);
    shareEmailController_->beginSheet(mainWindow_);
}

bool SharingPanels::releaseThisWindow(const QString& tag) {
    QObject* released = nullptr;
    if (tag == QLatin1String(names::kTagSaveAsPanelClosed)) {
        // The pointer is cleared ahead of the deferred deletion, so a request made before the
        // event loop gets to it makes a new controller instead of reusing the outgoing one.
        released = saveAsController_;
        saveAsController_ = nullptr;
    } else if (tag == QLatin1String(names::kTagShareEmailImagesClosed)) {
        released = shareEmailController_;
        shareEmailController_ = nullptr;
    } else {
        return false;
    }
    // The controller is still in the call that told of its closing.
    if (released)
        released->deleteLater();
    return true;
}

} // namespace kelvarion
