/*
 * Runs the saving of a picture copy, one panel at a time: the panel is shown, and on acceptance
 * the picture is loaded, scaled, encoded and written. saveImageAs() stores the source path and
 * window that writeCopy() needs once the panel has ended. savePanelDidEnd() takes the panel out of
 * imageSavePanel_, reads its choices, and posts the closing notification after an accept and a
 * cancel alike.
 */
#include "library/sharing/save_as_controller.h"

#include "library/sharing/export_save_panel.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/settings_store.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QComboBox>
#include <QFileInfo>

namespace kelvarion {

namespace {

// Fills in only the services left null, so later code can dereference both without checking.
SaveAsController::Services withDefaults(SaveAsController::Services services) {
    if (!services.settings)
        services.settings = &SettingsStore::standard();
    if (!services.center)
        services.center = &NotificationCenter::defaultCenter();
    return services;
}

} // namespace

SaveAsController::SaveAsController()
    : SaveAsController(Services{}) {
}

SaveAsController::SaveAsController(Services services, QObject* parent)
    : QObject(parent)
    , services_(withDefaults(services))
    , saveAsFormat_(exportimage::rememberedFormat()) {
}

SaveAsController::~SaveAsController() {
    // The panel may already have gone with its parent window; the QPointer is then null and the
    // delete does nothing.
    delete imageSavePanel_.data();
}

void SaveAsController::saveImageAs(const QString& path, QWidget* window) {
    mainWindow_ = window;
    sourcePath_ = path;
    ExportSavePanel* panel = ExportSavePanel::replace(
        imageSavePanel_, window, saveAsFormat_, QFileInfo(path).fileName(), this,
        &SaveAsController::getSaveAsFormat, &SaveAsController::savePanelDidEnd);
    // Takes over the panel's format before it is shown, since the popup's signal comes only with a
    // user's choice.
    getSaveAsFormat();
    panel->begin();
}

void SaveAsController::getSaveAsFormat() {
    if (!imageSavePanel_)
        return;
    imageSavePanel_->getFormat();
    // writeCopy() encodes with saveAsFormat_ while chosenPath() takes its suffix from the panel,
    // so the two must agree.
    saveAsFormat_ = imageSavePanel_->format();
}

void SaveAsController::savePanelDidEnd(int returnCode) {
    ExportSavePanel* panel = ExportSavePanel::takeEnded(imageSavePanel_);
    if (!panel)
        return;
    if (returnCode == QDialog::Accepted) {
        // The panel is hidden but only scheduled for deletion, so its choices can still be read
        // here.
        writeCopy(panel->chosenPath(), panel->sizeIndex(), panel->quality());
        // Also after a failed write: the choice of format stands.
        exportimage::rememberFormat(*services_.settings, saveAsFormat_);
    }
    services_.center->post(QString::fromLatin1(names::kReleaseThisWindow),
                           QString::fromLatin1(names::kTagSaveAsPanelClosed));
}

void SaveAsController::writeCopy(const QString& destination, int sizeIndex, double quality) {
    QString error;
    const QImage picture = exportimage::loadPicture(sourcePath_);
    if (picture.isNull()) {
        error = QStringLiteral("%1 could not be read").arg(sourcePath_);
    } else {
        const QByteArray bytes = exportimage::encode(
            exportimage::scaledToExportSize(picture, sizeIndex), saveAsFormat_, quality);
        // Only a successful write returns early; a failure to read, encode or write ends in the
        // log entry and warning below.
        if (bytes.isEmpty())
            error = QStringLiteral("the picture could not be encoded");
        else if (writeFileAtomically(destination, bytes, &error))
            return;
    }
    systemLogFormat("Could not save a copy of %@ as %@: %@", sourcePath_, destination, error);
    showWarningSheet(mainWindow_, localizedString(QStringLiteral("Warning")),
                     localizedFormat(QStringLiteral("Could not save image"), destination),
                     {localizedString(QStringLiteral("OK"))});
}

} // namespace kelvarion
