#pragma once

#include "library/sharing/export_image.h"
#include "library/sharing/export_save_panel.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kelvarion {

class NotificationCenter;
class SettingsStore;

// Saves a copy of a picture file elsewhere, as PNG, or as JPEG with a chosen quality, at its own
// size or one of the export sizes, through the save panel as a sheet on a window. The format
// starts as the remembered one and is remembered after every save. The copy is written
// atomically; a picture that cannot be read or a copy that cannot be written is told in the
// "Could not save image" alert. Each end of the panel posts "Release This Window Notification"
// with "saveAsPanel-closed". Thread: main.
class SaveAsController : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Default: the standard store and the default centre.
        SettingsStore* settings = nullptr;
        NotificationCenter* center = nullptr;
    };

    SaveAsController();
    explicit SaveAsController(Services services, QObject* parent = nullptr);
    ~SaveAsController() override;

    // Runs the save panel for a copy of the picture at path as a sheet on window.
    void saveImageAs(const QString& path, QWidget* window);
    // The format popup's action.
    void getSaveAsFormat();

    // The panel of the current save; null between saves.
    ExportSavePanel* imageSavePanel() const { return imageSavePanel_; }
    exportimage::Format saveAsFormat() const { return saveAsFormat_; }

private:
    void savePanelDidEnd(int returnCode);
    void writeCopy(const QString& destination, int sizeIndex, double quality);

    Services services_;
    QPointer<ExportSavePanel> imageSavePanel_;
    QPointer<QWidget> mainWindow_;
    QString sourcePath_;
    exportimage::Format saveAsFormat_;
};

} // namespace kelvarion
