/*
 * Checks how a measurement window's picture leaves the program with its measurements drawn in,
 * through the save panel or by e-mail through the share sheet. The fixture draws two lengths on a
 * white picture and keeps the view's image as the reference. The tests then work the panel or the
 * sheet as a user would, and compare the file written, the message recorded or the signals counted
 * with what is expected. Exports made in one test share a settings store and the process state, so
 * a choice made in one can show up in the next.
 */
#include "library/sharing/export_save_panel.h"
#include "library/sharing/save_as_controller.h"
#include "library/sharing/share_sheet.h"
#include "measurement/measured_picture_export.h"
#include "measurement/measurement_view.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/temporary_share_folder.h"
#include "support/event_loop.h"
#include "support/recording_mail_composer.h"
#include "support/scoped_env.h"
#include "support/tiny_disk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kelvarion;
using namespace kelvarion::testing;

namespace {

// QComboBox sends activated for a user's choice and not for setCurrentIndex(), so it is emitted by
// hand to run what listens to it.
void select(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

// The mean difference of two pictures of one size, per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    // One pixel format for both, whatever the files were decoded to. The loops run over the size
    // of a, so callers check first that the sizes agree.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels a pixel: pictures that differ by 3 in red alone, everywhere, give 1.0.
    return sum / (3.0 * x.width() * x.height());
}

// How often the export told its window each thing.
struct Told {
    // The connections write through this, so the object must stay where it was built and outlive
    // the last signal it is to count.
    explicit Told(MeasuredPictureExport& exporter) {
        QObject::connect(&exporter, &MeasuredPictureExport::changesSaved, [this] { ++saved; });
        QObject::connect(&exporter, &MeasuredPictureExport::closeWindowRequested,
                         [this] { ++closing; });
        QObject::connect(&exporter, &MeasuredPictureExport::quitCancelled,
                         [this] { ++quitCancelled; });
    }
    // Counts rather than flags, so that a signal sent twice is noticed.
    int saved = 0;
    int closing = 0;
    int quitCancelled = 0;
};

// Grey below 100 of 255 takes in the black lines and texts and leaves out the white ground and the
// lighter edge pixels of smoothing.
int darkPixels(const QImage& image) {
    int count = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col)
            count += qGray(image.pixel(col, row)) < 100 ? 1 : 0;
    return count;
}

// A measurement window's view on a white 640 x 480 picture x.png with two length measurements
// in black, and the export of that window.
class MeasuredPictureExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The quitting flag and the remembered format are process-wide, and would carry over from
        // an earlier test.
        processState().reset();
        window_.resize(900, 700);
        window_.show();
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The export is given the path as well as the image, and at its own size it mails this
        // very file, so the picture must be on disk.
        ASSERT_TRUE(picture.save(picturePath_));
        view_ = std::make_unique<MeasurementView>(&window_, &scheduler_);
        view_->resize(640, 480);
        // View and picture have the same size, so the mouse points below are picture pixels too.
        view_->setMeasurementImage(picture, picture.size(), nullptr);
        MeasurementModel& m = view_->model();
        m.setOrvaKestProuctID(0);
        m.setMeasurementUnits(0);
        m.setMagnificationLevel(100.0f);
        // Black on white lets darkPixels() count what was drawn and nothing else.
        m.setMeasurementToolsColor(Qt::black);
        m.setMeasurementTextColor(Qt::black);
        m.setMeasurementMode(1);
        m.setMeasurementLineWidth(4);
        for (const auto& [from, to] : {std::pair{QPointF(60, 100), QPointF(560, 100)},
                                       std::pair{QPointF(100, 200), QPointF(100, 440)}}) {
            m.mouseDown(from, false);
            m.mouseDragged(to);
            m.mouseUp(to);
            m.mouseDown({600, 20}, false); // places the result
            m.mouseUp({600, 20});
        }
        // Makes sure the mouse events left two measurements; otherwise the tests would compare
        // blank pictures.
        ASSERT_EQ(m.state().measurementArray.size(), 2u);
        // Taken after the last measurement, as the reference for the copies.
        burnedIn_ = view_->image();
        exporter_ = makeExport();
    }

    // Each export made here shares the composer and the settings store, which is how a remembered
    // format gets from one to the next.
    std::unique_ptr<MeasuredPictureExport> makeExport() {
        auto exporter = std::make_unique<MeasuredPictureExport>(
            &window_, MeasuredPictureExport::Services{[this] { return view_->image(); }, &composer_,
                                                      &settings_});
        exporter->setImageFile(picturePath_);
        return exporter;
    }
    // The tests look at the file and the signals right after this, so they count on accept()
    // having finished the write.
    static void save(ExportSavePanel& panel, const QString& folder, const QString& name) {
        panel.setDirectory(folder);
        panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        panel.accept();
    }
    void sendByEmail(int sizeIndex) {
        // The composer keeps earlier messages, so a new one shows only as a higher count.
        const std::size_t before = composer_.messages.size();
        exporter_->openShareImageWindow();
        ShareSheet* sheet = exporter_->shareImageWindow();
        ASSERT_NE(sheet, nullptr);
        sheet->imageSizePopupMenu()->setCurrentIndex(sizeIndex);
        sheet->shareButton()->click();
        // An alert ends the wait as well, so that a failed copy does not run into the time limit.
        // A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(runEventsUntil([&] {
            return exporter_->shareImageWindow() == nullptr &&
                   (composer_.messages.size() > before || alert());
        }));
    }
    // Closed alerts can still be children of the window, hence the look at visibility. Null when
    // none is on screen.
    QMessageBox* alert() const {
        for (QMessageBox* box : window_.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }

    // The two folders come first because the members below take their paths from them.
    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    // A runtime directory of the test's own, so that files of another run are not met in it.
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path())};
    QString picturePath_ = dir_.filePath(QStringLiteral("x.png"));
    QWidget window_;
    VirtualScheduler scheduler_;
    std::unique_ptr<MeasurementView> view_;
    QImage burnedIn_;
    SettingsStore settings_;
    RecordingMailComposer composer_;
    // Declared last and so destroyed first, while the view, the settings and the composer it was
    // given still exist.
    std::unique_ptr<MeasuredPictureExport> exporter_;
};

} // namespace

TEST_F(MeasuredPictureExportTest, SavesTheBurnedInPictureAtTheChosenSizeAndFormat) {
    const Told told(*exporter_);
    exporter_->saveModifiedImage();
    ExportSavePanel& panel = *exporter_->imageSavePanel();
    // Format 1 is JPG, and size 4 gives 800 x 600, larger than the picture itself.
    select(panel.formatPopupMenu(), 1);
    panel.imageSizePopupMenu()->setCurrentIndex(4);
    save(panel, dir_.path(), QStringLiteral("measured"));

    // The name was typed without an extension; the chosen format supplies it.
    const QString written = dir_.filePath(QStringLiteral("measured.jpg"));
    EXPECT_EQ(QImageReader::imageFormat(written), "jpeg");
    const QImage copy(written);
    ASSERT_EQ(copy.size(), QSize(800, 600));
    // Both measurements and their texts are in it, where the burned-in picture has them.
    const QImage expected =
        burnedIn_.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(copy, expected), 3.0);
    EXPECT_GT(darkPixels(copy), darkPixels(expected) / 2);
    EXPECT_GT(darkPixels(expected), 2000);
    EXPECT_EQ(told.saved, 1);
    EXPECT_EQ(told.closing, 0);

    // The next save panel of any window, and of the grid's save as, opens in JPG.
    EXPECT_EQ(settings_.integerForKey(QStringLiteral("ImageSaveAsFormat")), 1);
    // Neither this export nor the grid's controller knows the first one, so the format can have
    // reached them only through the settings or the process state.
    const auto next = makeExport();
    next->saveModifiedImage();
    EXPECT_EQ(next->imageSavePanel()->formatPopupMenu()->currentIndex(), 1);
    SaveAsController grid({&settings_, nullptr});
    grid.saveImageAs(picturePath_, &window_);
    EXPECT_EQ(grid.imageSavePanel()->formatPopupMenu()->currentIndex(), 1);
}

TEST_F(MeasuredPictureExportTest, OwnSizeAsPngHoldsTheBurnedInPixels) {
    exporter_->saveModifiedImage();
    // Nothing is chosen in the panel, which leaves the picture's own size and format 0, PNG.
    save(*exporter_->imageSavePanel(), dir_.path(), QStringLiteral("measured.png"));
    const QImage copy(dir_.filePath(QStringLiteral("measured.png")));
    // PNG loses nothing, so the pixels must agree exactly once both are in one format.
    EXPECT_EQ(copy.convertToFormat(QImage::Format_RGB32),
              burnedIn_.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(processState().imageSaveAsFormat, 0);
}

TEST_F(MeasuredPictureExportTest, TheWindowIsToldWhatFollowsEachEndOfTheSave) {
    TinyDisk disk;
    QString readOnly = dir_.filePath(QStringLiteral("read-only"));
    // Folder permissions do not stop root, so where a disk can be mounted a read-only one is used.
    // Elsewhere taking away the write permission does the same.
    if (disk.available() && disk.remountReadOnly()) {
        readOnly = disk.path();
    } else {
        ASSERT_TRUE(QDir().mkpath(readOnly));
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    enum class End { Saved, Failed, Cancelled };
    // A failed write while quitting calls the quit off, so the changes are not lost. Cancelling
    // the panel while quitting closes the window without saving, but only if it was closing
    // anyway.
    const struct {
        const char* name;
        bool close;
        bool quitting;
        End end;
        int changesSaved;
        int closeWindow;
        int quitCancelled;
    } cases[] = {
        {"saved on closing", true, false, End::Saved, 1, 1, 0},
        {"saved while quitting", true, true, End::Saved, 1, 1, 0},
        {"failed on closing", true, false, End::Failed, 0, 0, 0},
        {"failed while quitting", true, true, End::Failed, 0, 0, 1},
        {"failed from the menu", false, false, End::Failed, 0, 0, 0},
        {"cancelled on closing", true, false, End::Cancelled, 0, 0, 0},
        {"cancelled while quitting", true, true, End::Cancelled, 0, 1, 0},
        {"cancelled from the menu while quitting", false, true, End::Cancelled, 0, 0, 0},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        processState().quitting = c.quitting;
        const auto exporter = makeExport();
        const Told told(*exporter);
        exporter->saveImageAndClose(c.close);
        EXPECT_EQ(exporter->closeImageWindow(), c.close);
        ExportSavePanel& panel = *exporter->imageSavePanel();
        // A new name each round, so that no round meets a file of an earlier one.
        const QString name = QStringLiteral("copy-%1.png").arg(round++);
        if (c.end == End::Cancelled)
            panel.reject();
        else
            save(panel, c.end == End::Saved ? dir_.path() : readOnly, name);

        EXPECT_EQ(told.saved, c.changesSaved);
        EXPECT_EQ(told.closing, c.closeWindow);
        EXPECT_EQ(told.quitCancelled, c.quitCancelled);
        EXPECT_EQ(alert() != nullptr, c.end == End::Failed);
        if (QMessageBox* box = alert()) {
            EXPECT_EQ(box->informativeText(),
                      localizedFormat(QStringLiteral("Could not save image"),
                                      readOnly + QLatin1Char('/') + name));
            // The next round looks for a visible alert in the same window, so this one has to go.
            box->close();
        }
    }
}

TEST_F(MeasuredPictureExportTest, EMailCopiesAreNumberedJpegsOfTheBurnedInPicture) {
    // Size 2 makes a copy of 480 x 360. The second sending finds x.jpg taken and must number its
    // own.
    sendByEmail(2);
    sendByEmail(2);

    const QString folder = TemporaryShareFolder::path();
    ASSERT_EQ(composer_.messages.size(), 2u);
    int number = 0;
    for (const QString& name : {QStringLiteral("x.jpg"), QStringLiteral("x-1.jpg")}) {
        const MailMessage& message = composer_.messages[std::size_t(number++)];
        EXPECT_EQ(message.attachments, QStringList{folder + QLatin1Char('/') + name});
        EXPECT_EQ(message.body, QStringLiteral("\nx\n"));
        // The copy has to outlive the sheet, since the message refers to it by path. With no
        // attachment the path is empty and the size check fails.
        const QImage copy(message.attachments.value(0));
        ASSERT_EQ(copy.size(), QSize(480, 360)) << name.toStdString();
        EXPECT_LT(meanDifference(copy, burnedIn_.scaled(480, 360, Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation)),
                  3.0);
    }
}

TEST_F(MeasuredPictureExportTest, AtItsOwnSizeThePictureFileGoesAsStored) {
    sendByEmail(0);
    ASSERT_EQ(composer_.messages.size(), 1u);
    // The attachment is the file on disk, which was written before anything was measured.
    EXPECT_EQ(composer_.messages[0].attachments, QStringList{picturePath_});
    EXPECT_EQ(composer_.messages[0].body, QStringLiteral("\nx\n"));
    EXPECT_TRUE(QDir(TemporaryShareFolder::path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MeasuredPictureExportTest, ACopyThatCannotBeWrittenMakesNoMessageAndIsTold) {
    // A file in the sharing folder's place: no copy can be made.
    QFile planted(TemporaryShareFolder::path());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();

    // Size 1 needs a copy; at size 0 the stored file would go out and nothing would fail.
    sendByEmail(1);

    EXPECT_TRUE(composer_.messages.empty());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText(),
              localizedFormat(QStringLiteral("Could not save image"),
                              TemporaryShareFolder::path() + QStringLiteral("/x.jpg")));
}
