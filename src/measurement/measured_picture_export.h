#pragma once

#include "library/sharing/export_image.h"
#include "library/sharing/export_save_panel.h"
#include "library/sharing/share_sheet.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace kelvarion {

class MailComposer;
class SettingsStore;
class SharingCopier;

// The export of a measurement window's picture with every overlay burned in: saved as a new PNG
// or JPEG file at its own size or an export size through the save panel as a sheet on the
// window, or sent by e-mail (the picture file as stored, or a JPEG copy of the burned-in picture
// at an export size in the temporary sharing folder). The format starts as the remembered one
// and is remembered after every save, for every window and the picture grid's save as.
//
// The window acts on what it is told: changesSaved() clears its changed mark,
// closeWindowRequested() closes it (a save asked for on closing, once written, or cancelled
// while the application quits), and quitCancelled() answers a pending quit with no, when a save
// asked for while quitting could not be written: the window then keeps its changes for another
// try. Thread: main.
class MeasuredPictureExport : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The picture with every overlay burned in (the measurement view's image()); required.
        std::function<QImage()> burnedInImage;
        // Required for e-mail.
        MailComposer* composer = nullptr;
        // Default: the standard store.
        SettingsStore* settings = nullptr;
    };

    MeasuredPictureExport(QWidget* window, Services services, QObject* parent = nullptr);
    ~MeasuredPictureExport() override;

    // The picture's file: currentImageCompleFilenamePath, and its name currentImageFilename.
    void setImageFile(const QString& path);

    // The window's save-as action.
    void saveModifiedImage() { saveImageAndClose(false); }
    // close: the save was asked for while closing the window (the unsaved-changes sheet).
    void saveImageAndClose(bool close);
    // The format popup's action.
    void getFileFormat();
    // The window's share action: the e-mail sheet on the window.
    void openShareImageWindow();
    // A button of the e-mail sheet: tag 1 sends, any other only closes the sheet.
    void closeShareImageWindow(int tag);
    // Hands a message with the file attached to the mail program.
    void shareThisImage(const QString& path);

    exportimage::Format fileFormat() const { return fileFormat_; }
    bool closeImageWindow() const { return closeImageWindow_; }
    ExportSavePanel* imageSavePanel() const { return imageSavePanel_; }
    ShareSheet* shareImageWindow() const { return shareImageWindow_; }

signals:
    void changesSaved();
    void closeWindowRequested();
    void quitCancelled();

private:
    void savePanelDidEnd(int returnCode);
    bool writeBurnedInPicture(const QString& destination, int sizeIndex, double quality);
    void copyMade(const QStringList& copies);
    void endShareSheet();
    void showCouldNotSave(const QString& path);

    QPointer<QWidget> window_;
    Services services_;
    SharingCopier* copier_ = nullptr;
    QPointer<ExportSavePanel> imageSavePanel_;
    QPointer<ShareSheet> shareImageWindow_;
    QString currentImageFilename_;
    QString currentImageCompleFilenamePath_;
    exportimage::Format fileFormat_;
    bool closeImageWindow_ = false;
};

} // namespace kelvarion
