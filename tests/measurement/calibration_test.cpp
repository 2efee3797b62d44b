// Calibration over real measurement windows on the offscreen platform: the worked example in
// single precision, the four warnings, duplicates, delete and delete-all, titles equal to command
// words, the stored list and the capture-image request through to a window in calibration mode.
#include "measurement/calibration_controller.h"
#include "measurement/calibration_record.h"
#include "measurement/calibration_router.h"
#include "measurement/calibration_window.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_router.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvarion;

namespace {

// The notification and settings names are plain char constants, while the stores and records are
// keyed by QString, so each use converts here.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Expected texts go through the same table lookup as the shown ones, so the tests depend on the
// keys and not on the wording behind them.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// A measurement window whose scale is pinned, so the arithmetic can be followed exactly.
class PinnedScaleWindow final : public MeasurementController {
public:
    using MeasurementController::MeasurementController;
    // Overriding the scale cuts out product id, picture width and unit. Whatever the picture, 100
    // px then give 100 / 1.818182 = 54.999996 in single precision, the number the worked example
    // rests on.
    float currentCalibrationFactor() const override { return factor; }
    float factor = 1.818182f;
};

// Wires the two routers together the way the application does. Pictures open through the
// measurement router, calibration commands travel as notifications through center_ to the
// calibration router, and that one changes calibrations_ and writes it to settings_. Both routers
// keep pointers into the fixture's members, so these have to outlive them.
class CalibrationTest : public ::testing::Test {
protected:
    CalibrationTest() {
        // The process state is shared by the whole test program, so it is reset before and after
        // each test to keep one test's windows from affecting the next.
        processState().reset();
        QDir().mkpath(album());
        MeasurementRouter::Services routing;
        // Each window the router asks for is a PinnedScaleWindow. The cast in open() depends on
        // this.
        routing.makeWindow = [this]() -> std::unique_ptr<RoutedMeasurementWindow> {
            MeasurementController::Services s;
            s.scheduler = &scheduler_;
            s.center = &center_;
            return std::make_unique<PinnedScaleWindow>(s);
        };
        // A camera that measures and calibrates.
        routing.cameraProductId = [] {
            return 0x9E0;
        };
        routing.calibrationSettings = &calibrations_;
        routing.settings = &settings_;
        routing.center = &center_;
        router_ = std::make_unique<MeasurementRouter>(std::move(routing));
        CalibrationRouter::Services calibration;
        // The list is built anew at each call, because windows come and go during a test. The
        // pointers are borrowed, as the measurement router keeps ownership.
        calibration.openedMeasurementWindows = [this] {
            std::vector<RoutedMeasurementWindow*> open;
            for (const auto& w : router_->windows())
                open.push_back(w.get());
            return open;
        };
        calibration.calibrationSettings = &calibrations_;
        calibration.settings = &settings_;
        // These two flags are handed over by address, so a test sees a capture request as soon as
        // the router raises or withdraws it.
        calibration.takeSnapshotFirstWindow = &takeSnapshotFirstWindow_;
        calibration.requestCalibrationImageOpen = &requestCalibrationImageOpen_;
        calibration.microscopeConnected = [this] {
            return cameraConnected_;
        };
        calibration.center = &center_;
        calibration_ = std::make_unique<CalibrationRouter>(std::move(calibration));
        // The link back can be made only now, since the calibration router has just been created.
        // It lets a picture opened in the measurement router use up a pending calibration request.
        router_->setCalibrationWindow(calibration_.get());
        // The application controller's part.
        observers_.emplace_back(center_, key(names::kCalibration), [this](const Notification& n) {
            // Counting before forwarding lets a test show that a button posted nothing at all,
            // rather than posting something that had no effect.
            ++commandsPosted_;
            calibration_->calibrationAction(n.object);
        });
        observers_.emplace_back(
            center_, key(names::kReleaseThisWindow),
            [this](const Notification& n) { router_->releaseThisWindow(n.object.toString()); });
    }
    ~CalibrationTest() override {
        // Teardown order matters. The observers go first so that no late notification reaches a
        // destroyed router, then the measurement router drops its pointer to the calibration
        // router before that one is destroyed.
        observers_.clear();
        router_->setCalibrationWindow(nullptr);
        calibration_.reset();
        router_.reset();
        // No event loop runs in these tests, so objects released with deleteLater would linger.
        // Sending the deferred deletions by hand destroys them before the process state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processState().reset();
    }

    QString album() const { return folder_.filePath("Default"); }
    // A picture opened in its window, as the grid opens it.
    PinnedScaleWindow* open(const QString& name) {
        // The router takes a path and not an image, so a real 640 x 480 file has to exist in the
        // album folder first.
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        const QString path = QDir(album()).filePath(name);
        EXPECT_TRUE(image.save(path));
        router_->openThisMeasurementImage(path);
        // The window just opened is the last in the router's list. The returned pointer is
        // borrowed and must not be used after that window has closed.
        return static_cast<PinnedScaleWindow*>(router_->windows().back().get());
    }
    // Valid only between openCalibrationManager and the closing of the calibration window, since
    // the controller is dereferenced without a check. controls() has the same precondition.
    CalibrationController& manager() { return *calibration_->calibrationController(); }
    const CalibrationWindow::Controls& controls() { return manager().window()->controls(); }
    // A calibration line of that many pixels, drawn in the window's picture.
    void drawLine(MeasurementController& window, float pixels) {
        // The line is horizontal, so its length equals the x distance and the requested pixel
        // count comes out without a square root. From x = 100, 200 px end at 300, well inside the
        // 640 px picture.
        MeasurementModel& model = window.measurementView()->model();
        const QPointF from(100, 240);
        const QPointF to(100 + pixels, 240);
        model.mouseDown(from, false);
        // Drag events are needed because a press and release alone measure nothing. The fourth
        // step has the fraction 4 / 4.0 = 1 and so lands exactly on the end point.
        for (int i = 1; i <= 4; ++i)
            model.mouseDragged(from + (to - from) * (i / 4.0));
        model.mouseUp(to);
    }
    // Goes through the entry fields and the button rather than the router, so parsing and
    // validation of the typed text are part of what is tested.
    void add(const QString& magnification, const QString& length, const QString& title) {
        controls().magnificationTextEntry->setText(magnification);
        controls().lengthTextEntry->setText(length);
        controls().titleTextEntry->setText(title);
        controls().addCalibrationButton->click();
    }
    // The alert on screen: its informative text, dismissed.
    QString answerAlert() {
        // Returns an empty string when no alert is up, which fails a comparison with any expected
        // warning instead of crashing.
        QMessageBox* alert = manager().currentAlert();
        if (!alert)
            return {};
        // The text is copied before the click, because dismissing the alert may take the message
        // box with it.
        const QString shown = alert->informativeText();
        alert->buttons().front()->click();
        return shown;
    }
    QStringList popupTitles(QComboBox* popup) const {
        QStringList titles;
        for (int i = 0; i < popup->count(); ++i)
            titles << popup->itemText(i);
        return titles;
    }
    // Reads the settings store and not calibrations_, so a change that reached the list in memory
    // but was not written shows up as a difference.
    QStringList storedTitles() const {
        QStringList titles;
        for (const QVariant& record : settings_.arrayForKey(key(names::pref::kCalibrationSettings)))
            titles << calibrationTitleOf(record);
        return titles;
    }

    // Declared first and therefore destroyed last: the temporary folder with its pictures is
    // removed once everything else in the fixture is gone.
    QTemporaryDir folder_;
    VirtualScheduler scheduler_;
    NotificationCenter center_;
    SettingsStore settings_;
    QVariantList calibrations_;
    std::atomic<bool> takeSnapshotFirstWindow_{false};
    std::atomic<bool> requestCalibrationImageOpen_{false};
    // Read through a lambda each time the router asks, so a test can unplug the camera by changing
    // this value.
    bool cameraConnected_ = true;
    int commandsPosted_ = 0;
    std::unique_ptr<MeasurementRouter> router_;
    std::unique_ptr<CalibrationRouter> calibration_;
    std::vector<ObserverRegistration> observers_;
};

} // namespace

TEST_F(CalibrationTest, TheWorkedExampleIsStoredInSinglePrecisionAtAnyZoom) {
    struct Case {
        float zoom, pixels;
    };
    // At zoom 2 the same distance covers 200 px instead of 100. Dividing by the zoom must bring
    // both cases to the same stored offset.
    for (const Case c : {Case{1.0f, 100.0f}, Case{2.0f, 200.0f}}) {
        SCOPED_TRACE(c.zoom);
        // The list outlives the windows of the first round. Without clearing it, the second round
        // would find two records where it expects one.
        calibrations_.clear();
        PinnedScaleWindow& window = *open(QString("zoom%1.png").arg(c.zoom));
        window.setDigitalZoom(c.zoom);
        calibration_->openCalibrationManager(window.imageFilename());
        // The window measures the calibration line.
        ASSERT_TRUE(window.calibrationInProgress());
        EXPECT_EQ(controls().useThisImageForCalibration->text(), window.imageFilename());
        // The order counts: opening the manager puts the window in calibration mode, and the line
        // has to be measured before Add reads the pixel count.
        drawLine(window, c.pixels);
        ASSERT_FLOAT_EQ(window.numberOfMeasuredPixels(), c.pixels);
        add("50", "1.0", "x50");

        // 100 px / 1.818182 px per mm / 1.0 mm = 54.999996. The comparison is exact on purpose:
        // the same steps in double precision would round to another value.
        EXPECT_EQ(manager().adjustedMagnificationLevel(), 54.999996f);
        ASSERT_EQ(calibrations_.size(), 1);
        const QVariantMap record = calibrations_[0].toMap();
        EXPECT_EQ(record.value(key(names::kCalibrationTitle)).toString(), "x50");
        // The type is checked as well as the value, because a record holding a double would still
        // convert to float here.
        EXPECT_EQ(record.value(key(names::kCalibrationAdjustedMag)).typeId(), QMetaType::Float);
        // The record keeps the typed magnification minus the measured one: 50 - 54.999996 =
        // -4.999996.
        EXPECT_EQ(record.value(key(names::kCalibrationAdjustedMag)).toFloat(), -4.999996f);
        EXPECT_EQ(storedTitles(), QStringList{"x50"});
        EXPECT_FALSE(window.calibrationInProgress());
        EXPECT_EQ(answerAlert(), localizedFormat(QStringLiteral("New Calibration Available"),
                                                 QStringLiteral("x50")));
        EXPECT_TRUE(controls().calibrationStatusText->text().isEmpty());
        EXPECT_EQ(popupTitles(controls().calibrationTitlesPopupMenu), QStringList{"x50"});

        // A window at magnification 40 that chooses it measures at 44.999996.
        window.setMagnification(40.0f);
        // With calibrations stored, three fixed entries come before the titles, so the first title
        // sits at index 3.
        QComboBox* popup = window.measurementWindow()->controls().calibrationSettingsPopupMenu;
        ASSERT_EQ(popup->itemText(3), "x50");
        popup->setCurrentIndex(3);
        // Qt emits activated only for a user's choice and not for setCurrentIndex, so the test has
        // to emit it.
        emit popup->activated(3);
        // The stored offset is subtracted from the window's own magnification: 40 - (-4.999996) =
        // 44.999996.
        EXPECT_EQ(window.measurementView()->model().state().magnificationLevel, 44.999996f);
        // Closing both windows gives the second round a fresh start, with no window left in
        // calibration mode.
        window.measurementWindow()->close();
        manager().window()->close();
    }
}

TEST_F(CalibrationTest, IncompleteOrImpossibleInputWarnsAndStoresNothing) {
    struct Case {
        const char* magnification;
        const char* length;
        const char* title;
        float pixels;
        float zoom;
        const char* warning;
    };
    // Each row has exactly one bad value, so the expected warning does not depend on the order in
    // which the checks run.
    const Case cases[] = {
        {"0", "1", "t", 100, 1, "Cailbration Magnification Warning"},
        {"-50", "1", "t", 100, 1, "Cailbration Magnification Warning"},
        {"inf", "1", "t", 100, 1, "Cailbration Magnification Warning"},
        {"fifty", "1", "t", 100, 1, "Cailbration Magnification Warning"},
        {"50", "0", "t", 100, 1, "Cailbration Length Warning"},
        {"50", "nan", "t", 100, 1, "Cailbration Length Warning"},
        {"50", "1", "", 100, 1, "Cailbration Title Warning"},
        {"50", "1", "t", 0, 1, "Cailbration Pixel Warning"},
        // A zoom of 0 would make the offset infinite.
        {"50", "1", "t", 100, 0, "Cailbration Pixel Warning"},
    };
    PinnedScaleWindow& window = *open("warn.png");
    calibration_->openCalibrationManager(window.imageFilename());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.magnification) + " " + c.length + " " + c.title);
        window.setDigitalZoom(c.zoom);
        // Calibration mode and zoom are set again in each round, so a row does not inherit them
        // from the one before.
        window.setCalibratingDistance(true);
        // For the row without pixels a bare press is made, which puts the measured count back to
        // 0. Otherwise the 100 px of the previous row would still be there and the input would
        // pass.
        if (c.pixels > 0)
            drawLine(window, c.pixels);
        else
            window.measurementView()->model().mouseDown({10, 10}, false);
        add(c.magnification, c.length, c.title);
        EXPECT_EQ(answerAlert(), text(c.warning));
        EXPECT_TRUE(calibrations_.isEmpty());
        // The key must be absent, not merely hold an empty list: rejected input does not reach the
        // settings at all.
        EXPECT_FALSE(settings_.contains(key(names::pref::kCalibrationSettings)));
        // Calibration mode stays on after a warning, so the user can correct the entry and press
        // Add again.
        EXPECT_TRUE(window.calibrationInProgress());
    }
    // The calibration picture is no longer open.
    window.measurementWindow()->close();
    // The typed values are valid here. With the picture gone there is no pixel count to take,
    // which gives the same warning as an unmeasured line.
    add("50", "1", "t");
    EXPECT_EQ(answerAlert(), text("Cailbration Pixel Warning"));
    EXPECT_TRUE(calibrations_.isEmpty());
}

TEST_F(CalibrationTest, DuplicatesAreStoredAndDeletionTakesTheFirstOfATitle) {
    // The list is filled before the manager opens, because the titles popup is built from it at
    // that point.
    calibrations_ = {calibrationRecord("A", 1.0f), calibrationRecord("B", 2.0f),
                     calibrationRecord("A", 3.0f)};
    PinnedScaleWindow& window = *open("dup.png");
    calibration_->openCalibrationManager(window.imageFilename());
    QComboBox* popup = controls().calibrationTitlesPopupMenu;
    ASSERT_EQ(popupTitles(popup), (QStringList{"A", "B", "A"}));

    // The second A is chosen, but deletion works by title and takes the first match. The A that
    // remains has offset 3.0, which shows that the record with 1.0 went.
    popup->setCurrentIndex(2);
    controls().deleteCalibrationButton->click();
    EXPECT_EQ(popupTitles(popup), (QStringList{"B", "A"}));
    ASSERT_EQ(calibrations_.size(), 2);
    EXPECT_EQ(calibrationOffsetTitled(&calibrations_, "A"), 3.0f);
    EXPECT_EQ(storedTitles(), (QStringList{"B", "A"}));
    // The open window offers what is left.
    QComboBox* windowPopup = window.measurementWindow()->controls().calibrationSettingsPopupMenu;
    // Three fixed entries and the two titles left make 5. With no calibrations the popup shrinks
    // to 2 entries, as checked after Delete All.
    EXPECT_EQ(windowPopup->count(), 5);

    controls().deleteAllButton->click();
    EXPECT_EQ(popupTitles(popup), QStringList{text("No Calibrations Available")});
    EXPECT_TRUE(calibrations_.isEmpty());
    // Delete All writes an empty list and keeps the key, unlike the state before any calibration
    // was stored, where the key is absent.
    EXPECT_TRUE(settings_.contains(key(names::pref::kCalibrationSettings)));
    EXPECT_TRUE(storedTitles().isEmpty());
    EXPECT_EQ(windowPopup->count(), 2);

    // With nothing listed, neither button posts anything.
    const int posted = commandsPosted_;
    controls().deleteCalibrationButton->click();
    controls().deleteAllButton->click();
    EXPECT_EQ(commandsPosted_, posted);
    EXPECT_EQ(popupTitles(popup), QStringList{text("No Calibrations Available")});
}

TEST_F(CalibrationTest, ATitleThatIsACommandWordIsDeletedAndRunsNothing) {
    PinnedScaleWindow& window = *open("words.png");
    window.setMagnification(30.0f);
    // Deletion sends the title along with the command. If the two were told apart by text alone, a
    // record named after a command would run it, so the checks below look for the traces such a
    // run would leave.
    for (const char* word : {"CaptureImage", "EnableLineTool", "LengthInPixels",
                             "SetInputMagnification", "DeleteAll"}) {
        SCOPED_TRACE(word);
        calibrations_ = {calibrationRecord(word, 1.0f), calibrationRecord("keep", 2.0f)};
        calibration_->openCalibrationManager(window.imageFilename());
        // Opening the manager switched calibration mode on. It is switched off here so that
        // finding it on afterwards would mean a command had run.
        window.setCalibratingDistance(false);
        // 70 differs from the window's 30, so a magnification command would be visible. Setting
        // the text sends nothing by itself, as QLineEdit emits editingFinished only on user input.
        controls().magnificationTextEntry->setText("70");
        QComboBox* popup = controls().calibrationTitlesPopupMenu;
        popup->setCurrentIndex(0);
        controls().deleteCalibrationButton->click();
        EXPECT_EQ(storedTitles(), QStringList{"keep"});
        EXPECT_EQ(calibrations_.size(), 1);
        EXPECT_FALSE(requestCalibrationImageOpen_);
        EXPECT_FALSE(window.calibrationInProgress());
        EXPECT_EQ(window.inputMagnification(), 30.0f);
        EXPECT_EQ(manager().currentAlert(), nullptr);
    }
    // A plain string on the notification is no command either.
    center_.post(key(names::kCalibration), QStringLiteral("DeleteAll"));
    EXPECT_EQ(calibrations_.size(), 1);
}

TEST_F(CalibrationTest, TheStoredListReadsBackAsTheSameRecords) {
    const QString file = folder_.filePath("settings.plist");
    {
        // The inner scope destroys the writing store before the file is read again, so the values
        // below come from disk and not from memory.
        SettingsStore store(file);
        calibrations_ = {calibrationRecord("x50", -4.999996f), calibrationRecord("ö 2", 12.5f)};
        // Through the router, which writes the whole list after a change.
        CalibrationRouter::Services services;
        // Only the list, the store and the notification center are supplied. The delete path has
        // to work with the other services left unset.
        services.calibrationSettings = &calibrations_;
        services.settings = &store;
        services.center = &center_;
        CalibrationRouter router(services);
        // Deleting a title that is not in the list changes nothing and so writes nothing.
        router.calibrationAction(
            calibrationCommandObject({CalibrationCommand::Kind::DeleteTitle, "none of them"}));
        EXPECT_FALSE(store.contains(key(names::pref::kCalibrationSettings)));
        // A record is added only to be deleted again. That makes a real change, which causes the
        // two records before it to be written.
        calibrations_.append(calibrationRecord("gone", 1.0f));
        router.calibrationAction(
            calibrationCommandObject({CalibrationCommand::Kind::DeleteTitle, "gone"}));
        ASSERT_TRUE(store.synchronize());
    }
    const SettingsStore reread(file);
    const QVariantList stored = reread.arrayForKey(key(names::pref::kCalibrationSettings));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(calibrationTitleOf(stored[0]), "x50");
    // Exact equality after the round trip: the file must keep enough digits for -4.999996 to come
    // back as the same float.
    EXPECT_EQ(calibrationOffsetTitled(&stored, "x50"), -4.999996f);
    EXPECT_EQ(calibrationTitleOf(stored[1]), "ö 2");
    EXPECT_EQ(calibrationOffsetTitled(&stored, "ö 2"), 12.5f);
}

TEST_F(CalibrationTest, TheCapturedPictureOpensInCalibrationModeUnlessTheWindowClosedFirst) {
    PinnedScaleWindow& first = *open("first.png");
    // A value other than a round default makes it visible that the manager takes its first
    // magnification text from the window it was opened for.
    first.setMagnification(25.0f);
    calibration_->openCalibrationManager(first.imageFilename());
    EXPECT_EQ(controls().unitOfMeasurementsText->text(), text("Millimeters"));
    EXPECT_EQ(controls().magnificationTextEntry->text(), "25");
    EXPECT_TRUE(controls().captureImageButton->isEnabled());

    controls().captureImageButton->click();
    EXPECT_TRUE(manager().captureImageButtonPressed());
    // Two flags are raised: one asks the first window for a snapshot, the other says that the next
    // picture opened is for calibration. The test plays the snapshot's part by opening the picture
    // itself.
    EXPECT_TRUE(takeSnapshotFirstWindow_);
    ASSERT_TRUE(requestCalibrationImageOpen_);
    // Snapshot saving opens the new picture; the request is used up.
    PinnedScaleWindow& captured = *open("captured.png");
    // The request holds for one picture. If it stayed raised, each later picture would open in
    // calibration mode too.
    EXPECT_FALSE(requestCalibrationImageOpen_);
    EXPECT_EQ(controls().useThisImageForCalibration->text(), "captured.png");
    EXPECT_EQ(controls().calibrationStatusText->text(), text("Calibration Status"));
    EXPECT_TRUE(captured.calibrationInProgress());
    EXPECT_EQ(captured.measurementWindow()->controls().toolsPopupMenu->currentIndex(), 7);

    // The magnification typed in the calibration window goes to the calibrated picture.
    controls().magnificationTextEntry->setText("60");
    // Setting the text does not emit editingFinished, so the signal is sent by hand as if the user
    // had left the field.
    emit controls().magnificationTextEntry->editingFinished();
    EXPECT_EQ(captured.inputMagnification(), 60.0f);
    EXPECT_EQ(first.inputMagnification(), 25.0f);

    // Asked again, then closed without a snapshot: calibration mode ends everywhere and a later
    // ordinary picture opens as any other.
    controls().captureImageButton->click();
    // Closing the manager with a request still pending has to withdraw it, or the next picture
    // would reopen the calibration window.
    manager().window()->close();
    EXPECT_FALSE(calibration_->calibrationWindowExists());
    EXPECT_FALSE(calibration_->calibrationManagerIsOpened());
    EXPECT_FALSE(requestCalibrationImageOpen_);
    EXPECT_FALSE(captured.calibrationInProgress());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open("later.png");
    EXPECT_FALSE(calibration_->calibrationWindowExists());

    // Without a camera the capture button is off.
    cameraConnected_ = false;
    calibration_->openCalibrationManager("later.png");
    EXPECT_FALSE(controls().captureImageButton->isEnabled());
    EXPECT_EQ(controls().captureImageButton->toolTip(), text("Capture Button Disabled"));
    // A camera plugged in later enables the button in the open window. The fixture's own flag is
    // still false, so it is the passed value that counts.
    calibration_->setWhichMicroscopeConnected(true);
    EXPECT_TRUE(controls().captureImageButton->isEnabled());
}
