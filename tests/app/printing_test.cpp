// Printing, the menu of measurement windows and unsaved changes in the whole application: the
// Page Setup, Print, Save As and Share items and where they go, a library picture printed to a
// PDF file, and the quit with measurement windows whose changes are not saved, answered through
// their real sheets.
#include "app/kelvarion_main_window.h"
#include "app/main_menu.h"
#include "app/measurement_window_list.h"
#include "measurement/measured_picture_export.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/picture_printer.h"
#include "measurement/unsaved_changes_sheet.h"
#include "simulated_application.h"
#include "support/pdf_pages.h"
#include "support/tiny_disk.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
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
    // The window's save panel given a folder and a name and accepted.
    static void save(MeasurementController& window, const QString& folder, const QString& name) {
        ExportSavePanel* panel = window.pictureExport().imageSavePanel();
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(folder);
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        panel->accept();
    }
    static QMessageBox* alertOn(QWidget* window) {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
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

TEST_F(PrintingApplicationTest, AMeasurementWindowShowsTheMenuWhoseItemsActOnTheKeyWindow) {
    MainMenu& menu = window_.mainMenu();
    MeasurementController* measured = changed(picture("m.png", {640, 480}));
    ASSERT_NE(measured, nullptr);
    QMenuBar* bar = measured->window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QList<QMenu*> shown;
    for (QAction* item : bar->actions())
        shown << item->menu();
    EXPECT_EQ(shown, menu.menus());
    EXPECT_TRUE(menu.windows().contains(measured->window()));

    struct Case {
        QWidget* key;
        bool measurementKey;
    };
    processState().microscopeConnected = false;
    for (const Case& c : {Case{&window_, false}, Case{measured->window(), true}}) {
        SCOPED_TRACE(c.measurementKey ? "measurement window key" : "main window key");
        ASSERT_TRUE(activate(c.key));
        controller_->validateMenuItems();
        const MenuState state = controller_->menuState();
        EXPECT_EQ(state.mainWindowIsKey, !c.measurementKey);
        EXPECT_EQ(state.measurementWindowIsKey, c.measurementKey);
        EXPECT_EQ(state.measurementWindowsOpen, 1u);
        EXPECT_EQ(menu.saveAsAction()->isEnabled(), c.measurementKey);
        EXPECT_EQ(menu.shareAction()->isEnabled(), c.measurementKey);
        // No camera: the font panel for the measurement window, no capture, no zoom.
        EXPECT_TRUE(menu.fontPanelAction()->isEnabled());
        EXPECT_TRUE(menu.magnifierAction()->isEnabled());
        EXPECT_FALSE(menu.capturePictureAction()->isEnabled());
        EXPECT_FALSE(menu.zoomInAction()->isEnabled());
    }

    // Save As from the window's own bar: the save panel of that window's export, as a sheet on
    // it.
    menu.saveAsAction()->trigger();
    ExportSavePanel* panel = measured->pictureExport().imageSavePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), measured->window());
    EXPECT_FALSE(measured->pictureExport().closeImageWindow());
    panel->reject();

    // The window menu lists both windows and ticks the key one.
    emit menu.windowMenu()->aboutToShow();
    QStringList listed;
    QString ticked;
    for (QAction* item : menu.windowMenu()->actions())
        if (item->isCheckable()) {
            listed << item->text();
            if (item->isChecked())
                ticked = item->text();
        }
    EXPECT_TRUE(listed.contains(QStringLiteral("m.png")));
    EXPECT_EQ(ticked, QStringLiteral("m.png"));
    EXPECT_EQ(listed.size(), 2);

    // Closed, the window leaves the menu's windows.
    measured->discardChangesAndClose();
    ASSERT_TRUE(spinUntil([&] { return controller_->measurementWindows().count() == 0; }));
    EXPECT_TRUE(spinUntil([&] { return menu.windows() == QList<QWidget*>{&window_}; }));
}

TEST_F(PrintingApplicationTest,
       TheSheetsNewNameAnswerSavesABurnedInCopyAndAFailureCallsOffTheQuit) {
    const QString original = picture("n.png", {640, 480});
    MeasurementController* window = changed(original);
    ASSERT_NE(window, nullptr);
    // A line measured across the picture, in black.
    MeasurementModel& m = window->measurementView()->model();
    m.setMeasurementToolsColor(Qt::black);
    m.setMeasurementTextColor(Qt::black);
    m.setMeasurementLineWidth(4);
    m.setMeasurementMode(1);
    m.mouseDown({60, 100}, false);
    m.mouseDragged({560, 100});
    m.mouseUp({560, 100});
    m.mouseDown({600, 20}, false);
    m.mouseUp({600, 20});
    ASSERT_EQ(m.state().measurementArray.size(), 1u);
    const QImage burnedIn = window->measurementView()->image();

    // A disk with no room: the alert, the window and its changes stay, the quit is off.
    kelvarion::testing::TinyDisk disk;
    if (disk.available()) {
        disk.fill();
        controller_->requestTermination();
        ASSERT_TRUE(controller_->terminationPending());
        answer(window, UnsavedChangesSheet::kConfirmTag, 2);
        save(*window, disk.path(), QStringLiteral("full.png"));
        EXPECT_FALSE(controller_->terminationPending());
        EXPECT_FALSE(processState().applicationTerminating());
        QMessageBox* alert = alertOn(window->window());
        ASSERT_NE(alert, nullptr);
        alert->close();
        EXPECT_TRUE(window->hasUnsavedChanges());
        EXPECT_EQ(controller_->measurementWindows().count(), 1u);
    }

    // Saved under a new name: a copy with the overlays, the picture's own file untouched, the
    // window closed and the quit through.
    const QImage before(original);
    controller_->requestTermination();
    ASSERT_TRUE(controller_->terminationPending());
    answer(window, UnsavedChangesSheet::kConfirmTag, 2);
    save(*window, album_, QStringLiteral("measured copy.png"));
    const QString copy = QDir(album_).filePath(QStringLiteral("measured copy.png"));
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(QImage(copy).convertToFormat(QImage::Format_RGB32),
              burnedIn.convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(QImage(copy).convertToFormat(QImage::Format_RGB32), before);
    EXPECT_EQ(QImage(original), before);
    EXPECT_TRUE(spinUntil([&] { return controller_->terminated(); }));
    EXPECT_EQ(controller_->measurementWindows().count(), 0u);
}
