// Printing and unsaved changes in the whole application: the Page Setup and Print items and
// where they go, a library picture printed to a PDF file, and the quit with two measurement
// windows whose changes are not saved, answered through their real sheets.
#include "app/kelvarion_main_window.h"
#include "app/measurement_window_list.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/picture_printer.h"
#include "measurement/unsaved_changes_sheet.h"
#include "simulated_application.h"
#include "support/pdf_pages.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

using namespace kelvarion;
using namespace kelvarion::test;
using kelvarion::testing::PdfPages;

namespace {

class PrintingApplicationTest : public SimulatedApplicationTest {
protected:
    PrintingApplicationTest() {
        makeController();
        controller_->awakeFromNib();
        controller_->continueLaunchingApplication();
        EXPECT_TRUE(spinUntil([&] { return controller_->camera().imageClipsDataManager(); }));
        album_ = processState().currentAlbumFolder.get();
        QPrinter& shared = controller_->printer().printer();
        shared.setOutputFormat(QPrinter::PdfFormat);
        shared.setOutputFileName(pdf_);
        shared.setPageSize(QPageSize(QPageSize::A4));
        shared.setPageOrientation(QPageLayout::Portrait);
        shared.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Millimeter);
        window_.show();
    }

    MeasurementWindowList& windows() {
        return static_cast<MeasurementWindowList&>(controller_->measurementWindows());
    }
    MeasurementController* windowOf(const QString& name) {
        for (const auto& open : windows().router().windows())
            if (open->imageFilename() == name)
                return static_cast<MeasurementController*>(open.get());
        return nullptr;
    }
    QString picture(const QString& name, QSize size, const char* format = "PNG") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 140));
        const QString path = QDir(album_).filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // Opened as the grid opens it, with a change the file does not hold.
    MeasurementController* changed(const QString& path) {
        controller_->openThisMeasurementImage(path);
        MeasurementController* window = windowOf(QFileInfo(path).fileName());
        EXPECT_NE(window, nullptr);
        if (window)
            window->measurementView()->model().setDrawTimestamp(true);
        return window;
    }
    // Made the key window; asked again while windows shown before take the focus in turn.
    bool activate(QWidget* window) {
        return spinUntil([&] {
            if (!window->isActiveWindow())
                window->activateWindow();
            return window->isActiveWindow();
        });
    }
    QDialog* panel() const { return controller_->printer().openPanel(); }
    // Page Setup chosen: the window its sheet was on (it is cancelled at once), or null.
    QWidget* pageLayoutParent() {
        QWidget* parent = nullptr;
        QTimer::singleShot(0, &window_, [&] {
            if (auto* layout = qobject_cast<QPageSetupDialog*>(panel())) {
                parent = layout->parentWidget();
                layout->reject();
            }
        });
        window_.pageSetupAction()->trigger();
        return parent;
    }
    // The window's unsaved-changes sheet answered: tag 0 cancels, else the row is chosen.
    void answer(MeasurementController* window, int tag, int row = 0) {
        QDialog* sheet = UnsavedChangesSheet::sheetOf(*window);
        ASSERT_NE(sheet, nullptr);
        if (tag != UnsavedChangesSheet::kCancelTag)
            UnsavedChangesSheet::optionsOf(sheet)->button(row)->click();
        MeasurementWindow::sheetButton(sheet, tag)->click();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString album_;
    const QString pdf_ = homePath("printed.pdf");
};

} // namespace

TEST_F(PrintingApplicationTest, PageSetupAndPrintAreInTheFileMenuAndFollowTheKeyWindow) {
    QAction* pageSetup = window_.pageSetupAction();
    QAction* print = window_.printAction();
    ASSERT_TRUE(pageSetup && print);
    EXPECT_TRUE(window_.fileMenu()->actions().contains(pageSetup));
    EXPECT_TRUE(window_.fileMenu()->actions().contains(print));
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
    // Its shortcut reaches the measurement windows.
    EXPECT_EQ(print->shortcutContext(), Qt::ApplicationShortcut);

    MeasurementController* measured = changed(picture("a.png", {640, 480}));
    ASSERT_NE(measured, nullptr);
    struct Case {
        bool connected;
        QWidget* key;
        bool printEnabled;
    };
    for (const Case& c : {Case{false, &window_, false}, Case{false, measured->window(), false},
                          Case{true, &window_, false}, Case{true, measured->window(), true}}) {
        SCOPED_TRACE(::testing::Message()
                     << "connected " << c.connected << ", "
                     << (c.key == &window_ ? "main" : "measurement") << " window key");
        processState().microscopeConnected = c.connected;
        ASSERT_TRUE(activate(c.key));
        controller_->validateMenuItems();
        EXPECT_EQ(print->isEnabled(), c.printEnabled);
        EXPECT_TRUE(pageSetup->isEnabled());
    }
    // The enabling follows the key window by itself.
    ASSERT_TRUE(activate(&window_));
    EXPECT_TRUE(spinUntil([&] { return !print->isEnabled(); }));

    // The main window lays out its own page; the main window prints nothing.
    EXPECT_EQ(pageLayoutParent(), &window_);
    controller_->print();
    EXPECT_EQ(panel(), nullptr);

    // A key measurement window lays out and prints its own picture.
    ASSERT_TRUE(activate(measured->window()));
    EXPECT_EQ(pageLayoutParent(), measured->window());
    ASSERT_TRUE(activate(measured->window()));
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    ASSERT_NE(qobject_cast<QPrintDialog*>(panel()), nullptr);
    EXPECT_EQ(panel()->parentWidget(), measured->window());
    panel()->reject();
    EXPECT_FALSE(QFile::exists(pdf_));
    processState().microscopeConnected = false;
    measured->discardChangesAndClose();
}

TEST_F(PrintingApplicationTest, ALibraryPictureIsPrintedFromItsFileOnOnePage) {
    // No file, no panel.
    controller_->printImage(QDir(album_).filePath("missing.png"));
    EXPECT_EQ(panel(), nullptr);

    struct Case {
        const char* name;
        bool picture;
    };
    for (const Case& c : {Case{"wide.png", true}, Case{"broken.png", false}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(pdf_);
        QString path = QDir(album_).filePath(c.name);
        if (c.picture) {
            path = picture(c.name, {1600, 800});
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n not a picture");
        }
        controller_->printImage(path);
        auto* open = qobject_cast<QPrintDialog*>(panel());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->parentWidget(), &window_);
        EXPECT_EQ(open->printer(), &controller_->printer().printer());
        open->accept();
        ASSERT_TRUE(spinUntil([&] { return !panel(); }));
        EXPECT_EQ(PdfPages::count(pdf_), 1);
        const QRect printed = PdfPages::boundsOf(PdfPages::firstPage(pdf_), PdfPages::inked);
        if (c.picture) {
            // 170 x 85 mm at 20, 106 mm: the printable area's width, centred top to bottom.
            EXPECT_NEAR(printed.left(), PdfPages::pixels(20), 1.5);
            EXPECT_NEAR(printed.top(), PdfPages::pixels(106), 1.5);
            EXPECT_NEAR(printed.width(), PdfPages::pixels(170), 1.5);
            EXPECT_NEAR(printed.height(), PdfPages::pixels(85), 1.5);
        } else {
            EXPECT_TRUE(printed.isEmpty()) << "a file that is no picture prints an empty page";
        }
    }
    const PicturePrinter::Pagination fitAndCentred{true, true, true, true};
    EXPECT_EQ(controller_->printer().pagination(), fitAndCentred);
}

TEST_F(PrintingApplicationTest, EitherSheetCallsOffTheQuitAndTheOtherIsAnsweredLater) {
    MeasurementController* a = changed(picture("a.tif", {640, 480}));
    MeasurementController* b = changed(picture("b.png", {640, 480}));
    ASSERT_TRUE(a && b);

    // Both windows keep the quit waiting, each with its sheet.
    controller_->requestTermination();
    EXPECT_TRUE(controller_->terminationPending());
    EXPECT_EQ(controller_->measurementWindows().count(), 2u);
    ASSERT_NE(UnsavedChangesSheet::sheetOf(*a), nullptr);
    ASSERT_NE(UnsavedChangesSheet::sheetOf(*b), nullptr);

    // Cancel on one: the quit is off, the other sheet stays up.
    answer(a, UnsavedChangesSheet::kCancelTag);
    EXPECT_FALSE(controller_->terminationPending());
    EXPECT_FALSE(processState().applicationTerminating());
    EXPECT_TRUE(a->hasUnsavedChanges());
    EXPECT_NE(UnsavedChangesSheet::sheetOf(*b), nullptr);

    // The other answered later closes its window; the application keeps running.
    answer(b, UnsavedChangesSheet::kConfirmTag, 1);
    ASSERT_TRUE(spinUntil([&] { return controller_->measurementWindows().count() == 1; }));
    EXPECT_FALSE(controller_->terminated());

    // Quit again: writing back a picture that cannot take it calls the quit off too.
    controller_->requestTermination();
    ASSERT_TRUE(controller_->terminationPending());
    answer(a, UnsavedChangesSheet::kConfirmTag, 1);
    EXPECT_FALSE(controller_->terminationPending());
    EXPECT_FALSE(processState().applicationTerminating());
    ASSERT_NE(a->currentAlert(), nullptr);
    a->currentAlert()->accept();
    EXPECT_TRUE(a->hasUnsavedChanges());
    EXPECT_EQ(controller_->measurementWindows().count(), 1u);

    // And closing without saving lets the quit through.
    controller_->requestTermination();
    answer(a, UnsavedChangesSheet::kConfirmTag, 0);
    EXPECT_TRUE(spinUntil([&] { return controller_->terminated(); }));
}
