/*
 * Shows the toolkit's directory panel as a sheet and reports the outcome through a callback, so
 * the caller does not wait.
 */
#include "app/folder_chooser.h"

#include "platform/strings_table.h"

#include <QFileDialog>

namespace kelvarion {

void FileDialogFolderChooser::chooseFolder(QWidget* window, const QString& startFolder,
                                           Chosen chosen) {
    auto* panel = new QFileDialog(window);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setDirectory(startFolder);
    panel->setLabelText(QFileDialog::Accept, localizedString(QStringLiteral("Choose")));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for acceptance and cancelling alike, so one handler covers both. The panel is
    // also the context: destroyed with its window, it takes the callback along uncalled.
    QObject::connect(
        panel, &QFileDialog::finished, panel, [panel, chosen = std::move(chosen)](int result) {
            const QStringList files = panel->selectedFiles();
            chosen(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
        });
    panel->open();
}

} // namespace kelvarion
