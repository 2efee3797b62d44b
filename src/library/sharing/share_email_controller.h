#pragma once

#include "library/sharing/share_sheet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace kelvarion {

class MailComposer;
class NotificationCenter;
class SharingCopier;

// Sends the pictures chosen in the picture grid as attachments of a new message in the user's
// mail program, as they are or as JPEG copies at an export size made in the temporary sharing
// folder while the sheet's progress indicator runs. A picture whose copy fails is left out of
// the attachments and the captions alike. A hand-off that fails is told in a warning sheet on
// the window. The sheet's closing posts "Release This Window Notification" with
// "shareEmailImages-closed". Thread: main.
class ShareEmailController : public QObject {
    Q_OBJECT
public:
    struct Services {
        MailComposer* composer = nullptr; // required
        // Default: the default centre.
        NotificationCenter* center = nullptr;
    };

    explicit ShareEmailController(Services services, QObject* parent = nullptr);
    ~ShareEmailController() override;

    // The full paths of the pictures, in selection order; the list ends at the first empty one.
    void setSelectedImages(const QStringList& titles);
    // Shows the e-mail sheet for the selected pictures on window.
    void beginSheet(QWidget* window);
    // A button of the sheet: tag 1 sends, any other only closes.
    void closeShareEmailWindow(int tag);
    // Hands the message of the attached pictures to the mail program.
    void shareImages();

    ShareSheet* window() const { return window_; }
    const QStringList& selectedImageArray() const { return selectedImageArray_; }

private:
    void copiesMade(const QStringList& copies);
    void windowWillClose();

    Services services_;
    QPointer<QWidget> mainWindow_;
    QPointer<ShareSheet> window_;
    SharingCopier* copier_ = nullptr;
    QStringList selectedImageArray_;
    QStringList attachments_;
    QStringList captions_;
};

} // namespace kelvarion
