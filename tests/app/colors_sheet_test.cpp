/*
 * Checks the sheet in which the measurement colours are chosen: how it opens, what saving stores
 * and repaints, and what cancelling leaves alone. Pressing save or cancel posts a release
 * notification whose text tells the outcome; the fixture's observer notes that text and passes it
 * to PreferenceWindows, which lets go of the sheet and, after a save, recolours the receivers. The
 * three receivers write to one shared list, so the order of calls across them can be compared as
 * well as the colours.
 */
#include "app/color_well.h"
#include "app/measurement_colors.h"
#include "app/preference_windows.h"
#include "app/set_colors_controller.h"
#include "app/update_check.h"
#include "app_test_support.h"
#include "platform/archive_codec.h"
#include "platform/settings_store.h"

#include <QColorDialog>
#include <QPushButton>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

// A measurement window or the live overlay: records each call.
class FakeColorReceiver final : public ColorReceiver {
public:
    // Does not own the list. Receivers given the same list leave their calls in the order in which
    // they were made.
    explicit FakeColorReceiver(QStringList* calls, QString name)
        : calls_(calls)
        , name_(std::move(name)) {}
    void setTextColor(const QColor& c) override { record("text", c); }
    void setTimeStampColor(const QColor& c) override { record("timeStamp", c); }
    void setDrawingToolsColor(const QColor& c) override { record("drawingTools", c); }
    void setMeasurementToolsColor(const QColor& c) override { record("measurementTools", c); }
    void setMeasurementTextColor(const QColor& c) override { record("measurementText", c); }
    void setGridLineColor(const QColor& c) override { record("gridLine", c); }
    void updateDisplayedColors() override { calls_->append(name_ + " redraw"); }

private:
    // HexArgb puts alpha first, so an opaque colour gives an entry such as "first text #ff102030"
    // and a lost alpha would show up in the comparison.
    void record(const char* what, const QColor& c) {
        calls_->append(name_ + ' ' + what + ' ' + c.name(QColor::HexArgb));
    }
    QStringList* calls_;
    QString name_;
};

class ColorsSheetTest : public TemporaryHomeTest {
protected:
    // The two windows are added in the order the tests expect them to be recoloured. The members
    // declared further down already exist, as the constructor body runs after their
    // initialisation.
    ColorsSheetTest() {
        windows_.setMainWindow(&mainWindow_);
        windows_.colorReceivers().addMeasurementWindow(&first_);
        windows_.colorReceivers().addMeasurementWindow(&second_);
        windows_.colorReceivers().setLiveMeasurementController(&overlay_);
    }
    // Opens the sheet and waits until it is on screen.
    SetColorsController* open() {
        windows_.openSetColors();
        SetColorsController* sheet = windows_.setColorsController();
        // The null check comes first so that a sheet that was not made fails the test instead of
        // being dereferenced.
        EXPECT_TRUE(sheet && spinUntil([&] { return sheet->isVisible(); }));
        return sheet;
    }
    // True when PreferenceWindows has already dropped the sheet, the object itself is still alive,
    // and the pending deferred delete then destroys it. Deleting at once would be wrong here
    // because the release is set off from within the sheet's own button click. Call it once per
    // sheet, as it uses up the delete event.
    bool releasedLater(const QPointer<SetColorsController>& sheet) {
        // Still there until the event loop runs: released with deleteLater.
        if (!sheet || windows_.setColorsController())
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull();
    }

    QWidget mainWindow_;
    SettingsStore store_;
    NoUpdateCheck updates_;
    // Holds the addresses of store_ and updates_, so it is declared after them and destroyed
    // before them.
    PreferenceWindows windows_{{&store_, &updates_, nullptr}};
    QStringList calls_;
    FakeColorReceiver first_{&calls_, "first"};
    FakeColorReceiver second_{&calls_, "second"};
    FakeColorReceiver overlay_{&calls_, "overlay"};
    QStringList tags_;
    // Does the controller's part of the release. Declared last and so destroyed first: its
    // callback uses tags_ and windows_, which must outlive the registration.
    ObserverRegistration observer_{NotificationCenter::defaultCenter(), names::kReleaseThisWindow,
                                   [this](const Notification& n) {
                                       tags_.append(n.object.toString());
                                       windows_.releaseThisWindow(n.object.toString());
                                   }};
};

} // namespace

TEST_F(ColorsSheetTest, SaveStoresTheColoursAndRecoloursEveryMeasurementWindowThenTheOverlay) {
    QPointer<SetColorsController> sheet = open();
    EXPECT_EQ(sheet->parentWidget(), &mainWindow_);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->colorWell(MeasurementColors::GridLine)->color(),
              QColor::fromRgbF(0.8f, 0.8f, 0));
    // A second open while it is up makes no other sheet.
    windows_.openSetColors();
    EXPECT_EQ(windows_.setColorsController(), sheet.data());

    sheet->colorWell(MeasurementColors::TextLabel)->setColor(QColor("#ff102030"));
    // Half-transparent on purpose, to show that alpha survives storing.
    sheet->colorWell(MeasurementColors::LiveTimeStamp)->setColor(QColor("#80ffffff"));
    sheet->saveButton()->click();
    EXPECT_EQ(tags_, QStringList{"setcolors-updated"});
    EXPECT_TRUE(releasedLater(sheet));

    // Five wells were untouched or only differ by default: a component of 0.8 is 0.8 * 255 = 204,
    // or cc in hex, so the untouched grid line of 0.8, 0.8, 0 arrives as #ffcccc00. The redraw
    // comes last, after the colours are set.
    const QStringList each = {"text #ff102030",
                              "timeStamp #ff00cc00",
                              "drawingTools #ff0000cc",
                              "measurementTools #ffcc0000",
                              "measurementText #ffcc0000",
                              "gridLine #ffcccc00",
                              "redraw"};
    QStringList expected;
    // Gives 3 * 7 = 21 entries, one receiver finished before the next begins.
    for (const char* receiver : {"first", "second", "overlay"})
        for (const QString& call : each)
            expected.append(QString(receiver) + ' ' + call);
    EXPECT_EQ(calls_, expected);

    // Missing or unreadable data turns into a default RgbaColor, so it fails the comparison
    // instead of crashing.
    const auto stored = [&](const char* key) {
        return MeasurementColors::toQColor(
            unarchiveColor(store_.dataForKey(key)).value_or(RgbaColor{}));
    };
    EXPECT_EQ(stored("TextLabelColor"), QColor("#ff102030"));
    EXPECT_EQ(stored("LiveTimeStampColor"), QColor("#80ffffff"));
    // The colour must reach the running process as well as the settings, or it would not be in use
    // until a restart.
    EXPECT_EQ(MeasurementColors::toQColor(processState().liveTimeStampColor.get()),
              QColor("#80ffffff"));
    // A colour left alone is stored exactly as it was.
    EXPECT_EQ(unarchiveColor(store_.dataForKey("GridLineColor")), (RgbaColor{0.8, 0.8, 0, 1}));
}

TEST_F(ColorsSheetTest, CancelChangesNothingAndReachesNoWindow) {
    QPointer<SetColorsController> sheet = open();
    sheet->colorWell(MeasurementColors::MeasurementText)->setColor(Qt::white);
    sheet->cancelButton()->click();
    EXPECT_EQ(tags_, QStringList{"setcolors-noupdate"});
    EXPECT_TRUE(releasedLater(sheet));
    EXPECT_TRUE(calls_.isEmpty());
    // Not even the old value is written: the key stays absent.
    EXPECT_FALSE(store_.contains("MeasurementTextColor"));
    EXPECT_EQ(processState().measurementTextColor.get(), (RgbaColor{0.8, 0, 0, 1}));

    // Closed by the window manager counts as cancelled, and a new sheet starts afresh.
    sheet = open();
    // The white picked in the cancelled sheet is gone; the well is filled from the unchanged
    // process state.
    EXPECT_EQ(sheet->colorWell(MeasurementColors::MeasurementText)->color(),
              QColor::fromRgbF(0.8f, 0, 0));
    // Posts the same text as the cancel button, which is why tags_ now holds it twice.
    sheet->close();
    EXPECT_EQ(tags_, (QStringList{"setcolors-noupdate", "setcolors-noupdate"}));
    EXPECT_TRUE(releasedLater(sheet));
}

TEST_F(ColorsSheetTest, TheColourPanelEditsItsWellAndClosesWithTheSheet) {
    QPointer<SetColorsController> sheet = open();
    ColorWell* well = sheet->colorWell(MeasurementColors::DrawingTools);
    well->click();
    QPointer<QColorDialog> panel = sheet->colorPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->currentColor(), well->color());
    // The panel works live: the well follows while the panel is still open, so cancelling has to
    // put the earlier colour back.
    panel->setCurrentColor(Qt::magenta);
    EXPECT_EQ(well->color(), QColor(Qt::magenta));
    // Cancelled in the panel: the well gets its colour back.
    panel->reject();
    EXPECT_EQ(well->color(), QColor::fromRgbF(0, 0, 0.8f));

    // Another well's panel leaves the first well with the colour picked.
    well->click();
    sheet->colorPanel()->setCurrentColor(Qt::cyan);
    // Moving to another well is not a cancel, so cyan stays in the first one.
    sheet->colorWell(MeasurementColors::GridLine)->click();
    EXPECT_EQ(well->color(), QColor(Qt::cyan));
    // Fetched again, because the pointer taken earlier belongs to the panel that was rejected.
    panel = sheet->colorPanel();
    ASSERT_TRUE(panel && panel->isVisible());

    sheet->saveButton()->click();
    // Either outcome will do: the panel may already be destroyed or just hidden, but it must not
    // stay on screen without its sheet.
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_EQ(MeasurementColors::toQColor(processState().drawingToolsColor.get()),
              QColor(Qt::cyan));
    EXPECT_TRUE(releasedLater(sheet));
}
