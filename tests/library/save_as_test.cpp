/*
 * Drives the Save As panel through its own widgets and checks the file that results, the
 * remembered format and the alert shown on failure. The fixture supplies a 200 by 100 source
 * picture, a parent window, a settings store and a notification centre, and logs the objects of
 * release notifications. A test builds a controller, opens its panel, selects a format, then types
 * a name and accepts. The chosen format also lands in the process-wide state, which outlives a
 * controller, so it is reset before each test.
 */
#include "library/sharing/export_image.h"
#include "library/sharing/export_save_panel.h"
#include "library/sharing/save_as_controller.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "support/tiny_disk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvarion;
using kelvarion::testing::TinyDisk;

namespace {

// Every pixel its own: x in red, y in green.
QImage gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    // At the fixture's 200 by 100 neither channel wraps: the last pixel (199, 99) gets red 199 and
    // green 198. Wider than 256 or taller than 128, colours would repeat.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 256, (y * 2) % 256, 128));
    return picture;
}

// Looks at the file's contents, so a JPEG named .png is still told as jpeg. A file that cannot be
// opened gives an empty string, which fails the comparisons too.
QString imageFormatOf(const QString& path) {
    return QString::fromLatin1(QImageReader::imageFormat(path));
}

void select(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted here by hand. It goes out even if the index was already current.
    emit popup->activated(index);
}

class SaveAsTest : public ::testing::Test {
protected:
    void SetUp() override {
        processState().reset();
        window_.resize(900, 700);
        window_.show();
        source_ = dir_.filePath(QStringLiteral("x.png"));
        ASSERT_TRUE(gradient(200, 100).save(source_));
    }

    // Opens the panel for the source picture and returns it.
    ExportSavePanel& open(SaveAsController& controller) {
        controller.saveImageAs(source_, &window_);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a reference.
        EXPECT_NE(controller.imageSavePanel(), nullptr);
        return *controller.imageSavePanel();
    }
    // Types the name into the panel's name field in folder and presses Save.
    static void save(ExportSavePanel& panel, const QString& folder, const QString& name) {
        // Choose the format before calling this: a change of format rewrites the suffix in the
        // name field and would alter the typed name.
        panel.setDirectory(folder);
        panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        panel.accept();
    }
    // Boxes that were closed but not yet deleted may still be children of the window, so only a
    // visible one counts.
    QMessageBox* alert() const {
        for (QMessageBox* box : window_.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Hands out pointers to fixture members. Controllers are locals of the test bodies, so they
    // are gone before these members are.
    SaveAsController::Services services() { return {&settings_, &center_}; }

    QTemporaryDir dir_;
    QString source_;
    SettingsStore settings_;
    NotificationCenter center_;
    QWidget window_;
    QStringList released_;
    // Declared after the centre and the list it appends to: members are destroyed in reverse
    // order, so the observer goes first.
    ObserverRegistration registration_{center_, QString::fromLatin1(names::kReleaseThisWindow),
                                       [this](const Notification& n) {
                                           released_.append(n.object.toString());
                                       }};
    // Only a path; a test that saves here has to create the folder itself.
    QString out_ = dir_.filePath(QStringLiteral("out"));
};

} // namespace

TEST(ExportImage, SizesAndSuffixes) {
    // Index 0 has no fixed size, and indexes outside the table, here -1 and 8, give the same empty
    // answer.
    EXPECT_EQ(exportimage::exportSize(0), std::nullopt);
    EXPECT_EQ(exportimage::exportSize(1), QSize(320, 240));
    EXPECT_EQ(exportimage::exportSize(7), QSize(1280, 960));
    EXPECT_EQ(exportimage::exportSize(8), std::nullopt);
    EXPECT_EQ(exportimage::exportSize(-1), std::nullopt);
    EXPECT_EQ(exportimage::exportSizeTitles().size(), exportimage::kSizeCount);

    using exportimage::Format;
    // An agreeing suffix stays as typed, in either case and in both JPEG spellings. The other
    // format's suffix is replaced, while an unknown one such as .tar is kept and added to. A dot
    // in a folder's name or at the start of the file name begins no suffix.
    const struct {
        const char* name;
        Format format;
        const char* agreeing;
    } cases[] = {
        {"a.png", Format::Png, "a.png"},       {"a.PNG", Format::Png, "a.PNG"},
        {"a.jpg", Format::Png, "a.png"},       {"a.jpeg", Format::Png, "a.png"},
        {"a.png", Format::Jpg, "a.jpg"},       {"a.JPEG", Format::Jpg, "a.JPEG"},
        {"a", Format::Jpg, "a.jpg"},           {"a.tar", Format::Png, "a.tar.png"},
        {"/x.y/a", Format::Png, "/x.y/a.png"}, {".png", Format::Jpg, ".png.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportimage::withSuffixOf(QString::fromUtf8(c.name), c.format),
                  QString::fromUtf8(c.agreeing))
            << c.name;
}

TEST_F(SaveAsTest, AJpegCopyHasTheChosenSizeWhateverThePicturesShape) {
    ASSERT_TRUE(QDir().mkpath(out_));
    SaveAsController controller(services());
    ExportSavePanel& panel = open(controller);
    select(panel.formatPopupMenu(), 1);
    // Size 3 is 640 by 480, a 4:3 shape, while the source is 2:1, so the expected size shows that
    // the picture's proportions do not limit the result.
    panel.imageSizePopupMenu()->setCurrentIndex(3);
    save(panel, out_, QStringLiteral("copy"));

    const QString written = out_ + QStringLiteral("/copy.jpg");
    EXPECT_EQ(imageFormatOf(written), QStringLiteral("jpeg"));
    EXPECT_EQ(QImageReader(written).size(), QSize(640, 480));
    EXPECT_EQ(processState().imageSaveAsFormat, 1);
    EXPECT_EQ(settings_.integerForKey(QStringLiteral("ImageSaveAsFormat")), 1);
    EXPECT_EQ(released_, QStringList{QStringLiteral("saveAsPanel-closed")});
    EXPECT_EQ(controller.imageSavePanel(), nullptr);
}

TEST_F(SaveAsTest, OwnSizeAsPngKeepsEveryPixel) {
    ASSERT_TRUE(QDir().mkpath(out_));
    SaveAsController controller(services());
    ExportSavePanel& panel = open(controller);
    EXPECT_EQ(panel.imageSizePopupMenu()->currentIndex(), 0);
    save(panel, out_, QStringLiteral("copy.png"));

    const QImage copy(out_ + QStringLiteral("/copy.png"));
    EXPECT_EQ(imageFormatOf(out_ + QStringLiteral("/copy.png")), QStringLiteral("png"));
    // QImage equality also depends on the pixel format, and a loaded PNG may come back in another
    // one, hence the conversion.
    EXPECT_EQ(copy.convertToFormat(QImage::Format_RGB32), gradient(200, 100));
    EXPECT_EQ(processState().imageSaveAsFormat, 0);
}

TEST_F(SaveAsTest, ThePanelOpensInTheRememberedFormatAndTheQualityControlsFollowTheFormat) {
    // Set before the controller exists, so the panel has to pick the format up by itself,
    // including the change from x.png to x.jpg.
    processState().imageSaveAsFormat = 1;
    SaveAsController controller(services());
    ExportSavePanel& panel = open(controller);
    auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto qualityShown = [&] {
        return !panel.qualitySlider()->isHidden() && !panel.qualityValue()->isHidden() &&
               !panel.qualityTitle()->isHidden();
    };

    EXPECT_EQ(panel.formatPopupMenu()->currentIndex(), 1);
    EXPECT_TRUE(qualityShown());
    EXPECT_FALSE(panel.viewOptionsRemoved());
    EXPECT_EQ(name->text(), QStringLiteral("x.jpg"));
    EXPECT_EQ(panel.defaultSuffix(), QStringLiteral("jpg"));
    EXPECT_TRUE(panel.nameFilters().join(' ').contains(QStringLiteral("*.jpg")));

    // A value to recognise later: it must survive the switch to PNG, where the slider is hidden,
    // and back.
    panel.qualitySlider()->setValue(40);
    select(panel.formatPopupMenu(), 0);
    // Spelled out instead of negating qualityShown(), which would already be satisfied by one
    // hidden control out of three.
    EXPECT_TRUE(panel.qualitySlider()->isHidden() && panel.qualityValue()->isHidden() &&
                panel.qualityTitle()->isHidden());
    EXPECT_TRUE(panel.viewOptionsRemoved());
    EXPECT_EQ(controller.saveAsFormat(), exportimage::Format::Png);
    EXPECT_EQ(name->text(), QStringLiteral("x.png"));
    EXPECT_FALSE(panel.nameFilters().join(' ').contains(QStringLiteral("*.jpg")));

    select(panel.formatPopupMenu(), 1);
    EXPECT_TRUE(qualityShown());
    EXPECT_EQ(panel.qualitySlider()->value(), 40);
    EXPECT_EQ(panel.qualityValue()->text(), QStringLiteral("40"));
    EXPECT_EQ(name->text(), QStringLiteral("x.jpg"));
}

TEST_F(SaveAsTest, TheWrittenFormatAgreesWithTheNamesSuffix) {
    const struct {
        const char* typed;
        int formatIndex;
        const char* written;
        const char* format;
    } cases[] = {
        {"a.jpg", 0, "a.png", "png"},      {"b", 1, "b.jpg", "jpeg"},
        {"c.PNG", 0, "c.PNG", "png"},      {"d.jpeg", 1, "d.jpeg", "jpeg"},
        {"e.tar", 1, "e.tar.jpg", "jpeg"},
    };
    ASSERT_TRUE(QDir().mkpath(out_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAsController controller(services());
        ExportSavePanel& panel = open(controller);
        select(panel.formatPopupMenu(), c.formatIndex);
        save(panel, out_, QString::fromUtf8(c.typed));
        const QString written = out_ + QLatin1Char('/') + QString::fromUtf8(c.written);
        EXPECT_EQ(imageFormatOf(written), QString::fromUtf8(c.format));
    }
    // The folder is shared by the cases, so an equal count shows that no extra file, such as a.jpg
    // beside a.png, was left.
    EXPECT_EQ(QDir(out_).entryList(QDir::Files).size(), std::size(cases));
}

TEST_F(SaveAsTest, CancellingWritesNothingAndLeavesTheRememberedFormat) {
    SaveAsController controller(services());
    ExportSavePanel& panel = open(controller);
    select(panel.formatPopupMenu(), 1);
    panel.reject();

    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.png")});
    EXPECT_EQ(processState().imageSaveAsFormat, 0);
    // Asks for the key itself, so even a stored 0 would count as a write.
    EXPECT_FALSE(settings_.contains(QStringLiteral("ImageSaveAsFormat")));
    EXPECT_EQ(released_, QStringList{QStringLiteral("saveAsPanel-closed")});
}

TEST_F(SaveAsTest, AFolderThatCannotBeWrittenOrAPictureThatCannotBeReadIsToldInTheAlert) {
    // A read-only file system where the test may mount one, else a folder without write access.
    TinyDisk disk;
    QString readOnly = dir_.filePath(QStringLiteral("read-only"));
    if (disk.available() && disk.remountReadOnly()) {
        readOnly = disk.path();
    } else {
        // Mode 0500 lets the owner list and enter the folder but not create files in it. Root is
        // not bound by mode bits, which is why a read-only mount is preferred.
        ASSERT_TRUE(QDir().mkpath(readOnly));
        ::chmod(QFile::encodeName(readOnly).constData(), 0500);
    }
    ASSERT_TRUE(QDir().mkpath(out_));
    const QString broken = dir_.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The PNG signature is right but no valid chunks follow, so the file looks like a PNG and
    // fails only on decoding.
    file.write("\x89PNG\r\n\x1a\n not a picture");
    file.close();

    const struct {
        const char* name;
        QString source;
        QString folder;
    } cases[] = {{"read-only folder", source_, readOnly}, {"unreadable picture", broken, out_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves 1 here; without the reset the check after the alert would pass
        // on that leftover.
        processState().imageSaveAsFormat = 0;
        SaveAsController controller(services());
        controller.saveImageAs(c.source, &window_);
        ExportSavePanel& panel = *controller.imageSavePanel();
        select(panel.formatPopupMenu(), 1);
        save(panel, c.folder, QStringLiteral("copy.jpg"));

        QMessageBox* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), localizedString(QStringLiteral("Warning")));
        EXPECT_EQ(box->informativeText(), localizedFormat(QStringLiteral("Could not save image"),
                                                          c.folder + QStringLiteral("/copy.jpg")));
        EXPECT_FALSE(QFile::exists(c.folder + QStringLiteral("/copy.jpg")));
        // The format chosen is remembered all the same.
        EXPECT_EQ(processState().imageSaveAsFormat, 1);
        // Otherwise alert() could find this box again in the next case.
        box->close();
    }
}
