/*
 * Runs the page-layout and print panels over one QPrinter and paints a picture onto its page.
 * panel_ remembers the open panel, so a further request raises that one instead of opening
 * another. runPrintPanel returns once its panel is shown; when the panel finishes with OK, the
 * picture is fetched, printPicture paints it and printPanelEnded reports the outcome. A printer
 * that does not start is reported by printPicture in an alert.
 */
#include "measurement/picture_printer.h"

#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

namespace kelvarion {

QRectF fittedPictureRect(const QSizeF& picture, const QRectF& area) {
    if (picture.width() <= 0 || picture.height() <= 0 || area.isEmpty())
        return {};
    // A 4000 by 3000 picture in a 2000 by 2000 area becomes 2000 by 1500, and centring leaves 250
    // above and below it.
    const QSizeF fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    QRectF rect(QPointF(), fitted);
    rect.moveCenter(area.center());
    return rect;
}

PicturePrinter::PicturePrinter(QObject* parent)
    : QObject(parent) {
}

// The body runs before the members are destroyed, so an open panel goes while the printer it
// points to still exists. If the panel is already gone, the QPointer is null and the delete does
// nothing.
PicturePrinter::~PicturePrinter() {
    delete panel_.data();
}

QPrinter& PicturePrinter::printer() {
    // Finding the printers can take a moment: only when printing is first asked for.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool PicturePrinter::raiseOpenPanel() {
    if (!panel_)
        return false;
    panel_->raise();
    panel_->activateWindow();
    return true;
}

void PicturePrinter::openPanelOn(QDialog* panel, QWidget* window) {
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The panel deletes itself when it closes, which clears panel_ and lets the next request open
    // a panel.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel_ = panel;
    panel->open();
}

void PicturePrinter::runPageLayout(QWidget* window) {
    if (raiseOpenPanel())
        return;
    // exec runs a nested event loop in which the window, and the sheet with it, can be destroyed.
    // The QPointer is null then, so the delete after exec does not free the sheet twice.
    QPointer<QPageSetupDialog> panel = new QPageSetupDialog(&printer(), window);
    panel->setObjectName(QStringLiteral("pageLayoutPanel"));
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    panel_ = panel.data();
    // The toolkit hands the sheet's settings to the printer only at the end of a loop of its own
    // (exec); a sheet that is merely opened would change nothing.
    panel->exec();
    delete panel.data();
}

void PicturePrinter::runPrintPanel(QWidget* window, const QString& documentName,
                                   std::function<QImage()> picture) {
    // While a panel is open the new request is dropped along with its name and picture, and no
    // printPanelEnded follows for it.
    if (raiseOpenPanel())
        return;
    QPrinter& shared = printer();
    shared.setDocName(documentName);
    auto* panel = new QPrintDialog(&shared, window);
    panel->setObjectName(QStringLiteral("printPanel"));
    // One picture on one page: no page ranges, selections or collation to choose.
    panel->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    QPointer<QWidget> owner(window);
    connect(panel, &QDialog::finished, this,
            [this, owner, picture = std::move(picture)](int result) {
                if (result != QDialog::Accepted) {
                    emit printPanelEnded(false);
                    return;
                }
                // The picture function is called only after OK, so it supplies the picture as it
                // is then, not as it was when the panel opened. Cancelling leaves the pagination
                // flags unchanged.
                pagination_ = {true, true, true, true};
                emit printPanelEnded(printPicture(picture ? picture() : QImage(), owner));
            });
    openPanelOn(panel, window);
}

bool PicturePrinter::printPicture(const QImage& picture, QWidget* window) {
    QPrinter& shared = printer();
    QPainter painter;
    if (!painter.begin(&shared)) {
        // The output file name is empty when the job goes to a printer, and the printer's name is
        // reported instead.
        const QString where =
            shared.outputFileName().isEmpty() ? shared.printerName() : shared.outputFileName();
        systemLogFormat("Could not start printing on %@", where);
        auto* alert = new QMessageBox(
            QMessageBox::Warning, localizedString(QStringLiteral("Warning")),
            localizedString(QStringLiteral("Warning")), QMessageBox::NoButton, window);
        alert->setObjectName(QStringLiteral("printAlert"));
        alert->setInformativeText(localizedFormat(QStringLiteral("Could not print image"), where));
        alert->setDefaultButton(
            alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole));
        alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // The alert is opened without waiting for its answer, so false is returned while it is
        // still showing.
        alert->open();
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter's origin is the printable area's corner.
    const QRectF printable(QPointF(),
                           shared.pageLayout().paintRectPixels(shared.resolution()).size());
    const QRectF target = fittedPictureRect(picture.size(), printable);
    // Where the printer cannot make copies itself, each copy is a page of its own.
    const int copies = shared.supportsMultipleCopies() ? 1 : std::max(1, shared.copyCount());
    for (int copy = 0; copy < copies; ++copy) {
        // Starting the painter has already begun the first page, so three copies need two new
        // pages. The check on the target is inside the loop, so a null picture still yields its
        // empty pages.
        if (copy > 0)
            shared.newPage();
        if (!target.isEmpty())
            painter.drawImage(target, picture);
    }
    return painter.end();
}

} // namespace kelvarion
