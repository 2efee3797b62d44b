/*
 * Builds a warning box that blocks only its own window, opens it without waiting for the answer
 * and returns it, so the caller can connect to its signals before control goes back to the event
 * loop.
 */
#include "platform/sheets/warning_sheet.h"

#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

QMessageBox* showWarningSheet(QWidget* window, const QString& message, const QString& informative,
                              const QStringList& buttons) {
    auto* alert =
        new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton, window);
    alert->setInformativeText(informative);
    for (const QString& title : buttons) {
        const bool first = alert->buttons().isEmpty();
        QPushButton* button =
            alert->addButton(title, first ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (first)
            alert->setDefaultButton(button);
    }
    alert->setWindowModality(Qt::WindowModal);
    // The box is deleted after it closes, so callers must not keep the plain pointer beyond that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return alert;
}

} // namespace kelvarion
