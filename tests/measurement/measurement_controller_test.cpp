// A measurement window on the offscreen platform: opening PNG and JPEG pictures from a temporary
// album, the controls each camera keeps, the guards and sheets as a user clicks them, the
// magnification and calibration arithmetic with the notifications it posts, full screen and
// writing back.
#include "library/image_clips_data_manager.h"
#include "measurement/magnifying_glass_view.h"
#include "measurement/measured_picture_saving.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_router.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/unsaved_changes_question.h"
#include "measurement/unsaved_changes_sheet.h"
#include "measurement_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "support/event_loop.h"
#include "support/tiny_disk.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

using namespace kelvarion;
using namespace std::chrono_literals;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Expected texts come from the strings table, so a changed wording does not break the tests.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// A calibration in the form the window reads from its list: the title shown in the popup and the
// amount taken off the typed magnification.
QVariantMap calibration(const QString& title, float offset) {
    return {{key(names::kCalibrationTitle), title},
            {key(names::kCalibrationAdjustedMag), QVariant::fromValue(offset)}};
}

// A file that is missing or cannot be read gives an empty array, which differs from the bytes of a
// real picture.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Question final : public UnsavedChangesQuestion {
public:
    // Notes who asked and gives no answer, so a window with changes stays open until the test
    // itself decides.
    void askToClose(MeasurementController& window) override { asked.push_back(&window); }
    std::vector<MeasurementController*> asked;
};

// Opens one window at a time on pictures in a temporary album. What the window posts about its
// data is kept in posted_, and the windows that reported their end in released_, so that the tests
// can check what was told and how often.
class MeasurementWindowTest : public ::testing::Test {
protected:
    MeasurementWindowTest() {
        // Comes before the thumbnail folder is set below, because that setting is part of the
        // process state.
        processState().reset();
        album_ = QDir(folder_.path()).filePath("Default");
        // Makes the album folder on the way.
        QDir().mkpath(album_ + "/tn");
        processState().albumThumbnailFolder.set(album_ + "/tn");
        observers_.emplace_back(
            center_, key(names::kUpdateMeasurementData),
            [this](const Notification& n) { posted_.push_back(n.object.toMap()); });
        observers_.emplace_back(center_, key(names::kReleaseMeasurementWindow),
                                [this](const Notification& n) { released_.push_back(n.object); });
    }
    ~MeasurementWindowTest() override {
        // The window goes while the services lent to it still exist. Objects left to deleteLater()
        // are deleted next, since no event loop runs after the test, and only then is the shared
        // state cleared.
        controller_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processState().reset();
    }

    // Without a format Qt takes the one of the extension. A given format wins over the extension,
    // which lets the closing test store a JPEG under a .png name.
    QString picture(const QString& name, QSize size, const char* format = nullptr) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 140));
        const QString path = QDir(album_).filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // Put together anew for each open(), so a test sets question_, sheet_ and saving_ before it
    // opens a window.
    MeasurementController::Services services() {
        MeasurementController::Services s;
        s.scheduler = &scheduler_;
        s.center = &center_;
        // Reads screen_ at each call, so a change made to it after opening counts too.
        s.mainScreenFrame = [this] {
            return screen_;
        };
        // The real sheet goes before the recording question. With neither the window has nobody to
        // ask.
        s.unsavedChanges = sheet_      ? static_cast<UnsavedChangesQuestion*>(&*sheet_)
                           : question_ ? &*question_
                                       : nullptr;
        s.pictureSaving = saving_;
        return s;
    }
    // The set-up of the routing, for a camera of the product ID.
    MeasurementController& open(const QString& path, int productId = 0x9E0) {
        // The new window is built before the old one is destroyed. References from an earlier
        // open(), to the window or its controls, are dead after this line.
        controller_ = std::make_unique<MeasurementController>(services());
        MeasurementController& c = *controller_;
        c.makeUIAdjustements(productId);
        c.showWindow();
        c.setFontName("Monaco");
        c.openThisImageFile(path);
        c.setDigitalZoom(1.0f);
        c.setProuctID(productId);
        c.setCalibrationSettings(&calibrations_);
        c.makeKeyAndOrderFront();
        // Only starts the delay: on the virtual scheduler the indicator stays until a test
        // advances the time.
        c.removeLoadingIndicatorAfterDelay();
        return c;
    }
    // Looked up through the controller on each call, so after another open() these are the new
    // window's controls.
    const MeasurementWindow::Controls& controls() const {
        return controller_->measurementWindow()->controls();
    }
    const MeasurementState& state() const {
        return controller_->measurementView()->model().state();
    }
    // Only fills the entry. The value counts once updateMagnificationLevel() runs or a gated
    // command that applies it goes through.
    void type(const QString& magnification) {
        controls().magnificationTextEntry->setText(magnification);
    }
    void chooseTool(int index) {
        controls().toolsPopupMenu->setCurrentIndex(index);
        // Setting the index does not send this signal, and the window acts on a user's choice.
        emit controls().toolsPopupMenu->activated(index);
    }
    void chooseCalibration(int index) {
        controls().calibrationSettingsPopupMenu->setCurrentIndex(index);
        emit controls().calibrationSettingsPopupMenu->activated(index);
    }
    // The alert on screen now: its informative text, answered with OK or Cancel.
    QString answerAlert(bool ok = true) {
        // Without an alert on screen the result is empty, so a check that expects a text fails
        // instead of following a null pointer.
        QMessageBox* alert = controller_->currentAlert();
        if (!alert || !alert->isVisible())
            return {};
        // Read before the click, which may do away with the alert.
        const QString text = alert->informativeText();
        // Clicks the button whose role agrees with ok: the accepting one for true, another for
        // false.
        for (QAbstractButton* button : alert->buttons())
            if ((alert->buttonRole(button) == QMessageBox::AcceptRole) == ok)
                button->click();
        return text;
    }
    void clickSheet(QDialog* sheet, int tag) {
        // A hidden button can be clicked from code, so the sheet has to be on screen for this to
        // stand for a user's click.
        ASSERT_TRUE(sheet->isVisible());
        MeasurementWindow::sheetButton(sheet, tag)->click();
        EXPECT_FALSE(sheet->isVisible());
    }
    QVariantMap lastPosted(const char* action) const {
        // One notification name carries several actions, told apart by an entry of the map. The
        // search runs from the back to find the latest, and gives an empty map if the action was
        // never posted.
        for (auto it = posted_.rbegin(); it != posted_.rend(); ++it)
            if (it->value(key(names::kMeasurementAction)) == key(action))
                return *it;
        return {};
    }
    int postedCount(const char* action) const {
        return int(std::count_if(posted_.begin(), posted_.end(), [&](const QVariantMap& m) {
            return m.value(key(names::kMeasurementAction)) == key(action);
        }));
    }

    QTemporaryDir folder_;
    QString album_;
    VirtualScheduler scheduler_;
    NotificationCenter center_;
    // Optional, so that a test can do without a screen.
    std::optional<QRect> screen_ = QRect(0, 0, 2560, 1440);
    std::optional<Question> question_;
    std::optional<UnsavedChangesSheet> sheet_;
    // While this is null the sheet's save as option is disabled.
    MeasuredPictureSaving* saving_ = nullptr;
    // Handed to the window by pointer in open(), so a test fills it first.
    QVariantList calibrations_;
    std::vector<QVariantMap> posted_;
    std::vector<QVariant> released_;
    // Declared after the center and the lists its callbacks write to, so the registrations end
    // before those are destroyed.
    std::vector<ObserverRegistration> observers_;
    std::unique_ptr<MeasurementController> controller_;
};

} // namespace

TEST_F(MeasurementWindowTest, PngAndJpegPicturesOpenAtTheirSizeAndAspect) {
    struct Case {
        const char* name;
        QSize size;
        const char* format;
        int textSize;
    };
    // The second picture has odd sides and is not quite 4:3 (1.3340 against 1.3333), so rounding
    // shows. It is also small enough to get another text size.
    for (const Case& c : {Case{"20240828_140509123.png", {2000, 1500}, "PNG", 28},
                          Case{"narrow.jpeg", {639, 479}, "JPEG", 12}}) {
        SCOPED_TRACE(c.name);
        MeasurementController& window = open(picture(c.name, c.size, c.format));
        EXPECT_EQ(window.measurementWindow()->windowTitle(), c.name);
        EXPECT_EQ(controls().fileResolutionText->text(),
                  QString("%1 x %2").arg(c.size.width()).arg(c.size.height()));
        EXPECT_EQ(window.getCurrentFontSize(), c.textSize);
        EXPECT_EQ(window.imageSize(), QSizeF(c.size));
        // The view has the picture's aspect and maps its points into the picture.
        const QSize view = window.measurementView()->size();
        // The view has whole pixels, so its aspect can only come near the picture's.
        EXPECT_NEAR(double(view.width()) / view.height(), double(c.size.width()) / c.size.height(),
                    0.01);
        // The mapping is picture size over view size: a view 1000 wide would give 2000 / 1000 = 2
        // picture pixels to a view point.
        EXPECT_NEAR(state().transformFreehandPath.m11(), double(c.size.width()) / view.width(),
                    1e-4);
        EXPECT_NEAR(state().transformFreehandPath.m22(), double(c.size.height()) / view.height(),
                    1e-4);
        // The popup keeps the line width in the item's tag, so the index is not compared with it.
        EXPECT_EQ(controls().lineWidthPopupMenu->currentData(MeasurementWindow::kTagRole).toInt(),
                  int(state().measurementLineWidth));
        EXPECT_EQ(state().textLabelPosition, QPointF(0, 0));
        EXPECT_TRUE(controls().loadingIndicator->isVisible());
        // Moves the virtual time on, so nothing really waits for half a second.
        scheduler_.advance(500ms);
        EXPECT_FALSE(controls().loadingIndicator->isVisible());
        EXPECT_EQ(window.currentAlert(), nullptr);
    }
}

TEST_F(MeasurementWindowTest, APictureOfTheLibraryOpensWithItsRecordThroughTheRouting) {
    const QString path = picture("20240828_140509123.png", {1280, 960});
    ImageClipsDataManager library(folder_.path());
    // In the record 2.0 is the digital zoom, 1.5 the magnification and 0x9AD the product ID; the
    // checks below look for each in the window.
    library.addNewImageData({path, "20240828_140509123", 2.0f, 1.5f, 0x9AD, "seen", ""});
    // Set before opening, as the window takes its text colour from here.
    processState().textLabelColor.set({1, 0, 0, 1});
    MeasurementRouter::Services routing;
    routing.makeWindow = [this] {
        return std::make_unique<MeasurementController>(services());
    };
    routing.imageLibrary = [&] {
        return &library;
    };
    routing.cameraProductId = [] {
        // Differs from the record's 0x9AD on purpose, to show that the record's ID is the one
        // used.
        return 0x9E0;
    };
    routing.calibrationSettings = &calibrations_;
    routing.center = &center_;
    MeasurementRouter router(std::move(routing));
    router.openThisMeasurementImage(path);
    ASSERT_EQ(router.count(), 1u);
    // The router keeps its windows as a base type. The cast holds because makeWindow above makes
    // nothing but this class.
    auto* window = static_cast<MeasurementController*>(router.windows().front().get());
    const MeasurementWindow::Controls& c = window->measurementWindow()->controls();
    const MeasurementState& s = window->measurementView()->model().state();
    EXPECT_EQ(c.magnificationTextEntry->text(), "1.5");
    // The same as the typed value, since no calibration is chosen.
    EXPECT_EQ(c.adjustedMagnificationLevelText->text(), "1.5");
    EXPECT_FLOAT_EQ(s.magnificationLevel, 1.5f);
    EXPECT_FLOAT_EQ(s.digitalZoomValue, 2.0f);
    EXPECT_EQ(s.orvaKestProductID, 0x9AD);
    EXPECT_EQ(window->textComment(), "seen");
    // Set by the routing: a window opened directly, as in the test before, keeps its label at (0,
    // 0).
    EXPECT_EQ(s.textLabelPosition, QPointF(0, 30));
    EXPECT_EQ(s.textCommentPosition, QPointF(0, 90));
    EXPECT_EQ(s.textFontSettings.foreground, QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_EQ(s.textFontSettings.font.pixelSize(), 28);
    // Made from the digits of the name, 20240828 and 140509; the closing 123 is left off.
    EXPECT_EQ(s.timestampString.text, "2024-08-28 14:05:09");
    EXPECT_TRUE(c.calibrationSettingsPopupMenu->isHidden());
    EXPECT_FALSE(c.magnificationTextEntry->isHidden());
    EXPECT_TRUE(window->measurementWindow()->isVisible());
}

TEST_F(MeasurementWindowTest, EachCameraKeepsItsMeasuringControls) {
    // The same file in every round, so a difference in the controls can come only from the product
    // ID.
    const QString path = picture("a.png", {800, 600});
    struct Case {
        int productId;
        bool calibration, measuring;
    };
    // 0x9E0 measures and calibrates, 0x9AD measures without calibrations, and the other two do
    // neither.
    for (const Case& c : {Case{0x9E0, true, true}, Case{0x9AD, false, true},
                          Case{0x9AC, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(c.productId);
        open(path, c.productId);
        const MeasurementWindow::Controls& k = controls();
        // isHidden() tells what was set on the widget itself, whether or not its window is on
        // screen.
        EXPECT_EQ(k.calibrationSettingsPopupMenu->isHidden(), !c.calibration);
        EXPECT_EQ(k.adjustedMagnificationLevelText->isHidden(), !c.calibration);
        EXPECT_EQ(k.adjustedMagnificationTitleField->isHidden(), !c.calibration);
        for (QWidget* w : {static_cast<QWidget*>(k.magnificationTextEntry),
                           static_cast<QWidget*>(k.magnificationTitleField),
                           static_cast<QWidget*>(k.measurementUnitsPopupMenu),
                           static_cast<QWidget*>(k.measurementHelpButton),
                           static_cast<QWidget*>(k.gridLinePopupButton)})
            EXPECT_EQ(w->isHidden(), !c.measuring) << w->objectName().toStdString();
        // Without measuring, ten of the sixteen tools and three of the six clearing commands are
        // left out.
        EXPECT_EQ(k.toolsPopupMenu->count(), c.measuring ? 16 : 6);
        EXPECT_EQ(k.clearMeasurementPopupMenu->menu()->actions().size(), c.measuring ? 6 : 3);
    }
}

TEST_F(MeasurementWindowTest, AnUnreadablePictureIsNeverWrittenOver) {
    const QString path = QDir(album_).filePath("broken.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A right PNG signature with text after it: the file passes for a PNG and fails only when
        // it is decoded.
        file.write("\x89PNG\r\n\x1a\n this is no picture");
    }
    MeasurementController& window = open(path);
    EXPECT_EQ(window.imageSize(), QSizeF(0, 0));
    // A size of 0 x 0 has no ratio, so 4:3 stands in for it and the view still gets a usable
    // shape.
    EXPECT_FLOAT_EQ(window.currentImageRatio(), 4.0f / 3.0f);
    EXPECT_EQ(controls().fileResolutionText->text(), "0 x 0");
    const QSize view = window.measurementView()->size();
    EXPECT_GT(view.width(), 0);
    EXPECT_NEAR(double(view.width()) / view.height(), 4.0 / 3.0, 0.01);
    // Answering closes this alert, so the one found after the refused write below is a new one.
    EXPECT_TRUE(answerAlert().contains(path));
    for (QWidget* tool : {static_cast<QWidget*>(controls().toolsPopupMenu),
                          static_cast<QWidget*>(controls().textsPopupButton),
                          static_cast<QWidget*>(controls().gridLinePopupButton),
                          static_cast<QWidget*>(controls().clearMeasurementPopupMenu)})
        EXPECT_FALSE(tool->isEnabled());
    // Whatever reaches the view, the window has nothing to save and refuses to write.
    window.measurementView()->model().setDrawTimestamp(true);
    EXPECT_FALSE(window.hasUnsavedChanges());
    EXPECT_FALSE(window.writeChangesBackAndClose());
    EXPECT_FALSE(answerAlert().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x89PNG\r\n\x1a\n this is no picture"));
    // A refused write makes no thumbnail either, and tells the grid nothing.
    EXPECT_FALSE(QFile::exists(album_ + "/tn/broken.jpg"));
    EXPECT_EQ(postedCount(names::kUpdateThumbnail), 0);
}

TEST_F(MeasurementWindowTest, MeasuringToolsNeedAMagnificationAboveOne) {
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    type("1.0");
    chooseTool(7);
    // Exactly 1 is still refused; 1.01 below passes.
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    // The refused choice is taken back, so the popup again shows the tool in use.
    EXPECT_EQ(controls().toolsPopupMenu->currentIndex(), 0);
    EXPECT_EQ(state().currentToolMode, 0);
    EXPECT_EQ(postedCount(names::kUpdateMagnificationLevel), 0);

    type("1.01");
    chooseTool(7);
    EXPECT_EQ(window.currentAlert(), nullptr);
    EXPECT_EQ(state().measurementMode, 1);
    // The index in the popup is not the tool mode: item 7 stands for mode 2.
    EXPECT_EQ(state().currentToolMode, 2);
    // The changed entry was applied first.
    const QVariantMap m = lastPosted(names::kUpdateMagnificationLevel);
    // The action, the value and the file name, and nothing more.
    EXPECT_EQ(m.size(), 3);
    // The type is checked as well, since toFloat() would also turn a double or a string into the
    // right number.
    EXPECT_EQ(m.value(key(names::kMeasurementMagData)).typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(m.value(key(names::kMeasurementMagData)).toFloat(), 1.01f);
    EXPECT_EQ(m.value(key(names::kMeasurementFilename)), window.imageCompletePath());
    // The same value confirmed again posts nothing.
    window.updateMagnificationLevel();
    EXPECT_EQ(postedCount(names::kUpdateMagnificationLevel), 1);
    // Drawing tools are never gated.
    type("");
    chooseTool(1);
    EXPECT_EQ(state().currentToolMode, 1);
    EXPECT_EQ(state().drawingMode, 1);
}

TEST_F(MeasurementWindowTest, ACalibrationSubtractsItsOffsetFromTheTypedMagnification) {
    calibrations_ = {calibration("Two", 2.0f), calibration("Sixty", 60.0f)};
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    // Calibrations start at index 3, so two of them make five items. Item 0 is no calibration and
    // item 1 opens the calibration manager.
    ASSERT_EQ(controls().calibrationSettingsPopupMenu->count(), 5);
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->itemText(3), "Two");
    type("50");
    window.updateMagnificationLevel();
    chooseCalibration(3);
    // 50 typed less the offset of 2.
    EXPECT_EQ(controls().adjustedMagnificationLevelText->text(), "48");
    EXPECT_FLOAT_EQ(state().magnificationLevel, 48.0f);
    EXPECT_TRUE(window.calibrationCurrentlySelected());
    type("60");
    window.updateMagnificationLevel();
    EXPECT_EQ(controls().adjustedMagnificationLevelText->text(), "58");
    EXPECT_FLOAT_EQ(state().magnificationLevel, 58.0f);
    // The typed 60 is posted, not the adjusted 58: the offset stays a matter of this window.
    EXPECT_FLOAT_EQ(lastPosted(names::kUpdateMagnificationLevel)
                        .value(key(names::kMeasurementMagData))
                        .toFloat(),
                    60.0f);

    // An offset that leaves no positive magnification is refused for no calibration.
    chooseCalibration(4);
    EXPECT_EQ(answerAlert(), text("Calibration Exceeds Magnification"));
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FALSE(window.calibrationCurrentlySelected());
    // Back to the typed value, with no offset taken off.
    EXPECT_FLOAT_EQ(state().magnificationLevel, 60.0f);
    // So is a typed magnification that the offset in use would take to 0 or below.
    chooseCalibration(3);
    // 1.5 - 2 would be -0.5. The typed value is kept and the calibration is dropped, not the other
    // way round.
    type("1.5");
    window.updateMagnificationLevel();
    EXPECT_EQ(answerAlert(), text("Calibration Exceeds Magnification"));
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FLOAT_EQ(state().magnificationLevel, 1.5f);
    // The dropped offset must not leave an infinite or undefined factor behind.
    EXPECT_TRUE(std::isfinite(window.currentCalibrationFactor()));

    // Item 1 asks for the calibration manager with the file name and keeps what is shown.
    type("50");
    window.updateMagnificationLevel();
    chooseCalibration(3);
    chooseCalibration(1);
    EXPECT_EQ(lastPosted(names::kOpenCalibrationManager),
              (QVariantMap{{key(names::kMeasurementAction), key(names::kOpenCalibrationManager)},
                           {key(names::kMeasurementFilename), "a.png"}}));
    // Item 1 is a command and not a choice, so the popup returns to the calibration in use.
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 3);
    EXPECT_FLOAT_EQ(state().magnificationLevel, 48.0f);

    // A choice the magnification gate refuses shows no calibration and measures with none.
    type("1");
    chooseCalibration(3);
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FALSE(window.calibrationCurrentlySelected());
    // Neither 48 nor 1: the offset is gone, and the refused entry was not applied.
    EXPECT_FLOAT_EQ(state().magnificationLevel, 50.0f);
}

TEST_F(MeasurementWindowTest, ARebuiltCalibrationPopupShowsTheCalibrationInUse) {
    calibrations_ = {calibration("A", 2.0f), calibration("B", 3.0f)};
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    type("50");
    window.updateMagnificationLevel();
    // The second calibration, B: 50 - 3 = 47.
    chooseCalibration(4);
    EXPECT_FLOAT_EQ(state().magnificationLevel, 47.0f);

    // B made again with another offset, A gone: B stays chosen, with its new offset.
    QVariantList renewed{calibration("C", 1.0f), calibration("B", 5.0f)};
    window.setCalibrationSettings(&renewed);
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentText(), "B");
    // 50 - 5 = 45, without B being chosen again.
    EXPECT_FLOAT_EQ(state().magnificationLevel, 45.0f);
    EXPECT_TRUE(window.calibrationCurrentlySelected());

    // B deleted: no calibration, and the view measures with the typed magnification again.
    QVariantList withoutB{calibration("C", 1.0f)};
    window.setCalibrationSettings(&withoutB);
    // C, the one calibration left, must not slip into B's place.
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FLOAT_EQ(state().magnificationLevel, 50.0f);
    EXPECT_FALSE(window.calibrationCurrentlySelected());

    // All deleted: the popup is cut back to its first two items.
    window.setCalibrationSettings(nullptr);
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->count(), 2);
}

TEST_F(MeasurementWindowTest, TheCalibrationGuardKeepsOrCancelsTheCalibration) {
    calibrations_ = {calibration("A", 2.0f)};
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    type("50");
    window.updateMagnificationLevel();
    chooseTool(1); // freehand drawing
    // Puts the window in the state in which other commands first meet the guard's question.
    window.setCalibratingDistance(true);

    // OK goes on calibrating with the line tool.
    window.toggleGridLines();
    EXPECT_EQ(answerAlert(true), text("Calibration Progress Text"));
    // Item 7 is the line tool, which calibrating needs; the freehand tool chosen before gives way
    // to it.
    EXPECT_EQ(controls().toolsPopupMenu->currentIndex(), 7);
    EXPECT_EQ(state().measurementMode, 1);
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FALSE(state().gridLinesEnabled);

    // Cancel ends it, and the tool shown is the tool in use, a drawing tool too.
    chooseTool(1);
    chooseCalibration(3);
    EXPECT_EQ(answerAlert(false), text("Calibration Progress Text"));
    EXPECT_FALSE(window.calibrationInProgress());
    EXPECT_FALSE(state().calibratingDistance);
    EXPECT_EQ(state().currentToolMode, 1);
    EXPECT_EQ(state().drawingMode, 1);
    // Whole maps are compared, so this also checks that no file name goes with the cancelling.
    EXPECT_EQ(lastPosted(names::kCancelCalibration),
              (QVariantMap{{key(names::kMeasurementAction), key(names::kCancelCalibration)}}));
    // The popup's item ran again.
    EXPECT_TRUE(window.calibrationCurrentlySelected());
    // 50 - 2 = 48: the choice that met the guard is carried out after Cancel, and the user need
    // not choose twice.
    EXPECT_FLOAT_EQ(state().magnificationLevel, 48.0f);
}

TEST_F(MeasurementWindowTest, TheLabelAndCommentSheetsAsClicked) {
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    const MeasurementWindow::Controls& c = controls();
    window.openTextLabelWindow();
    c.textLabelEntry->setPlainText("Sample 4");
    // Each label goes by its own entry: this one is empty and is not drawn, though the first is.
    c.textLabelSecondEntry->setPlainText("");
    clickSheet(c.textLabelWindow, 1);
    EXPECT_TRUE(state().drawTextLabel);
    EXPECT_EQ(state().textLabelString.text, "Sample 4");
    EXPECT_FALSE(state().drawTextSecondLabel);
    window.openTextLabelWindow();
    c.textLabelEntry->setPlainText("");
    clickSheet(c.textLabelWindow, 0); // cancel changes nothing
    EXPECT_TRUE(state().drawTextLabel);
    window.openTextLabelWindow();
    clickSheet(c.textLabelWindow, 1); // both empty, box ticked: both hidden
    EXPECT_FALSE(state().drawTextLabel);
    EXPECT_FALSE(state().drawTextSecondLabel);

    window.setTextComment(QString("old"));
    window.openTextCommentsWindow();
    // The sheet opens with the comment the window holds, so confirming it untouched changes
    // nothing.
    EXPECT_EQ(c.textCommentEntry->toPlainText(), "old");
    EXPECT_TRUE(window.isTextCommentsWindowVisible());
    c.textCommentEntry->setPlainText("scratch at 3 o'clock");
    c.imprintTextCommentCheckbox->setChecked(true);
    clickSheet(c.textCommentsWindow, 1);
    EXPECT_TRUE(state().drawTextComment);
    EXPECT_EQ(state().textCommentString.text, "scratch at 3 o'clock");
    // The comment goes out with the picture's full path, by which the receiver can tell whose it
    // is.
    EXPECT_EQ(lastPosted(names::kUpdateTextComent),
              (QVariantMap{{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
                           {key(names::kMeasurementCommentData), "scratch at 3 o'clock"},
                           {key(names::kMeasurementFilename), window.imageCompletePath()}}));
    // Unticked: the painted comment goes, a changed comment is still stored.
    window.openTextCommentsWindow();
    c.textCommentEntry->setPlainText("none");
    c.imprintTextCommentCheckbox->setChecked(false);
    clickSheet(c.textCommentsWindow, 1);
    EXPECT_FALSE(state().drawTextComment);
    EXPECT_EQ(window.textComment(), "none");
    // The second posting is for the change to "none". Taking away the painted comment does not
    // stop the comment itself from being stored.
    EXPECT_EQ(postedCount(names::kUpdateTextComent), 2);
    // Unchanged: nothing posted.
    window.openTextCommentsWindow();
    clickSheet(c.textCommentsWindow, 1);
    EXPECT_EQ(postedCount(names::kUpdateTextComent), 2);
}

TEST_F(MeasurementWindowTest, GridDirectionsPitchStepsAndThePitchSheet) {
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    const MeasurementWindow::Controls& c = controls();
    // A direction turns the grid on and leaves the Enable item as it was.
    c.gridLineDisplayVertical->trigger();
    EXPECT_TRUE(state().gridLinesEnabled);
    // Display mode 1 is vertical and 2 is both; exactly one of the three items is ticked.
    EXPECT_EQ(state().gridLineDisplayMode, 1);
    EXPECT_TRUE(c.gridLineDisplayVertical->isChecked());
    EXPECT_FALSE(c.gridLineDisplayHorizontal->isChecked());
    EXPECT_FALSE(c.gridLineDisplayBoth->isChecked());
    EXPECT_EQ(c.gridLineToggleItem->data().toInt(), 0);
    EXPECT_EQ(c.gridLineToggleItem->text(), text("Enable"));
    // Its next use is gated and then toggles the view's grid: off.
    c.gridLineToggleItem->trigger();
    // The directions above were not gated, but this item is, and no magnification above 1 has been
    // typed yet.
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    type("50");
    c.gridLineToggleItem->trigger();
    EXPECT_EQ(c.gridLineToggleItem->text(), text("Disable"));
    EXPECT_FALSE(state().gridLinesEnabled);
    c.gridLineDisplayBoth->trigger();
    EXPECT_EQ(state().gridLineDisplayMode, 2);

    // More steps than the pitch has room for. The window's own value goes on below zero, while the
    // view's stops at 0.1.
    for (int i = 0; i < 10; ++i)
        c.decreaseGridLinePitchItem->trigger();
    EXPECT_LT(window.gridLinePitch(), 0.0f);
    EXPECT_NEAR(state().gridLinePitch, 0.1f, 1e-5);
    c.increaseGridLinePitchItem->trigger();
    // One step up only makes good part of what went below, so the view stays at its lowest pitch.
    EXPECT_NEAR(state().gridLinePitch, 0.1f, 1e-5);

    // 100 µm while measuring in millimetres.
    c.setGridLinePitchItem->trigger();
    // The sheet shows the pitch the view draws with, to three decimals, and not the window's lower
    // count.
    EXPECT_EQ(c.gridLinePitchEntry->text(), "0.100");
    EXPECT_EQ(c.gridLinePitchUnits->currentIndex(), 0);
    // Too small, too large, negative and not a number. The sheet refuses by disabling its confirm
    // button, with no alert.
    for (const char* refused : {"0.0001", "20000", "-1", "x"}) {
        c.gridLinePitchEntry->setText(refused);
        EXPECT_FALSE(MeasurementWindow::sheetButton(c.gridLinePitchWindow, 1)->isEnabled())
            << refused;
    }
    c.gridLinePitchEntry->setText("100");
    c.gridLinePitchUnits->setCurrentIndex(1);
    clickSheet(c.gridLinePitchWindow, 1);
    EXPECT_FLOAT_EQ(window.gridLinePitch(), 100.0f);
    EXPECT_EQ(window.gridLinePitchUnit(), 1);
    EXPECT_FLOAT_EQ(state().gridLinePitch, 100.0f);
    EXPECT_EQ(state().gridLineUnit, 1);
    // The grid has a unit of its own, so setting it to µm leaves the measurements in millimetres.
    EXPECT_EQ(state().measurementUnits, 0);
    // Now steps go by 100 µm.
    c.increaseGridLinePitchItem->trigger();
    EXPECT_FLOAT_EQ(window.gridLinePitch(), 200.0f);
}

TEST_F(MeasurementWindowTest, TheScaleBarIsGatedOnlyWhenShown) {
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    QAction* item = controls().measurementScaleMenuItem;
    // No magnification has been typed, so adding the scale bar is refused.
    item->trigger();
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_FALSE(state().drawMeasurementScale);
    type("50");
    item->trigger();
    EXPECT_TRUE(state().drawMeasurementScale);
    // The item's data tells whether the scale is shown, and its text names what the next click
    // will do.
    EXPECT_EQ(item->data().toInt(), 1);
    EXPECT_EQ(item->text(), text("Measurement Scale Menu Item Remove"));
    // No magnification is applied by it.
    EXPECT_FLOAT_EQ(window.inputMagnification(), 1.0f);
    // 1 would not pass the gate. Removing the scale bar has to work all the same.
    type("1");
    item->trigger();
    EXPECT_FALSE(state().drawMeasurementScale);
    EXPECT_EQ(item->text(), text("Measurement Scale Menu Item Add"));
    EXPECT_EQ(window.currentAlert(), nullptr);
}

TEST_F(MeasurementWindowTest, FullScreenFitsThePictureAndComesBack) {
    struct Case {
        QSize picture;
        QRect screen, view;
    };
    // The height limits this one: 1440 / 1500 = 0.96 makes it 1920 wide, and (2560 - 1920) / 2 =
    // 320 centres it. For the next the width does: 1920 / 4000 = 0.48 makes it 480 high, with
    // (1080 - 480) / 2 = 300 above.
    for (const Case& c : {Case{{2000, 1500}, {0, 0, 2560, 1440}, {320, 0, 1920, 1440}},
                          // Wider than the screen: it stays within it.
                          Case{{4000, 1000}, {0, 0, 1920, 1080}, {0, 300, 1920, 480}}}) {
        screen_ = c.screen;
        MeasurementController& window = open(picture("p.png", c.picture));
        MeasurementView* view = window.measurementView();
        // Kept to compare with after coming back.
        const QRect before = view->geometry();
        const QTransform mapping = state().transformFreehandPath;
        window.toggleMeasurementFullScreen();
        ASSERT_TRUE(window.measurementViewIsFullScreen());
        ASSERT_NE(window.fullScreenWindow(), nullptr);
        EXPECT_EQ(window.fullScreenWindow()->geometry(), c.screen);
        // The view itself moves to the full screen window, so its measurements go with it; there
        // is no second view.
        EXPECT_EQ(view->parentWidget(), window.fullScreenWindow());
        EXPECT_EQ(view->geometry(), c.view);
        // The mapping has to follow the new size, here 2000 / 1920 for the first picture.
        // Otherwise the mouse would measure in the wrong place.
        EXPECT_NEAR(state().transformFreehandPath.m11(), double(c.picture.width()) / c.view.width(),
                    1e-6);
        EXPECT_TRUE(state().showFullScreenEscMessage);
        window.toggleMeasurementFullScreen();
        EXPECT_FALSE(window.measurementViewIsFullScreen());
        EXPECT_EQ(view->parentWidget(), controls().viewArea);
        EXPECT_EQ(view->geometry(), before);
        // Compared exactly: even a small shift would move later measurements against those already
        // made.
        EXPECT_EQ(state().transformFreehandPath, mapping);
        EXPECT_FALSE(state().showFullScreenEscMessage);
    }
    // Without a screen nothing happens.
    screen_.reset();
    MeasurementController& window = open(picture("p.png", {800, 600}));
    window.toggleMeasurementFullScreen();
    EXPECT_FALSE(window.measurementViewIsFullScreen());
}

TEST_F(MeasurementWindowTest, ResizingKeepsThePicturesAspect) {
    MeasurementController& window = open(picture("a.png", {1600, 1200}));
    MeasurementWindow* w = window.measurementWindow();
    // What the window adds around the view. The aspect applies to the view area alone, so this is
    // taken off before and added after.
    const QSize border = w->size() - controls().viewArea->size();
    const QSize wanted = window.windowWillResize({900 + border.width(), 100});
    // The width leads: 900 at 4:3 gives 675, and the asked height of 100 is not used.
    EXPECT_EQ(wanted, QSize(900 + border.width(), 675 + border.height()));
    w->resize(wanted);
    EXPECT_EQ(window.measurementView()->size(), QSize(900, 675));
    EXPECT_NEAR(state().transformFreehandPath.m11(), 1600.0 / 900, 1e-6);
    // A window not at the aspect shows the whole picture at its aspect, and takes the aspect
    // once the user's resize has settled.
    w->resize(wanted + QSize(200, 0));
    // The area is now 1100 x 675, and the largest 4:3 picture in it is still 900 x 675.
    EXPECT_EQ(window.measurementView()->size(), QSize(900, 675));
    // The correction waits for the resizing to settle, so as not to work against the user's
    // dragging. Then the width leads again: 1100 gives 825.
    scheduler_.advance(250ms);
    EXPECT_EQ(w->size(), QSize(1100 + border.width(), 825 + border.height()));
    EXPECT_EQ(window.measurementView()->size(), QSize(1100, 825));
}

TEST_F(MeasurementWindowTest, ClosingAsksAboutChangesAndWritesThemBack) {
    // With the recording question nothing answers, so the test can look at the window between the
    // asking and the writing.
    question_.emplace();
    struct Case {
        const char* name;
        const char* format; // as the file is written back
    };
    // The extension decides the format, in any case.
    for (const Case& c : {Case{"m.png", "PNG"}, Case{"m.Png", "PNG"}, Case{"m.jpeg", "JPEG"},
                          Case{"m.Jpeg", "JPEG"}, Case{"m.JPG", "JPEG"}}) {
        SCOPED_TRACE(c.name);
        // The lists outlive a round, and an old entry would satisfy the checks of the next one.
        posted_.clear();
        released_.clear();
        question_->asked.clear();
        const QString thumbnail = album_ + "/tn/m.jpg";
        // Each of the names leads to the same m.jpg, so the one of the round before has to go
        // first.
        QFile::remove(thumbnail);
        // Written as the other format, so that the bytes tell which format the write chose.
        const QString path =
            picture(c.name, {640, 480}, c.format == QByteArray("PNG") ? "JPEG" : "PNG");
        MeasurementController& window = open(path);
        MeasurementModel& model = window.measurementView()->model();
        // A label drawn into the picture counts as an unsaved change.
        model.setTextLabelString(QString("XXXXXXXX"));
        model.setDrawTextLabelString(true);
        window.performClose();
        ASSERT_EQ(question_->asked.size(), 1u);
        // Asking is all that has happened: the window is still open and has not reported its end.
        EXPECT_TRUE(window.measurementWindow()->isVisible());
        EXPECT_TRUE(released_.empty());

        EXPECT_TRUE(window.writeChangesBackAndClose());
        const QByteArray now = bytesOf(path);
        // The first bytes tell the format: a PNG starts with 0x89 and its name, a JPEG with 0xFF
        // 0xD8.
        EXPECT_TRUE(now.startsWith(c.format == QByteArray("PNG") ? "\x89PNG" : "\xFF\xD8"));
        const QImage written = QImage::fromData(now);
        EXPECT_EQ(written.size(), QSize(640, 480));
        // Only PNG keeps the pixels exactly. A JPEG is checked by its format and size.
        if (c.format == QByteArray("PNG")) {
            EXPECT_EQ(written, window.measurementView()->image().convertToFormat(written.format()))
                << "the file holds the burned-in picture";
        }
        // 640 x 480 at an eighth.
        EXPECT_EQ(QImage(thumbnail).size(), QSize(80, 60));
        EXPECT_EQ(lastPosted(names::kUpdateThumbnail),
                  (QVariantMap{{key(names::kMeasurementAction), key(names::kUpdateThumbnail)},
                               {key(names::kMeasurementFilename), path},
                               {key(names::kMeasurementThumbnailFilename), thumbnail}}));
        EXPECT_FALSE(window.hasUnsavedChanges());
        // After a write back the release arrives through the event loop. It is waited for here
        // because the next open() destroys this window.
        ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return !released_.empty(); }));
        EXPECT_EQ(released_.front().value<QObject*>(), &window);
        EXPECT_FALSE(window.measurementWindow()->isVisible());
    }
    // While quitting the grid is not told.
    posted_.clear();
    processState().quitting = true;
    MeasurementController& window = open(picture("q.png", {640, 480}));
    window.measurementView()->model().setDrawTimestamp(true);
    EXPECT_TRUE(window.writeChangesBackAndClose());
    EXPECT_EQ(postedCount(names::kUpdateThumbnail), 0);
}

TEST_F(MeasurementWindowTest, TheThumbnailGoesBesideThePictureOrNowhere) {
    struct Case {
        const char* folder;
        bool hasThumbnails;
    };
    // Other has a thumbnail folder of its own, Loose has none. The process state still names the
    // first album's folder, which must not be used for either.
    for (const Case& c : {Case{"Other", true}, Case{"Loose", false}}) {
        SCOPED_TRACE(c.folder);
        posted_.clear();
        released_.clear();
        const QString folder = QDir(folder_.path()).filePath(c.folder);
        QDir().mkpath(c.hasThumbnails ? folder + "/tn" : folder);
        const QString path = folder + "/p.png";
        // Written directly, since picture() saves into the album.
        ASSERT_TRUE(QImage(640, 480, QImage::Format_RGB32).save(path));
        MeasurementController& window = open(path);
        window.measurementView()->model().setDrawTimestamp(true);
        EXPECT_TRUE(window.writeChangesBackAndClose());
        EXPECT_FALSE(QFile::exists(album_ + "/tn/p.jpg")) << "not the current album's";
        EXPECT_EQ(QFile::exists(folder + "/tn/p.jpg"), c.hasThumbnails);
        // Nothing may be left beside the picture, such as a temporary file of the write or a
        // thumbnail.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"p.png"});
        EXPECT_EQ(lastPosted(names::kUpdateThumbnail)
                      .value(key(names::kMeasurementThumbnailFilename))
                      .toString(),
                  c.hasThumbnails ? folder + "/tn/p.jpg" : QString());
        ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return !released_.empty(); }));
    }
}

TEST_F(MeasurementWindowTest, AWriteBackThatCannotBeMadeKeepsTheFileTheWindowAndItsChanges) {
    kelvarion::testing::TinyDisk disk("64k");
    enum class Fault { UnknownExtension, FullDisk, FolderGone };
    struct Case {
        const char* name;
        Fault fault;
        bool quitting;
    };
    for (const Case& c :
         {Case{"another extension", Fault::UnknownExtension, false},
          Case{"a full disk, while quitting", Fault::FullDisk, true},
          Case{"a folder that has gone, while quitting", Fault::FolderGone, true}}) {
        SCOPED_TRACE(c.name);
        if (c.fault == Fault::FullDisk && !disk.available()) {
            // Passes over this one case. GTEST_SKIP would end the test and drop the other faults
            // with it.
            std::cout << "[ SKIPPED  ] " << c.name << ": mounting a tmpfs needs root\n";
            continue;
        }
        processState().quitting = c.quitting;
        posted_.clear();
        released_.clear();
        QString folder = album_;
        if (c.fault == Fault::FullDisk)
            folder = disk.path();
        else if (c.fault == Fault::FolderGone)
            folder = QDir(folder_.path()).filePath("Gone");
        QDir().mkpath(folder + "/tn");
        // The .tif file holds a PNG, so it can be opened, but the write back goes by the extension
        // and finds no format it writes.
        const QString path = folder + (c.fault == Fault::UnknownExtension ? "/m.tif" : "/m.png");
        ASSERT_TRUE(QImage(640, 480, QImage::Format_RGB32).save(path, "PNG"));
        // An older thumbnail is put there to show that a failed write leaves it alone too.
        ASSERT_TRUE(QImage(80, 60, QImage::Format_RGB32).save(folder + "/tn/m.jpg", "JPEG"));
        const QByteArray original = bytesOf(path);
        const QByteArray originalThumbnail = bytesOf(folder + "/tn/m.jpg");
        MeasurementController& window = open(path);
        int cancelled = 0;
        QObject::connect(&window, &MeasurementController::pendingQuitCancelled,
                         [&] { ++cancelled; });
        window.measurementView()->model().setDrawTimestamp(true);
        // The fault comes after opening, so the window has its picture and only the write back
        // meets it.
        if (c.fault == Fault::FullDisk) {
            disk.fill();
        } else if (c.fault == Fault::FolderGone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }

        EXPECT_FALSE(window.writeChangesBackAndClose());
        QMessageBox* alert = window.currentAlert();
        ASSERT_NE(alert, nullptr);
        // The alert belongs to the window that could not be written, which matters when several
        // close while quitting.
        EXPECT_EQ(alert->parentWidget(), window.measurementWindow());
        EXPECT_TRUE(alert->informativeText().contains(path));
        answerAlert();
        if (c.fault != Fault::FolderGone) {
            // The old file may be given up only once the new one is complete; writing over it in
            // place would lose it on a full disk.
            EXPECT_EQ(bytesOf(path), original) << "the picture is whole";
            EXPECT_EQ(bytesOf(folder + "/tn/m.jpg"), originalThumbnail);
        }
        EXPECT_EQ(postedCount(names::kUpdateThumbnail), 0);
        // The changes still count as unsaved, so the user can try again and closing asks again.
        EXPECT_TRUE(window.hasUnsavedChanges());
        // While quitting, a failed write must call the quit off, or the program would end and take
        // the changes with it.
        EXPECT_EQ(cancelled, c.quitting ? 1 : 0);
        // Closing finishes through the event loop, so the events are run before checking that the
        // window stayed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.measurementWindow()->isVisible());
        EXPECT_TRUE(released_.empty());
        if (c.fault == Fault::FullDisk)
            disk.makeRoom();
    }
}

TEST_F(MeasurementWindowTest, TheUnsavedChangesSheetAsAnswered) {
    struct FakeSaving final : MeasuredPictureSaving {
        // Only notes the call and saves nothing, so after save as the window stays open with its
        // changes.
        void saveImageAndClose(MeasurementController& window) override { asked.push_back(&window); }
        std::vector<MeasurementController*> asked;
    };
    FakeSaving saving;
    sheet_.emplace();
    // The values are the IDs of the options in the sheet's button group. Cancel has no option
    // there and uses a button of the sheet.
    enum Answer { Cancel = -1, Discard = 0, WriteBack = 1, SaveAs = 2 };
    struct Case {
        const char* name;
        Answer answer;
        bool quitting;
        bool saving;
        bool closes;
    };
    for (const Case& c : {Case{"cancel", Cancel, false, false, false},
                          Case{"cancel while quitting", Cancel, true, false, false},
                          Case{"close without saving", Discard, true, false, true},
                          Case{"write back", WriteBack, false, false, true},
                          Case{"save as", SaveAs, false, true, false}}) {
        SCOPED_TRACE(c.name);
        processState().quitting = c.quitting;
        // Set before open(), which hands it to the window. Null must disable the save as option.
        saving_ = c.saving ? &saving : nullptr;
        saving.asked.clear();
        posted_.clear();
        released_.clear();
        const QString path = picture("s.png", {640, 480});
        const QByteArray original = bytesOf(path);
        MeasurementController& window = open(path);
        int cancelled = 0;
        QObject::connect(&window, &MeasurementController::pendingQuitCancelled,
                         [&] { ++cancelled; });
        window.measurementView()->model().setDrawTimestamp(true);
        window.performClose();
        QDialog* sheet = UnsavedChangesSheet::sheetOf(window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // Asked again, the same sheet.
        window.performClose();
        EXPECT_EQ(UnsavedChangesSheet::sheetOf(window), sheet);
        // Counts the sheets under the window, as a second one could lie unseen beneath the first.
        EXPECT_EQ(window.measurementWindow()->findChildren<QDialog*>("saveAsImageWindow").size(),
                  1);
        QButtonGroup* options = UnsavedChangesSheet::optionsOf(sheet);
        ASSERT_NE(options, nullptr);
        // Writing back is chosen beforehand, so confirming at once keeps the changes.
        EXPECT_EQ(options->checkedId(), WriteBack);
        EXPECT_EQ(options->button(SaveAs)->isEnabled(), c.saving);

        if (c.answer == Cancel) {
            clickSheet(sheet, UnsavedChangesSheet::kCancelTag);
        } else {
            options->button(c.answer)->click();
            clickSheet(sheet, UnsavedChangesSheet::kConfirmTag);
        }
        // The sheet may go only with the event loop, and the checks below need the answer to be
        // fully dealt with.
        ASSERT_TRUE(kelvarion::testing::runEventsUntil(
            [&] { return !UnsavedChangesSheet::sheetOf(window); }));
        // Closing without saving while quitting lets the quit go on; only Cancel calls it off.
        EXPECT_EQ(cancelled, c.answer == Cancel && c.quitting ? 1 : 0);
        EXPECT_EQ(saving.asked, c.answer == SaveAs ? std::vector<MeasurementController*>{&window}
                                                   : std::vector<MeasurementController*>{});
        // The file changes for write back alone; the other answers leave its bytes as they were.
        EXPECT_EQ(bytesOf(path) != original, c.answer == WriteBack);
        // Discarded changes no longer count as unsaved, so the window can close without asking
        // again.
        EXPECT_EQ(window.hasUnsavedChanges(), !c.closes);
        if (c.closes) {
            // Waits for the end of the closing before the next round replaces the window.
            ASSERT_TRUE(kelvarion::testing::runEventsUntil([&] { return !released_.empty(); }));
        }
        EXPECT_EQ(window.measurementWindow()->isVisible(), !c.closes);
        EXPECT_EQ(postedCount(names::kUpdateThumbnail), c.answer == WriteBack ? 1 : 0);
    }
    // Esc cancels.
    processState().quitting = true;
    MeasurementController& window = open(picture("e.png", {640, 480}));
    int cancelled = 0;
    QObject::connect(&window, &MeasurementController::pendingQuitCancelled, [&] { ++cancelled; });
    window.measurementView()->model().setDrawTimestamp(true);
    window.performClose();
    ASSERT_NE(UnsavedChangesSheet::sheetOf(window), nullptr);
    // QDialog answers the Esc key with reject(), so this takes the same way as the key.
    UnsavedChangesSheet::sheetOf(window)->reject();
    // Counted without running events: the quit is called off within the rejecting itself.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(window.hasUnsavedChanges());
    EXPECT_TRUE(window.measurementWindow()->isVisible());
}

TEST_F(MeasurementWindowTest, AWindowWithoutChangesClosesAtOnceAndTellsTheMagnifierWhenMain) {
    // Given although it must not be asked: without it an empty list would prove nothing.
    question_.emplace();
    MeasurementController& window = open(picture("a.png", {640, 480}));
    window.windowDidBecomeMain();
    // The magnifier is told which view to show, and it must be this window's own.
    EXPECT_EQ(lastPosted(names::kUpdateMagnifyingGlassContent)
                  .value(key(names::kMagnifyingGlassViewID))
                  .value<QObject*>(),
              window.magnifyingGlassView());
    window.performClose();
    EXPECT_TRUE(question_->asked.empty());
    // No events are run here. With nothing to write the release comes within performClose(),
    // unlike after a write back. The fixture still owns the window, so it can be looked at
    // afterwards.
    ASSERT_EQ(released_.size(), 1u);
    EXPECT_FALSE(window.measurementWindow()->isVisible());
}
