/*
 * Renders the measured picture with its overlays and passes it to a file or a mail message. Both
 * paths are asynchronous: a sheet is opened, its answer arrives in savePanelDidEnd() or
 * closeShareImageWindow(), and the picture is rendered at that point, not when the sheet opens.
 * Mailing at an export size takes one more step, through the copier to copyMade(). The sheets are
 * held in QPointers, so one destroyed with its window reads as null. setImageFile() has to run
 * before mailing, which uses the stored path and name.
 */
#include "measurement/measured_picture_export.h"

#include "library/sharing/export_save_panel.h"
#include "library/sharing/mail_hand_off.h"
#include "library/sharing/share_message.h"
#include "library/sharing/share_sheet.h"
#include "library/sharing/sharing_copier.h"
#include "platform/atomic_file.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace kelvarion {

MeasuredPictureExport::MeasuredPictureExport(QWidget* window, Services services, QObject* parent)
    : QObject(parent)
    , window_(window)
    , services_(std::move(services))
    , copier_(new SharingCopier(this))
    , fileFormat_(exportimage::rememberedFormat()) {
    Q_ASSERT(services_.burnedInImage);
    if (!services_.settings)
        services_.settings = &SettingsStore::standard();
    connect(copier_, &SharingCopier::progressed, this, [this](int done, int) {
        if (shareImageWindow_)
            shareImageWindow_->setProgress(done);
    });
    connect(copier_, &SharingCopier::finished, this, &MeasuredPictureExport::copyMade);
}

// The sheets may already be gone with the window; a QPointer then yields null, and deleting null
// does nothing.
MeasuredPictureExport::~MeasuredPictureExport() {
    delete imageSavePanel_.data();
    delete shareImageWindow_.data();
}

void MeasuredPictureExport::setImageFile(const QString& path) {
    currentImageCompleFilenamePath_ = path;
    currentImageFilename_ = QFileInfo(path).fileName();
}

// ---- Save

void MeasuredPictureExport::saveImageAndClose(bool close) {
    closeImageWindow_ = close;
    ExportSavePanel* panel = ExportSavePanel::replace(
        imageSavePanel_, window_, fileFormat_, QString(), this,
        &MeasuredPictureExport::getFileFormat, &MeasuredPictureExport::savePanelDidEnd);
    // Taken before the panel is shown, so fileFormat_ agrees with its popup even when the user
    // leaves the format alone.
    getFileFormat();
    panel->begin();
}

void MeasuredPictureExport::getFileFormat() {
    if (!imageSavePanel_)
        return;
    imageSavePanel_->getFormat();
    fileFormat_ = imageSavePanel_->format();
}

void MeasuredPictureExport::savePanelDidEnd(int returnCode) {
    ExportSavePanel* panel = ExportSavePanel::takeEnded(imageSavePanel_);
    if (!panel)
        return;
    const bool quitting = processState().applicationTerminating();
    if (returnCode != QDialog::Accepted) {
        // Cancelled while quitting: the window goes without its changes and the quit goes on.
        if (quitting && closeImageWindow_)
            emit closeWindowRequested();
        return;
    }
    const bool written =
        writeBurnedInPicture(panel->chosenPath(), panel->sizeIndex(), panel->quality());
    // Remembered as soon as the user has accepted the panel, even when the write failed: the
    // choice of format stands for the next try.
    exportimage::rememberFormat(*services_.settings, fileFormat_);
    if (!written) {
        // Nothing holds the changes: the mark and the window stay, and a quit waiting for this
        // window is called off so that the user can try again.
        if (quitting && closeImageWindow_)
            emit quitCancelled();
        return;
    }
    emit changesSaved();
    if (closeImageWindow_)
        emit closeWindowRequested();
}

bool MeasuredPictureExport::writeBurnedInPicture(const QString& destination, int sizeIndex,
                                                 double quality) {
    const QByteArray bytes =
        exportimage::encode(exportimage::scaledToExportSize(services_.burnedInImage(), sizeIndex),
                            fileFormat_, quality);
    // Reported when encoding gives no bytes: the && below then skips the write, which has its own
    // way to report a reason through error.
    QString error = QStringLiteral("the picture could not be encoded");
    if (!bytes.isEmpty() && writeFileAtomically(destination, bytes, &error))
        return true;
    systemLogFormat("Could not save the measured picture as %@: %@", destination, error);
    showCouldNotSave(destination);
    return false;
}

void MeasuredPictureExport::showCouldNotSave(const QString& path) {
    showWarningSheet(window_, localizedString(QStringLiteral("Warning")),
                     localizedFormat(QStringLiteral("Could not save image"), path),
                     {localizedString(QStringLiteral("OK"))});
}

// ---- E-mail

void MeasuredPictureExport::openShareImageWindow() {
    delete shareImageWindow_.data();
    shareImageWindow_ = new ShareSheet(window_);
    connect(shareImageWindow_, &ShareSheet::answered, this,
            &MeasuredPictureExport::closeShareImageWindow);
    shareImageWindow_->begin();
}

void MeasuredPictureExport::closeShareImageWindow(int tag) {
    if (tag != 1 || !shareImageWindow_) {
        endShareSheet();
        return;
    }
    // Read before endShareSheet(), which clears the pointer to the sheet.
    const int sizeIndex = shareImageWindow_->sizeIndex();
    if (!exportimage::exportSize(sizeIndex)) {
        // The file as stored: overlays only if they were saved into it.
        endShareSheet();
        shareThisImage(currentImageCompleFilenamePath_);
        return;
    }
    // The sheet stays open and busy during the copy, and copyMade() ends it. One picture is
    // copied, hence the total of 1.
    shareImageWindow_->setBusy(true, 1);
    copier_->start({{QString(), services_.burnedInImage(), currentImageFilename_}}, sizeIndex);
}

void MeasuredPictureExport::copyMade(const QStringList& copies) {
    endShareSheet();
    // value(0) gives an empty string for an empty list, so no result at all and an empty result
    // take the same way out.
    const QString copy = copies.value(0);
    if (copy.isEmpty()) {
        // No message without its picture.
        const QString base = QFileInfo(currentImageFilename_).completeBaseName();
        showCouldNotSave(
            QDir(TemporaryShareFolder::path()).filePath(base + QStringLiteral(".jpg")));
        return;
    }
    shareThisImage(copy);
}

void MeasuredPictureExport::shareThisImage(const QString& path) {
    Q_ASSERT(services_.composer);
    handOffToMail(*services_.composer, sharemessage::singleMessage(path, currentImageFilename_),
                  window_);
}

void MeasuredPictureExport::endShareSheet() {
    if (!shareImageWindow_)
        return;
    shareImageWindow_->setBusy(false);
    // This can run inside the sheet's own answered signal, so the sheet is deleted later by the
    // event loop and not here. Clearing the pointer at once lets the progress handler and
    // closeShareImageWindow() see that no sheet is left.
    shareImageWindow_->done(QDialog::Rejected);
    shareImageWindow_->deleteLater();
    shareImageWindow_ = nullptr;
}

} // namespace kelvarion
