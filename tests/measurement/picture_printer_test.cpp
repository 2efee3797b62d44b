// Printing to a PDF file through the real print panel, each page rendered by pdftoppm: where the
// picture lands and how large, what OK and Cancel do to the shared print settings, and what a
// measurement window prints.
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/picture_printer.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "support/event_loop.h"
#include "support/pdf_pages.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kelvarion;

namespace {

using kelvarion::testing::PdfPages;

// A failure is recorded without stopping, since the ASSERT macros work only in functions returning
// void. The caller then goes on with a null image.
QImage renderedPage(const QString& pdf) {
    const QImage page = PdfPages::firstPage(pdf);
    EXPECT_FALSE(page.isNull()) << "pdftoppm (poppler-utils) could not draw " << pdf.toStdString();
    return page;
}

// Both the pictures and the colour checks use this value, so the two stay in step when it changes.
const QColor kPictureColour(40, 90, 140);

QImage solidPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kPictureColour);
    return picture;
}

// Takes the bounding box of the inked pixels as the place of the picture, so it holds only for a
// page with nothing else printed on it.
void expectPlacedAt(const QImage& page, QRectF millimetres) {
    const QRect bounds = PdfPages::boundsOf(page, PdfPages::inked);
    const QRectF expected(PdfPages::pixels(millimetres.x()), PdfPages::pixels(millimetres.y()),
                          PdfPages::pixels(millimetres.width()),
                          PdfPages::pixels(millimetres.height()));
    EXPECT_NEAR(bounds.left(), expected.left(), 1.5);
    EXPECT_NEAR(bounds.top(), expected.top(), 1.5);
    // QRect::right() is the last column inside the rectangle, while QRectF::right() is the edge
    // after it, hence the + 1 here and for the bottom.
    EXPECT_NEAR(bounds.right() + 1, expected.right(), 1.5);
    EXPECT_NEAR(bounds.bottom() + 1, expected.bottom(), 1.5);
    const QColor centre = page.pixelColor(bounds.center());
    // A few levels of difference are allowed per channel, as the colour has gone through the PDF
    // and the renderer.
    EXPECT_NEAR(centre.red(), kPictureColour.red(), 6);
    EXPECT_NEAR(centre.green(), kPictureColour.green(), 6);
    EXPECT_NEAR(centre.blue(), kPictureColour.blue(), 6);
}

class PrintingTest : public ::testing::Test {
protected:
    // Sets up the shared printer so that no test needs a real one: output goes to a PDF in the
    // temporary folder, on upright A4 with fixed margins that the expected positions are worked
    // out from. The process state is reset before and after, so no test sees the settings of
    // another.
    PrintingTest() {
        processState().reset();
        QPrinter& shared = printer_.printer();
        shared.setOutputFormat(QPrinter::PdfFormat);
        shared.setOutputFileName(pdf_);
        shared.setPageSize(QPageSize(QPageSize::A4));
        shared.setPageOrientation(QPageLayout::Portrait);
        shared.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Millimeter);
        QObject::connect(&printer_, &PicturePrinter::printPanelEnded,
                         [this](bool printed) { ended_ = printed; });
        window_.resize(400, 300);
        window_.show();
    }
    ~PrintingTest() override { processState().reset(); }

    // The panel open now, answered as the user would.
    template <class Panel>
    Panel* panel() {
        // The cast gives null both when no panel is open and when the open one is of another kind,
        // so one null check covers the two.
        return qobject_cast<Panel*>(printer_.openPanel());
    }
    // Waits until printPanelEnded has set ended_. A test that opens a second panel must reset
    // ended_ first, or the wait ends at once on the old answer.
    void answerPrintPanel(bool ok) {
        QPrintDialog* open = panel<QPrintDialog>();
        ASSERT_NE(open, nullptr);
        ok ? open->accept() : open->reject();
        ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return ended_.has_value(); }));
    }

    QTemporaryDir folder_;
    // Built from folder_, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const QString pdf_ = QDir(folder_.path()).filePath("printed.pdf");
    PicturePrinter printer_;
    QWidget window_;
    // Empty while no panel has ended, then true after printing and false after Cancel.
    std::optional<bool> ended_;
};

} // namespace

TEST_F(PrintingTest, APictureFillsThePrintableAreaCentredOnOnePage) {
    // A4 less margins of 20 mm left and right and 30 mm top and bottom: 170 x 237 mm, or
    // 257 x 150 mm across.
    struct Case {
        const char* name;
        QSize picture;
        QPageLayout::Orientation orientation;
        QRectF placed; // millimetres on the page
    };
    // The picture is scaled until one side meets the printable area, then centred on the other.
    // 1600 x 800 becomes 170 x 85 mm, and 30 + (237 - 85) / 2 puts its top at 106 mm. 600 x 1200
    // is limited by height: 118.5 mm wide, with its left edge at 20 + (170 - 118.5) / 2 = 45.75
    // mm. The 80 x 60 picture shows that small ones are scaled up as well.
    for (const Case& c : {
             Case{"wider than tall", {1600, 800}, QPageLayout::Portrait, {20, 106, 170, 85}},
             Case{"taller than wide", {600, 1200}, QPageLayout::Portrait, {45.75, 30, 118.5, 237}},
             Case{"across the page", {1600, 800}, QPageLayout::Landscape, {20, 40.75, 257, 128.5}},
             Case{
                 "smaller than the page", {80, 60}, QPageLayout::Portrait, {20, 84.75, 170, 127.5}},
         }) {
        SCOPED_TRACE(c.name);
        // Without this, a round that printed nothing would be judged by the page left from the
        // round before.
        QFile::remove(pdf_);
        ended_.reset();
        printer_.printer().setPageOrientation(c.orientation);
        // The picture is handed over as a function that refers to c, which is fine as the panel is
        // answered before the round ends.
        printer_.runPrintPanel(&window_, "picture", [&] { return solidPicture(c.picture); });
        ASSERT_NE(panel<QPrintDialog>(), nullptr);
        EXPECT_EQ(panel<QPrintDialog>()->parentWidget(), &window_);
        EXPECT_EQ(panel<QPrintDialog>()->windowModality(), Qt::WindowModal);
        answerPrintPanel(true);
        EXPECT_EQ(ended_, true);
        EXPECT_EQ(PdfPages::count(pdf_), 1);
        const QImage page = renderedPage(pdf_);
        // Turning the page swaps the sides of the A4 sheet, 210 x 297 mm, in the rendered image
        // too.
        const bool across = c.orientation == QPageLayout::Landscape;
        EXPECT_NEAR(page.width(), PdfPages::pixels(across ? 297 : 210), 1.0);
        EXPECT_NEAR(page.height(), PdfPages::pixels(across ? 210 : 297), 1.0);
        expectPlacedAt(page, c.placed);
    }
}

TEST_F(PrintingTest, OnlyOkPrintsAndItsFitAndCentreFlagsStayForLaterPrinting) {
    printer_.runPrintPanel(&window_, "picture", [] { return solidPicture({640, 480}); });
    answerPrintPanel(false);
    EXPECT_EQ(ended_, false);
    EXPECT_FALSE(QFile::exists(pdf_));
    // Cancel leaves the flags at their default values, so they are written no earlier than on OK.
    EXPECT_EQ(printer_.pagination(), PicturePrinter::Pagination{});

    ended_.reset();
    printer_.runPrintPanel(&window_, "picture", [] { return solidPicture({640, 480}); });
    // A second request while the panel is up opens no second one.
    QDialog* first = printer_.openPanel();
    printer_.runPageLayout(&window_);
    EXPECT_EQ(printer_.openPanel(), first);
    answerPrintPanel(true);
    EXPECT_TRUE(QFile::exists(pdf_));
    const PicturePrinter::Pagination fitAndCentred{true, true, true, true};
    EXPECT_EQ(printer_.pagination(), fitAndCentred);

    // The page-layout sheet works on the same settings: a page turned across there is what the
    // next print uses. The flags stay as they are.
    ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return !printer_.openPanel(); }));
    bool answered = false;
    // runPageLayout returns only after the sheet is closed, so the answer has to be queued before
    // the call. The zero timer fires once the sheet runs its own event loop.
    QTimer::singleShot(0, &window_, [&] {
        auto* layout = panel<QPageSetupDialog>();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->printer(), &printer_.printer());
        EXPECT_EQ(layout->parentWidget(), &window_);
        EXPECT_EQ(layout->windowModality(), Qt::WindowModal);
        // The button is found by its object name inside Qt's own sheet, so this step depends on
        // how Qt builds that dialog.
        auto* across = layout->findChild<QRadioButton*>("landscape");
        ASSERT_NE(across, nullptr);
        across->click();
        answered = true;
        layout->accept();
    });
    printer_.runPageLayout(&window_);
    // Set just before the sheet is accepted, so it tells a sheet that was really answered from one
    // that never opened.
    ASSERT_TRUE(answered);
    EXPECT_EQ(printer_.openPanel(), nullptr);
    EXPECT_EQ(printer_.printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer_.pagination(), fitAndCentred);

    // Where the printer makes no copies itself, each copy is a page.
    printer_.printer().setCopyCount(2);
    // printPicture prints directly with the shared settings, without a panel, so the page is now
    // turned across and the copy count applies.
    EXPECT_TRUE(printer_.printPicture(solidPicture({640, 480}), &window_));
    EXPECT_EQ(PdfPages::count(pdf_), printer_.printer().supportsMultipleCopies() ? 1 : 2);
    const QImage page = renderedPage(pdf_);
    EXPECT_GT(page.width(), page.height());
}

TEST_F(PrintingTest, AFileThatCannotBeWrittenIsTold) {
    // The folder "missing" does not exist, so the file cannot be opened for writing.
    printer_.printer().setOutputFileName(folder_.path() + "/missing/printed.pdf");
    EXPECT_FALSE(printer_.printPicture(solidPicture({640, 480}), &window_));
    // The alert is a child of the window and is still there after printPicture has returned, so
    // the call does not wait for the user.
    QMessageBox* alert = window_.findChild<QMessageBox*>("printAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains(folder_.path() + "/missing/printed.pdf"));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
}

TEST_F(PrintingTest, AMeasurementWindowPrintsItsPictureAsStoredWithoutTheMeasurements) {
    const QString path = QDir(folder_.path()).filePath("measured.png");
    ASSERT_TRUE(solidPicture({1600, 800}).save(path));
    // Declared before the controller that gets pointers to it, and so destroyed after it.
    VirtualScheduler scheduler;
    MeasurementController::Services services;
    services.scheduler = &scheduler;
    services.printer = &printer_;
    MeasurementController window(services);
    window.showWindow();
    window.openThisImageFile(path);
    MeasurementModel& model = window.measurementView()->model();
    model.setMeasurementToolsColor(Qt::red);
    model.setTextLabelString(QString("LABEL LABEL LABEL"));
    model.setDrawTextLabelString(true);
    ASSERT_TRUE(window.hasUnsavedChanges());
    // On screen the label is there: the burned-in copy differs from the file's picture.
    ASSERT_NE(window.measurementView()->image(), window.measurementImage());

    window.printImage();
    QPrintDialog* open = panel<QPrintDialog>();
    ASSERT_NE(open, nullptr);
    // The panel belongs to the controller's own window here, not to the fixture's window_.
    EXPECT_EQ(open->parentWidget(), window.measurementWindow());
    answerPrintPanel(true);
    const QImage page = renderedPage(pdf_);
    expectPlacedAt(page, {20, 106, 170, 85});
    // The picture is one colour all over: nothing was drawn into it.
    const QRect picture = PdfPages::boundsOf(page, PdfPages::inked).adjusted(2, 2, -2, -2);
    // Looks for pixels that are clearly not the picture's colour. An empty rectangle means that
    // none was found, so the label did not get onto the paper.
    EXPECT_EQ(PdfPages::boundsOf(page.copy(picture),
                                 [](QColor c) {
                                     return std::abs(c.red() - kPictureColour.red()) > 12 ||
                                            std::abs(c.green() - kPictureColour.green()) > 12 ||
                                            std::abs(c.blue() - kPictureColour.blue()) > 12;
                                 }),
              QRect());
    // The changes are still the window's.
    EXPECT_TRUE(window.hasUnsavedChanges());
}
