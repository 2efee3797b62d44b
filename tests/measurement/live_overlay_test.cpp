// The live measurement overlay on the offscreen platform, over a stand-in live view in a main
// window, with the real measurement routing answering its window tags: placement and following,
// fonts, the controls each camera keeps, the magnification gate, the tag sequence and the count,
// the pitch stepper, calibrations and camera readings, the remembered magnification's bytes and
// the burned-in picture.
#include "measurement/calibration_record.h"
#include "measurement/kelvaron_overlay_window.h"
#include "measurement/live_magnification_level.h"
#include "measurement/live_measurement_controller.h"
#include "measurement/live_measurement_window.h"
#include "measurement/live_overlay_router.h"
#include "measurement/live_overlay_rules.h"
#include "measurement/measurement_router.h"
#include "measurement/measurement_view.h"
#include "measurement/value_stepper.h"
#include "measurement_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kelvarion;

namespace {

// Goes through Latin-1 so that the const char* names can be compared with the QString keys in a
// notification's map.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Expected alert texts pass through the same string table as the shown ones, so the tests hold
// whatever wording the table gives for a key.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Joins the two routers through one notification centre, as a running application would. The
// overlay posts a window tag or a data map, the observers record it and pass it to router_, and
// router_ reaches the overlay again through the pointer given to setLiveOverlay. Tests therefore
// check both what was posted and what came of it.
class LiveOverlayTest : public ::testing::Test {
protected:
    LiveOverlayTest() {
        // The process state is shared by the whole test binary, and a test may change it, as one
        // does with the font name. It is reset here and again in the destructor so that nothing
        // carries over.
        processState().reset();
        mainWindow_.setGeometry(100, 200, 900, 600);
        liveView_ = new QWidget(&mainWindow_);
        liveView_->setGeometry(230, 60, 640, 480);
        mainWindow_.show();

        MeasurementRouter::Services routing;
        // The lambdas read the fixture's fields at the time of the call, so a test can change the
        // camera, the magnification or the resolution after the routers are built.
        routing.cameraProductId = [this] {
            return productId_;
        };
        routing.settings = &settings_;
        routing.liveMagnification = [this] {
            return liveMagnification_;
        };
        routing.setLiveMagnification = [this](float m) {
            liveMagnification_ = m;
        };
        routing.center = &center_;
        router_ = std::make_unique<MeasurementRouter>(std::move(routing));
        LiveOverlayRouter::Services overlay;
        overlay.scheduler = &scheduler_;
        overlay.center = &center_;
        overlay.liveResolution = [this] {
            return liveResolution_;
        };
        overlay.digitalZoom = [] {
            return 1.0f;
        };
        overlay.liveMagnification = [this] {
            return liveMagnification_;
        };
        overlay.cameraProductId = [this] {
            return productId_;
        };
        // A pointer to the fixture's own list, so a test that edits calibrations_ changes what the
        // overlay finds when it next looks a record up.
        overlay.calibrationSettings = &calibrations_;
        overlay.mainWindowIsKey = [] {
            return true;
        };
        overlay_ = std::make_unique<LiveOverlayRouter>(std::move(overlay));
        overlay_->setMainWindow(&mainWindow_, liveView_);
        router_->setLiveOverlay(overlay_.get());
        // The application controller's part.
        observers_.emplace_back(center_, key(names::kReleaseThisWindow),
                                [this](const Notification& n) {
                                    // Recorded before the router acts, so tags_ keeps the order of
                                    // posting even if handling one tag leads to another.
                                    tags_ << n.object.toString();
                                    router_->releaseThisWindow(n.object.toString());
                                });
        observers_.emplace_back(center_, key(names::kUpdateMeasurementData),
                                [this](const Notification& n) {
                                    posted_.push_back(n.object.toMap());
                                    // settings_ is given only to the routing, so a typed
                                    // magnification gets from the overlay into the settings by way
                                    // of this hand-over.
                                    router_->updateMeasurementData(n.object);
                                });
    }
    // The order matters. The observers go first because their lambdas use router_, then the router
    // lets go of the overlay pointer before the overlay is destroyed. Doing this in the body also
    // means that both routers are gone while the window, scheduler, centre and settings they point
    // to still exist.
    ~LiveOverlayTest() override {
        observers_.clear();
        router_->setLiveOverlay(nullptr);
        overlay_.reset();
        router_.reset();
        processState().reset();
    }

    // The menu action; the overlay is made the first time.
    LiveMeasurementController& openControls() {
        overlay_->openLiveMeasurementControls();
        EXPECT_NE(overlay_->liveMeasurementController(), nullptr);
        return *overlay_->liveMeasurementController();
    }
    // Needs an earlier openControls() in the test, because the controller exists only from then
    // on. The same holds for state() and drawLine().
    const LiveMeasurementWindow::Controls& controls() {
        return overlay_->liveMeasurementController()->controlsWindow()->controls();
    }
    const MeasurementState& state() {
        return overlay_->liveMeasurementController()->measurementView()->model().state();
    }
    // Only fills the field: setText() does not emit editingFinished. The value waits there until a
    // control makes the controller read it or the test emits the signal itself.
    void type(const QString& magnification) {
        controls().magnificationTextEntry->setText(magnification);
    }
    // setCurrentIndex() alone does not emit activated, which QComboBox keeps for a user's choice,
    // so the signal is emitted by hand.
    void chooseTool(int index) {
        controls().toolsPopupMenu->setCurrentIndex(index);
        emit controls().toolsPopupMenu->activated(index);
    }
    void choose(QComboBox* popup, int index) {
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }
    void closeControls() { controls().closeButton->click(); }
    // Returns an empty string when no alert is up, so a comparison with an expected text fails
    // instead of crashing.
    QString answerAlert() {
        QMessageBox* alert = overlay_->liveMeasurementController()->currentAlert();
        if (!alert)
            return {};
        // Copied before the click, since answering may do away with the alert.
        const QString shown = alert->informativeText();
        alert->buttons().front()->click();
        return shown;
    }
    // Counts everything since posted_ was last cleared. Tests either clear it first or compare the
    // count before and after a step.
    int postedCount(const char* action) const {
        return int(std::count_if(posted_.begin(), posted_.end(), [&](const QVariantMap& m) {
            return m.value(key(names::kMeasurementAction)) == key(action);
        }));
    }
    // Feeds the model directly, without widget events. The points are in pixels of the live
    // picture, not of the view: the burned-in test draws as far as x = 1000 while the view is only
    // 640 wide. A line from x = 100 to 500 is dragged through 200, 300, 400 and 500 before the
    // release.
    void drawLine(QPointF from, QPointF to) {
        MeasurementModel& model = overlay_->liveMeasurementController()->measurementView()->model();
        model.mouseDown(from, false);
        for (int i = 1; i <= 4; ++i)
            model.mouseDragged(from + (to - from) * (i / 4.0));
        model.mouseUp(to);
    }

    QWidget mainWindow_;
    QWidget* liveView_ = nullptr;
    VirtualScheduler scheduler_;
    NotificationCenter center_;
    SettingsStore settings_;
    QVariantList calibrations_;
    // Twice the live view's 640 x 480 in both directions, which gives the scale of 2 that the
    // tests expect.
    QSizeF liveResolution_{1280, 960};
    // 0 stands for no reading from the camera, so a test that needs a magnification has to set
    // this or type one.
    float liveMagnification_ = 0;
    int productId_ = 0x9E0;
    QStringList tags_;
    std::vector<QVariantMap> posted_;
    std::unique_ptr<MeasurementRouter> router_;
    std::unique_ptr<LiveOverlayRouter> overlay_;
    std::vector<ObserverRegistration> observers_;
};

} // namespace

TEST(LiveOverlayRules, TheWorkedPlacementFontsAndStepperTable) {
    const LiveOverlayPlacement p =
        liveOverlayPlacement({100, 200, 900, 600}, {230, 60, 640, 480}, {1280, 960});
    // The live view's offset is added to the window's origin: 100 + 230 = 330 and 200 + 60 = 260.
    // The scale is live pixels per view pixel, 1280 / 640 = 2 and 960 / 480 = 2.
    EXPECT_EQ(p.overlayWindowRect, QRect(330, 260, 640, 480));
    EXPECT_EQ(p.viewFrame, QRect(0, 0, 640, 480));
    EXPECT_EQ(p.scaleX, 2.0f);
    EXPECT_EQ(p.scaleY, 2.0f);
    // A view without extent scales nothing rather than dividing by 0.
    EXPECT_EQ(liveOverlayPlacement({}, {}, {1280, 960}).scaleX, 1.0f);

    // The size goes down in bands of picture width and not in proportion to it: 720 and 640 share
    // size 14, while 600 already falls to 12.
    for (auto [width, size] :
         {std::pair(1280.0f, 28), std::pair(1024.0f, 22), std::pair(800.0f, 18),
          std::pair(720.0f, 14), std::pair(640.0f, 14), std::pair(600.0f, 12)})
        EXPECT_EQ(liveOverlayFontSize(width), size) << width;

    // The first value is the stepper's maximum and the last is the pitch a newly chosen unit
    // starts with. Row 1 is row 0 times 1000, row 3 is row 2 times 1000, and row 2 is row 0
    // divided by 20.
    EXPECT_EQ(pitchStepperFor(0), (PitchStepper{5.0, 0.1, 0.1, 1.0f}));
    EXPECT_EQ(pitchStepperFor(1), (PitchStepper{5000, 100, 100, 1000.0f}));
    EXPECT_EQ(pitchStepperFor(2), (PitchStepper{0.25, 0.005, 0.005, 0.05f}));
    EXPECT_EQ(pitchStepperFor(3), (PitchStepper{250, 5, 5, 50.0f}));
    // A unit index outside the table falls back to the row of unit 0.
    EXPECT_EQ(pitchStepperFor(7), pitchStepperFor(0));
}

TEST(LiveOverlayRules, TheCamerasWithoutMeasuringOrCalibrationOverLiveVideo) {
    // Product id 0 belongs to this group too, so without a known camera the measuring controls are
    // left out.
    for (int pid : {0, 0x611, 0x613, 0x615, 0x711, 0x713, 0x714, 0x841, 0x871, 0x9A5, 0x9A8, 0x9AC,
                    0x9D1, 0x9D3, 0x9D6, 0x9D7})
        EXPECT_EQ(liveOverlayControlsFor(pid), MeasuringControls::None) << std::hex << pid;
    for (int pid : {0x610, 0x715, 0x9AD})
        EXPECT_EQ(liveOverlayControlsFor(pid), MeasuringControls::WithoutCalibration)
            << std::hex << pid;
    // 0x9D2 calibrates over live video though not in a picture's window.
    for (int pid : {0x9D2, 0x9E0, 0x870, 0x9A4, 0x9AE, 0x612})
        EXPECT_EQ(liveOverlayControlsFor(pid), MeasuringControls::All) << std::hex << pid;
}

TEST(LiveMagnificationLevelBytes, TheLayoutAndWhatIsTakenAsAbsent) {
    // Eight bytes, both halves little-endian: the float 45.5 is 0x42360000 and gives 00 00 36 42,
    // then the product id 0x870 gives 70 08 00 00.
    EXPECT_EQ(encodeLiveMagnificationLevel({45.5f, 0x870}),
              QByteArray::fromHex("0000364270080000"));
    // A ninth byte is ignored, so a longer value still decodes as long as its first eight bytes
    // are good.
    EXPECT_EQ(decodeLiveMagnificationLevel(QByteArray::fromHex("000036427008000099")),
              (LiveMagnificationLevel{45.5f, 0x870}));
    const QByteArray nan =
        encodeLiveMagnificationLevel({std::numeric_limits<float>::quiet_NaN(), 0x870});
    // In turn: one byte too few, text instead of bytes, a bare number, a map, a record of the
    // right length whose magnification is not a number, and no value at all.
    for (const QVariant& malformed :
         {QVariant(QByteArray::fromHex("00003642700800")), QVariant(QString("00003642700800")),
          QVariant(45.5), QVariant(QVariantMap{{"x", QByteArray(8, '\0')}}), QVariant(nan),
          QVariant()})
        EXPECT_FALSE(decodeLiveMagnificationLevel(malformed)) << malformed.typeName();

    SettingsStore settings;
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings, 0x870), 0.0f);
    storeLiveMagnificationLevel(settings, {45.5f, 0x870});
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings, 0x870), 45.5f);
    // The product id has to match exactly; another camera gets 0, the same answer as for nothing
    // stored.
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings, 0x871), 0.0f);
    // Values another writer left: the readable ones count, the last match wins.
    settings.setObject(key(names::pref::kLiveMagnificationLevel),
                       QVariantMap{{"A", encodeLiveMagnificationLevel({12.0f, 0x870})},
                                   {"B", QString("not bytes")},
                                   {"C", encodeLiveMagnificationLevel({20.0f, 0x870})},
                                   {"D", nan}});
    // QVariantMap runs in key order, so C comes after A and its 20 replaces 12. D comes last and
    // carries the same product id, but its NaN record doesn't decode and so can't replace 20.
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings, 0x870), 20.0f);
    // A value that isn't a map at all reads as nothing stored.
    settings.setObject(key(names::pref::kLiveMagnificationLevel), QString("a string"));
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings, 0x870), 0.0f);
}

TEST_F(LiveOverlayTest, TheOverlayIsMadeOnceWithTheCamerasValuesAndCoversTheLiveView) {
    liveMagnification_ = 35.0f;
    processState().fontNameSetting.set("Monaco");
    LiveMeasurementController& c = openControls();
    EXPECT_TRUE(c.controlsWindow()->isVisible());
    EXPECT_TRUE(c.controlsWindow()->isModal() ||
                c.controlsWindow()->windowModality() == Qt::WindowModal);
    EXPECT_TRUE(scheduler_.modalSessionActive());
    // Worked out from the window's real frame corner, not from the requested 100, 200, so the
    // check also holds if the platform adds a frame or moves the window.
    EXPECT_EQ(c.overlyWindowRect(),
              QRect(mainWindow_.frameGeometry().topLeft() + QPoint(230, 60), QSize(640, 480)));
    KelvaronOverlayWindow* surface = c.overlayWindow();
    // As a child of the live view the surface has its origin at 0, 0, whatever the view's place in
    // the main window.
    EXPECT_EQ(surface->parentWidget(), liveView_);
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(c.measurementView()->geometry(), QRect(0, 0, 640, 480));
    // Opening the controls only builds the surface. It is shown later, once the controls are
    // closed with a tool chosen.
    EXPECT_FALSE(surface->isVisible());
    EXPECT_TRUE(state().liveViewMode);
    EXPECT_EQ(state().transformFreehandPath, QTransform::fromScale(2, 2));
    EXPECT_EQ(state().currentImageWidth, 1280.0f);
    // The font goes by the live picture's width: 1280 gives 28, where the view's 640 would give
    // 14.
    EXPECT_EQ(state().textFontSettings.font.pixelSize(), 28);
    EXPECT_EQ(controls().magnificationTextEntry->text(), "35");
    EXPECT_EQ(state().magnificationLevel, 35.0f);

    // Values handed over at creation only.
    closeControls();
    EXPECT_FALSE(scheduler_.modalSessionActive());
    liveMagnification_ = 50.0f;
    // The same controller comes back on the second opening, so the field still says 35 although
    // the camera now reports 50.
    EXPECT_EQ(&openControls(), &c);
    EXPECT_EQ(controls().magnificationTextEntry->text(), "35");

    // The surface follows the live view however it is laid out.
    liveView_->resize(800, 600);
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(c.measurementView()->size(), QSize(800, 600));
    // The scale is worked out again from the new size: 1280 / 800 = 1.6 and 960 / 600 = 1.6.
    EXPECT_FLOAT_EQ(state().transformFreehandPath.m11(), 1.6f);
    EXPECT_FLOAT_EQ(state().transformFreehandPath.m22(), 1.6f);
}

TEST_F(LiveOverlayTest, EachCameraKeepsItsControls) {
    struct Case {
        int pid;
        bool calibration, measuring;
    };
    for (const Case k :
         {Case{0x9E0, true, true}, Case{0x9D2, true, true}, Case{0x610, false, true},
          Case{0x9AD, false, true}, Case{0x871, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(k.pid);
        productId_ = k.pid;
        // Taking the main window away and giving it back makes the next openControls() build a new
        // overlay. Without this the first camera's controller would be reused, with its controls.
        overlay_->setMainWindow(nullptr, nullptr);
        overlay_->setMainWindow(&mainWindow_, liveView_);
        openControls();
        const LiveMeasurementWindow::Controls& c = controls();
        EXPECT_EQ(c.measurementHelpButton->property("tag").toInt(), k.pid);
        // isHidden() tells whether the control itself was hidden, whatever the state of the window
        // around it, which isVisible() would mix in.
        EXPECT_EQ(c.calibrationSettingsPopupMenu->isHidden(), !k.calibration);
        EXPECT_EQ(c.adjustedMagnificationLevelText->isHidden(), !k.calibration);
        EXPECT_EQ(c.magnificationTextEntry->isHidden(), !k.measuring);
        for (QWidget* grid :
             {static_cast<QWidget*>(c.gridLineCheckbox), static_cast<QWidget*>(c.pitchTextEntry),
              static_cast<QWidget*>(c.pitchStepper),
              static_cast<QWidget*>(c.measurementUnitsPopupMenu),
              static_cast<QWidget*>(c.gridLineStylePopupMenu)})
            EXPECT_EQ(grid->isHidden(), !k.measuring);
        // Without measuring, the popup and the clear menu are shorter, so an index such as 7
        // exists only for a camera that can measure.
        EXPECT_EQ(c.toolsPopupMenu->count(), k.measuring ? 16 : 6);
        EXPECT_EQ(c.clearMeasurementPopupMenu->menu()->actions().size(), k.measuring ? 6 : 3);
        // The line width of a 1280-wide picture is shown.
        EXPECT_EQ(c.lineWidthPopupMenu->currentData().toInt(), int(state().measurementLineWidth));
        closeControls();
    }
}

TEST_F(LiveOverlayTest, TheGateRefusesWithoutAMagnificationAndResetsTheControl) {
    // A record is needed so that the popup has something to refuse: the calibrations start at
    // index 2.
    calibrations_ = {calibrationRecord("cal", -5.0f)};
    openControls();
    // 1.0 is refused in the same way as an empty field.
    type("1.0");
    chooseTool(7);
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_EQ(controls().toolsPopupMenu->currentIndex(), 0);
    // A refusal has to undo both sides, the control the user sees and the state behind it. If only
    // one were reset, the overlay would measure with a setting that the controls don't show.
    EXPECT_EQ(state().measurementMode, 0);
    // click() checks the box before the gate is asked, so a refusal has to uncheck it again.
    controls().gridLineCheckbox->click();
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_FALSE(controls().gridLineCheckbox->isChecked());
    EXPECT_FALSE(state().gridLinesEnabled);
    controls().measurementScaleCheckbox->click();
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_FALSE(controls().measurementScaleCheckbox->isChecked());
    EXPECT_FALSE(state().drawMeasurementScale);
    choose(controls().calibrationSettingsPopupMenu, 2);
    EXPECT_EQ(answerAlert(), text("Magnification Level Empty"));
    EXPECT_EQ(controls().calibrationSettingsPopupMenu->currentIndex(), 0);
    EXPECT_FALSE(overlay_->liveMeasurementController()->calibrationCurrentlySelected());
    // The refused measuring tool still adds the overlay.
    closeControls();
    EXPECT_EQ(tags_, QStringList{"liveOverlayMeasurement-open_1"});

    // A typed magnification passes the gate, and is taken before the grid.
    openControls();
    // Cleared so that the count below covers only what the grid click posts.
    posted_.clear();
    type("40");
    // The field never emitted editingFinished here, so the click itself has to read the typed 40
    // before the gate decides.
    controls().gridLineCheckbox->click();
    EXPECT_EQ(overlay_->liveMeasurementController()->currentAlert(), nullptr);
    EXPECT_TRUE(state().gridLinesEnabled);
    EXPECT_TRUE(controls().pitchTextEntry->isEnabled());
    EXPECT_EQ(state().magnificationLevel, 40.0f);
    // An ASSERT, because posted_.back() on the lines below needs at least one entry.
    ASSERT_EQ(postedCount(names::kUpdateLiveMagnificationLevel), 1);
    EXPECT_EQ(posted_.back().value(key(names::kMeasurementMagData)).toFloat(), 40.0f);
    EXPECT_EQ(posted_.back().value(key(names::kWindowDeviceNumber)).toInt(), 1);
}

TEST_F(LiveOverlayTest, TheTagsTellTheApplicationToShowRefreshAndRemoveTheOverlay) {
    LiveMeasurementController& c = openControls();
    // Tool 2 works without a magnification: none is given in this test, and a line can still be
    // drawn with it.
    chooseTool(2);
    closeControls();
    EXPECT_EQ(tags_, QStringList{"liveOverlayMeasurement-open_1"});
    EXPECT_EQ(router_->whichLiveMeasurementOverlayActive(), 1);
    EXPECT_TRUE(c.overlayWindow()->isVisible());
    EXPECT_TRUE(state().alreadyAddedOverlayWindow);
    drawLine({100, 100}, {500, 100});
    ASSERT_EQ(state().drawingPathArray.size(), 1u);

    // Opened and closed with nothing changed, a shown overlay is refreshed and not opened again,
    // so the count stays at 1.
    openControls();
    closeControls();
    EXPECT_EQ(tags_.last(), "liveOverlayMeasurement-refresh_1");
    EXPECT_EQ(router_->whichLiveMeasurementOverlayActive(), 1);

    // No tool again, then a tool: the overlay stays, counted once, its drawing kept.
    openControls();
    // What counts is the tool set when the controls close. Passing through no tool on the way must
    // not remove the overlay or its drawing.
    chooseTool(0);
    chooseTool(1);
    closeControls();
    EXPECT_EQ(tags_.last(), "liveOverlayMeasurement-refresh_1");
    EXPECT_EQ(router_->whichLiveMeasurementOverlayActive(), 1);
    // A second click on the close button, with the controls already closed. It must not count the
    // overlay again or take it away.
    closeControls();
    EXPECT_EQ(tags_.last(), "liveOverlayMeasurement-refresh_1");
    EXPECT_EQ(state().drawingPathArray.size(), 1u);

    // No tool with the grid off removes it, drawings and measurements with it.
    openControls();
    chooseTool(0);
    closeControls();
    EXPECT_EQ(tags_.last(), "liveOverlayMeasurement-closed_1");
    EXPECT_EQ(router_->whichLiveMeasurementOverlayActive(), 0);
    EXPECT_FALSE(c.overlayWindow()->isVisible());
    EXPECT_TRUE(state().drawingPathArray.empty());
    // One open, three refreshes and one closed; the third refresh comes from the extra click on
    // the close button.
    EXPECT_EQ(tags_.size(), 5);

    // An overlay that is not shown is not taken away again: the count stays at 0.
    openControls();
    chooseTool(0);
    closeControls();
    EXPECT_EQ(router_->whichLiveMeasurementOverlayActive(), 0);
    EXPECT_EQ(tags_.size(), 5);
}

TEST_F(LiveOverlayTest, ThePitchFollowsTheUnitsAndNoPitchBelowTheFieldsMinimumReachesTheGrid) {
    openControls();
    // Typed first, since the gate would otherwise refuse the grid.
    type("40");
    controls().gridLineCheckbox->click();
    choose(controls().measurementUnitsPopupMenu, 1);
    ValueStepper* stepper = controls().pitchStepper;
    EXPECT_EQ(stepper->minimum(), 100);
    EXPECT_EQ(stepper->maximum(), 5000);
    EXPECT_EQ(stepper->increment(), 100);
    EXPECT_EQ(controls().pitchTextEntry->text(), "1000.00");
    EXPECT_EQ(state().gridLinePitch, 1000.0f);
    EXPECT_EQ(state().gridLineUnit, 1);
    EXPECT_EQ(posted_.back().value(key(names::kMeasurementUnits)).toInt(), 1);
    // One increment of the unit's row: 1000 + 100 = 1100.
    stepper->stepUp();
    EXPECT_EQ(state().gridLinePitch, 1100.0f);
    EXPECT_EQ(controls().pitchTextEntry->text(), "1100.00");

    // Changing the unit starts from that unit's own pitch and does not convert the old one: 1100
    // becomes 0.05.
    choose(controls().measurementUnitsPopupMenu, 2);
    EXPECT_EQ(controls().pitchTextEntry->text(), "0.05");
    stepper->stepUp();
    // The text keeps at least two decimals and shows more where the value needs them: 1000.00, but
    // 0.055.
    EXPECT_EQ(controls().pitchTextEntry->text(), "0.055");

    // Each of these leaves the last good pitch in force and puts its text back in the field, so
    // the field and the grid can't drift apart.
    for (const char* typed : {"0", "0.0005", "-3", "nan", ""}) {
        SCOPED_TRACE(typed);
        controls().pitchTextEntry->setText(typed);
        overlay_->liveMeasurementController()->setGridLinePitchManually();
        EXPECT_FLOAT_EQ(state().gridLinePitch, 0.055f);
        EXPECT_EQ(controls().pitchTextEntry->text(), "0.055");
    }
    controls().pitchTextEntry->setText("0.125");
    emit controls().pitchTextEntry->editingFinished();
    EXPECT_EQ(state().gridLinePitch, 0.125f);
    // The stepper takes over the typed value, so its next step starts from there. 0.125 is exact
    // in binary, which is why plain equality works here and not for 0.055.
    EXPECT_EQ(stepper->value(), 0.125);
    // 2 lies above the stepper's maximum of 0.25 for this unit, yet the field keeps it: the
    // stepper's upper end does not limit typing.
    controls().pitchTextEntry->setText("2");
    emit controls().pitchTextEntry->editingFinished();
    EXPECT_EQ(controls().pitchTextEntry->text(), "2.00");
}

TEST_F(LiveOverlayTest, ACalibrationAdjustsTypedValuesAndCameraReadings) {
    calibrations_ = {calibrationRecord("minus five", -5.0f), calibrationRecord("gone", 3.0f)};
    LiveMeasurementController& c = openControls();
    // Added after the overlay was made: not offered.
    calibrations_.append(calibrationRecord("later", 1.0f));
    QComboBox* popup = controls().calibrationSettingsPopupMenu;
    // Two entries come before the calibrations, so record 0 is at index 2 and record 1 at index 3.
    ASSERT_EQ(popup->count(), 4);
    EXPECT_EQ(popup->itemText(3), "gone");

    type("40");
    choose(popup, 2);
    EXPECT_TRUE(c.calibrationCurrentlySelected());
    // The offset is subtracted: 40 - (-5) = 45. The field keeps the typed 40, and measuring uses
    // 45.
    EXPECT_EQ(controls().adjustedMagnificationLevelText->text(), "45");
    EXPECT_EQ(state().magnificationLevel, 45.0f);

    liveMagnification_ = 60.0f;
    // The argument is the device number. The field takes the raw reading of 60, and the chosen
    // calibration makes it 60 - (-5) = 65.
    overlay_->updateLiveMeasurementMagnificationLevel(1);
    EXPECT_EQ(controls().magnificationTextEntry->text(), "60");
    EXPECT_EQ(state().magnificationLevel, 65.0f);
    // Another device, or a reading, changes nothing stored.
    liveMagnification_ = 70.0f;
    overlay_->updateLiveMeasurementMagnificationLevel(2);
    EXPECT_EQ(state().magnificationLevel, 65.0f);
    const int stores = postedCount(names::kUpdateLiveMagnificationLevel);

    // A calibration deleted since the popup was made measures with none, not the one before.
    calibrations_.removeAt(1);
    // The popup still has four entries but the list now holds one record, so index 3 finds
    // nothing. The popup goes back to 0 and the plain 60 is used.
    choose(popup, 3);
    EXPECT_FALSE(c.calibrationCurrentlySelected());
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(state().magnificationLevel, 60.0f);
    EXPECT_EQ(postedCount(names::kUpdateLiveMagnificationLevel), stores);

    // None again.
    choose(popup, 2);
    choose(popup, 0);
    EXPECT_FALSE(c.calibrationCurrentlySelected());
    EXPECT_EQ(state().magnificationLevel, 60.0f);
    // An offset that leaves no positive magnification is refused: typed, chosen or read.
    calibrations_ = {calibrationRecord("minus five", -5.0f), calibrationRecord("gone", 70.0f)};
    // The record is looked up afresh at each choice, so index 3 now carries the offset 70: 60 - 70
    // = -10, which is refused.
    choose(popup, 3);
    EXPECT_EQ(answerAlert(), text("Calibration Exceeds Magnification"));
    EXPECT_FALSE(c.calibrationCurrentlySelected());
    EXPECT_EQ(state().magnificationLevel, 60.0f);
    calibrations_[1] = calibrationRecord("gone", 55.0f);
    // 60 - 55 = 5 is still positive, so this one is accepted.
    choose(popup, 3);
    EXPECT_TRUE(c.calibrationCurrentlySelected());
    EXPECT_EQ(state().magnificationLevel, 5.0f);
    liveMagnification_ = 50.0f;
    // 50 - 55 = -5, so the calibration is dropped and the plain 50 is kept. A camera reading
    // raises no alert, unlike a value the user typed or chose.
    overlay_->updateLiveMeasurementMagnificationLevel(1);
    EXPECT_FALSE(c.calibrationCurrentlySelected());
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(state().magnificationLevel, 50.0f);
    EXPECT_EQ(c.currentAlert(), nullptr);
    choose(popup, 2);
    // Even with 5 added the result is -10 - (-5) = -5, so the typed value is refused with an alert
    // and the calibration is dropped.
    type("-10");
    emit controls().magnificationTextEntry->editingFinished();
    EXPECT_EQ(answerAlert(), text("Calibration Exceeds Magnification"));
    EXPECT_FALSE(c.calibrationCurrentlySelected());
}

TEST_F(LiveOverlayTest, TheTypedMagnificationIsRememberedForTheCamera) {
    productId_ = 0x870;
    openControls();
    type("45.5");
    emit controls().magnificationTextEntry->editingFinished();
    const QVariantMap stored =
        settings_.dictionaryForKey(key(names::pref::kLiveMagnificationLevel));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.value(key(names::kMagLevelPIDFirstDevice)),
              QVariant(QByteArray::fromHex("0000364270080000")));
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings_, 0x870), 45.5f);
    EXPECT_EQ(getDefaultMagnificationLevelForPID(settings_, 0x871), 0.0f);
    // Closing the controls with the typed value unchanged stores nothing more.
    const int stores = postedCount(names::kUpdateLiveMagnificationLevel);
    // Closing reads the field again, so the controller has to notice that 45.5 is already in
    // force, or each closing would post another store.
    closeControls();
    EXPECT_EQ(postedCount(names::kUpdateLiveMagnificationLevel), stores);
}

TEST_F(LiveOverlayTest, TheBurnedInPictureIsTheLiveSizeAndClearBesideWhatIsDrawn) {
    LiveMeasurementController& c = openControls();
    chooseTool(2);
    closeControls();
    // Runs from x = 200 to 1000 at y = 480, so the pixel checked at 600, 480 lies in its middle
    // and the one at 600, 100 is far from it.
    drawLine({200, 480}, {1000, 480});
    const std::optional<QImage> burned = overlay_->measurementImage();
    ASSERT_TRUE(burned);
    // The picture has the live resolution, not the 640 x 480 of the view, so it can be laid over a
    // captured frame pixel for pixel.
    EXPECT_EQ(burned->size(), QSize(1280, 960));
    EXPECT_TRUE(burned->hasAlphaChannel());
    EXPECT_EQ(burned->pixelColor(600, 480).rgb(), state().drawingColor.rgb());
    EXPECT_EQ(burned->pixelColor(600, 100).alpha(), 0);
    // Its window is the main window once the user clicked into the overlay; a font picked in
    // the font panel then is the overlay's.
    mainWindow_.activateWindow();
    EXPECT_FALSE(overlay_->isLiveOverlayWindow(&mainWindow_));
    // The answer for the same window changes with the keyboard focus: false before this line, true
    // once the measurement view has it.
    c.measurementView()->setFocus();
    EXPECT_TRUE(overlay_->isLiveOverlayWindow(&mainWindow_));
    EXPECT_FALSE(overlay_->isLiveOverlayWindow(c.controlsWindow()));
    QFont picked("Monaco");
    picked.setPixelSize(40);
    overlay_->setFontAttributes(picked);
    // The picked size replaces the 28 that was derived from the picture's width.
    EXPECT_EQ(state().textFontSettings.font.pixelSize(), 40);
}
