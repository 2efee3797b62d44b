#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QPageSetupDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace kelvarion {

// The picture scaled proportionally, up or down, to the largest size that fits the area, centred
// in it; empty for a picture without extent.
QRectF fittedPictureRect(const QSizeF& picture, const QRectF& area);

// The application's shared print settings and the printing of a picture on one page. The
// settings are one printer (printer or file, paper, orientation, margins) that the page-layout
// and print panels of every window change and every print uses, and the pagination and centring
// flags that printing a picture sets and leaves set. The picture fills the printable area (the
// paper less its margins) as far as its aspect allows, centred. One panel is open at a time, as a
// window-modal sheet on the window it was run for; the print panel never blocks, the page-layout
// sheet runs in a loop of its own. Thread: main.
class PicturePrinter : public QObject {
    Q_OBJECT
public:
    struct Pagination {
        bool fitHorizontally = false;
        bool fitVertically = false;
        bool centredHorizontally = false;
        bool centredVertically = false;
        bool operator==(const Pagination&) const = default;
    };

    explicit PicturePrinter(QObject* parent = nullptr);
    ~PicturePrinter() override;

    // The shared settings, made on first use.
    QPrinter& printer();
    const Pagination& pagination() const { return pagination_; }

    // The page-layout sheet on the window with the shared settings; it returns once the sheet has
    // ended (the toolkit applies the sheet's settings only at the end of its own event loop), and
    // its end does nothing more.
    void runPageLayout(QWidget* window);
    // The print panel on the window with the shared settings, the job named by the document
    // name. Only its OK prints: the pagination becomes fit and centred both ways, and the picture
    // that picture() gives then is printed without another panel (a null one prints an empty
    // page).
    void runPrintPanel(QWidget* window, const QString& documentName,
                       std::function<QImage()> picture);
    // Prints with the shared settings at once, one page per copy. A printer that cannot start
    // (an output file that cannot be written) is told on the window; false then.
    bool printPicture(const QImage& picture, QWidget* window);

    // The panel now open, if any (tests answer it).
    QDialog* openPanel() const { return panel_; }

signals:
    // The print panel ended; printed: it was confirmed and the page was printed.
    void printPanelEnded(bool printed);

private:
    bool raiseOpenPanel();
    void openPanelOn(QDialog* panel, QWidget* window);

    std::unique_ptr<QPrinter> printer_;
    Pagination pagination_;
    QPointer<QDialog> panel_;
};

} // namespace kelvarion
