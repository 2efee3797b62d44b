/*
 * Takes a selection of pictures from the e-mail sheet to the mail program. setSelectedImages()
 * stores the paths, beginSheet() shows the sheet, and its answer either closes everything or
 * starts the sending. Pictures sent at their own size go straight to copiesMade(); for an export
 * size the copier runs first and its finished signal leads to the same method. Both ways end in
 * windowWillClose(), which empties the lists, so the selection has to be set again before the next
 * sheet.
 */
#include "library/sharing/share_email_controller.h"

#include "library/sharing/export_image.h"
#include "library/sharing/mail_hand_off.h"
#include "library/sharing/share_message.h"
#include "library/sharing/share_sheet.h"
#include "library/sharing/sharing_copier.h"
#include "platform/mail_composer.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QFileInfo>
#include <QWidget>

namespace kelvarion {

ShareEmailController::ShareEmailController(Services services, QObject* parent)
    : QObject(parent)
    , services_(services)
    , copier_(new SharingCopier(this)) {
    Q_ASSERT(services_.composer);
    if (!services_.center)
        services_.center = &NotificationCenter::defaultCenter();
    connect(copier_, &SharingCopier::progressed, this, [this](int done, int) {
        if (window_)
            window_->setProgress(done);
    });
    connect(copier_, &SharingCopier::finished, this, &ShareEmailController::copiesMade);
}

ShareEmailController::~ShareEmailController() {
    // The sheet's parent is the window and QPointer owns nothing, so without this the sheet could
    // outlive its controller. Deleting null does nothing.
    delete window_.data();
}

void ShareEmailController::setSelectedImages(const QStringList& titles) {
    selectedImageArray_.clear();
    for (const QString& title : titles) {
        if (title.isEmpty())
            break;
        selectedImageArray_.append(title);
    }
}

void ShareEmailController::beginSheet(QWidget* window) {
    mainWindow_ = window;
    delete window_.data();
    window_ = new ShareSheet(window);
    connect(window_, &ShareSheet::answered, this, &ShareEmailController::closeShareEmailWindow);
    window_->begin();
}

void ShareEmailController::closeShareEmailWindow(int tag) {
    if (tag != 1 || !window_) {
        windowWillClose();
        return;
    }
    const int sizeIndex = window_->sizeIndex();
    // An index without an export size means the files go as they are: the selection itself is
    // passed on, each path standing for its own copy.
    if (!exportimage::exportSize(sizeIndex)) {
        copiesMade(selectedImageArray_);
        return;
    }
    std::vector<SharingSource> sources;
    for (const QString& path : selectedImageArray_)
        sources.push_back({path, {}, QFileInfo(path).fileName()});
    window_->setBusy(true, static_cast<int>(sources.size()));
    copier_->start(std::move(sources), sizeIndex);
}

void ShareEmailController::copiesMade(const QStringList& copies) {
    attachments_.clear();
    captions_.clear();
    // A picture without its copy leaves the message: its caption goes with it.
    for (qsizetype i = 0; i < copies.size() && i < selectedImageArray_.size(); ++i) {
        // Index i means the same picture in both lists. If the second of three copies is empty,
        // attachments and captions both hold the first and third picture and still pair up.
        if (copies[i].isEmpty())
            continue;
        attachments_.append(copies[i]);
        captions_.append(QFileInfo(selectedImageArray_[i]).fileName());
    }
    if (!attachments_.isEmpty())
        shareImages();
    else if (!selectedImageArray_.isEmpty())
        showWarningSheet(mainWindow_, localizedString(QStringLiteral("Warning")),
                         localizedString(QStringLiteral("No Image Could Be Attached")),
                         {localizedString(QStringLiteral("OK"))});
    if (window_)
        window_->setBusy(false);
    // Has to stay last: copies may be a reference to selectedImageArray_, which this call empties.
    windowWillClose();
}

void ShareEmailController::shareImages() {
    const MailMessage message = sharemessage::listMessage(attachments_, captions_);
    QWidget* window = mainWindow_ ? mainWindow_->window() : nullptr;
    handOffToMail(*services_.composer, message, window);
}

void ShareEmailController::windowWillClose() {
    if (window_) {
        // done() and not reject(), because ShareSheet's reject() emits answered(0) and would lead
        // back here. The deletion is deferred since this can run inside a signal of the sheet
        // itself.
        window_->done(QDialog::Rejected);
        window_->deleteLater();
        window_ = nullptr;
    }
    selectedImageArray_.clear();
    attachments_.clear();
    captions_.clear();
    services_.center->post(QString::fromLatin1(names::kReleaseThisWindow),
                           QString::fromLatin1(names::kTagShareEmailImagesClosed));
}

} // namespace kelvarion
