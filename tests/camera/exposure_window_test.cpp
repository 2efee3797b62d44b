// The exposure window's controls offscreen, its sheet and menu item, and the camera button's
// submenu.
#include "camera/button/snap_key_menu.h"
#include "camera/capture_button_poller.h"
#include "camera/exposure/auto_exposure_controller.h"
#include "camera/exposure/camera_exposure.h"
#include "camera/led_control.h"
#include "lighting_rig.h"
#include "platform/menu_action.h"
#include "platform/process_state.h"
#include "platform/revision.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "support/event_loop.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kelvarion {
namespace {

constexpr int kTovan = 0x09E0;
constexpr int kDrelk = 0x09F0;

// The window on a simulated camera of the product.
struct WindowRig {
    // The sensor registers are filled before the window is made, because making it already sends
    // the defaults to the camera.
    explicit WindowRig(int pid)
        : rig(std::uint16_t(pid)) {
        // 1/40 s and gain 100 as the sensor's automatic exposure left them.
        for (auto [address, value] : {std::pair{0x0340, 0x04},
                                      {0x0341, 0x65},
                                      {0x0202, 0x01},
                                      {0x0203, 0x18},
                                      {0x301E, 100}})
            rig.camera->setSensorRegister(std::uint16_t(address), std::uint8_t(value));
        window = std::make_unique<AutoExposureController>(pid, rig.led.getDeviceInterface(),
                                                          nullptr, rig.camera->pauser());
    }
    std::string shown(QLabel* label) const { return label->text().toStdString(); }
    // isAncestorOf follows the widget tree, so this stays true for a disabled or hidden control
    // and turns false only when the control is no longer inside the window.
    bool lightingInView() const { return window->isAncestorOf(window->lightingStd()); }

    LedRig rig;
    // Declared after rig and so destroyed before it: the window uses the rig's device interface
    // and pauser.
    std::unique_ptr<AutoExposureController> window;
};

// Checks that the shared sliders are set up for automatic mode. The ISO slider holds a step, not a
// speed: step 2 shows 100 * 2^2 = 400, and step 5, used in manual mode below, shows 100 * 2^5 =
// 3200.
void expectAutomatic(const WindowRig& w, int luma) {
    AutoExposureController& c = *w.window;
    EXPECT_TRUE(c.autoExposureOn()->isChecked());
    EXPECT_EQ(w.shown(c.lumaShutterTitleLabel()), "Luma");
    EXPECT_EQ(c.lumaShutterSlider()->minimum(), 3);
    EXPECT_EQ(c.lumaShutterSlider()->maximum(), 252);
    EXPECT_EQ(c.lumaShutterSlider()->value(), luma);
    EXPECT_EQ(w.shown(c.lumaShutterValueLabel()), std::to_string(luma));
    EXPECT_EQ(w.shown(c.isoTitleLabel()), "ISOmax");
    EXPECT_EQ(c.isoSlider()->maximum(), 7);
    EXPECT_EQ(c.isoSlider()->value(), 2);
    EXPECT_EQ(w.shown(c.isoValueLabel()), "400");
}

TEST(ExposureWindow, ModeRadioSlidersIsoAndTheTovanLightingProfile) {
    WindowRig w(kTovan);
    AutoExposureController& c = *w.window;
    // Made: the defaults reached the camera.
    EXPECT_EQ(w.rig.camera->lumaValue({0, 0, 0, 1}), 140);
    EXPECT_EQ(w.rig.camera->isoLimit(), 2);
    expectAutomatic(w, 140);
    EXPECT_TRUE(w.lightingInView());
    EXPECT_TRUE(c.lightingStd()->isChecked() && c.lightingStd()->isEnabled() &&
                c.lightingLow()->isEnabled());

    c.lumaShutterSlider()->setValue(150);
    EXPECT_EQ(w.shown(c.lumaShutterValueLabel()), "150");
    EXPECT_EQ(w.rig.camera->lumaValue({0, 0, 0, 1}), 150);
    c.lightingLow()->click();
    EXPECT_EQ(w.rig.camera->lumaValue({0, 1, 0, 1}), 5);

    // Manual: the controls show the mode change's values, not those read back.
    c.autoExposureOff()->click();
    EXPECT_EQ(w.shown(c.lumaShutterTitleLabel()), "Shutter");
    EXPECT_EQ(c.lumaShutterSlider()->maximum(), 22);
    EXPECT_EQ(c.lumaShutterSlider()->value(), 10);
    EXPECT_EQ(w.shown(c.lumaShutterValueLabel()), "1/30 s");
    EXPECT_EQ(w.shown(c.isoTitleLabel()), "ISO");
    EXPECT_EQ(w.shown(c.isoValueLabel()), "400");
    EXPECT_FALSE(c.lightingStd()->isEnabled() || c.lightingLow()->isEnabled());
    // The one slider serves both luma and shutter. Going to manual cuts its maximum from 252 to 22
    // and moves it from 150 to 10, and neither change may reach the camera as a luma target.
    EXPECT_EQ(w.rig.camera->lumaValue({0, 0, 0, 1}), 150); // no luma write on the way

    // The first move shows the exposure read back, the next its own step.
    c.lumaShutterSlider()->setValue(15);
    EXPECT_EQ(w.shown(c.lumaShutterValueLabel()), "1/40 s");
    // Step 15 above showed the 1/40 s that the rig put into the sensor, not a time of its own.
    // From this move on the label shows the step's time, and register 0x0340 goes from the rig's
    // 0x04 to 0x20.
    c.lumaShutterSlider()->setValue(16);
    EXPECT_EQ(w.shown(c.lumaShutterValueLabel()), "1/4 s");
    EXPECT_EQ(w.rig.camera->sensorRegister(0x0340), 0x20);
    c.isoSlider()->setValue(5);
    EXPECT_EQ(w.shown(c.isoValueLabel()), "3200");
    EXPECT_EQ(w.rig.camera->sensorRegister(0x301E), 100);

    // Back to automatic: the luma target kept, standard lighting on.
    c.autoExposureOn()->click();
    // The ISO step is 2 again although the manual slider was left at 5, so the limit of automatic
    // mode is kept apart from the manual setting, just as the luma target of 150 is.
    expectAutomatic(w, 150);
    EXPECT_TRUE(c.lightingStd()->isChecked() && c.lightingStd()->isEnabled());

    // The defaults button sends the defaults again and shows them.
    c.lumaShutterSlider()->setValue(200);
    c.autoExposureOff()->click();
    w.rig.camera->transcript().clear();
    // The first push button is the one for the defaults and the last one closes the window; the
    // radio buttons are of another class and are not found. The click comes in manual mode, so it
    // also has to switch back to automatic.
    c.findChildren<QPushButton*>().front()->click();
    EXPECT_EQ(w.rig.camera->lumaValue({0, 0, 0, 1}), 140);
    expectAutomatic(w, 140);
    EXPECT_TRUE(c.lightingStd()->isEnabled());
}

TEST(ExposureWindow, DrelkHasNoLightingProfile) {
    for (Revision revision : {Revision::Current, Revision::Earlier}) {
        // Set before the window is made and restored at the end of the pass, so construction and
        // clicks run under the same revision.
        const ScopedRevision scoped(revision);
        WindowRig w(kDrelk);
        AutoExposureController& c = *w.window;
        expectAutomatic(w, 136);
        EXPECT_FALSE(w.lightingInView());
        EXPECT_TRUE(c.lightingUIRemoved());
        // The controls out of the view live on; the earlier revision still switches them.
        c.autoExposureOff()->click();
        // In manual mode the current revision leaves the removed lighting controls alone, so they
        // stay enabled, while the earlier one disables them even though they are out of the view.
        EXPECT_EQ(c.lightingStd()->isEnabled(), revision == Revision::Current);
        c.findChildren<QPushButton*>().front()->click();
        EXPECT_FALSE(w.lightingInView());
    }
}

TEST(ExposureWindow, CloseButtonEndsTheWindow) {
    WindowRig w(kTovan);
    w.window->show();
    // Without this check the last expectation would also hold for a window that was never shown.
    ASSERT_TRUE(w.window->isVisible());
    w.window->findChildren<QPushButton*>().back()->click();
    EXPECT_FALSE(w.window->isVisible());
}

// The sheet on a main window, for the LED control of a simulated camera.
struct SheetRig {
    // Activation arrives through the event loop, so the constructor waits for it: the menu item
    // opens the sheet only while the main window is active. The check is an EXPECT because
    // googletest's fatal assertions cannot be used in a constructor.
    SheetRig() {
        mainWindow.show();
        QApplication::setActiveWindow(&mainWindow);
        EXPECT_TRUE(testing::runEventsUntil([&] { return mainWindow.isActiveWindow(); }));
        exposure.setMainWindow(&mainWindow);
        // The runner stands in for the sheet's own modal loop. It notes what holds while the sheet
        // would be up and returns at once, so trigger() does not block the test.
        exposure.setSheetRunner([this](QDialog& sheet) {
            ++sheets;
            modalWhileShown = scheduler.modalSessionActive();
            parent = sheet.parentWidget();
        });
    }
    LedRig rig{kTovan};
    VirtualScheduler scheduler;
    QWidget mainWindow;
    CameraExposure exposure{{&scheduler, &rig.camera->pauser(), [this] {
                                 return &rig.led;
                             }}};
    int sheets = 0;
    bool modalWhileShown = false;
    QWidget* parent = nullptr;
};

TEST(ExposureSheet, TheMenuItemOpensTheWindowAsAModalSheetMadeOncePerCamera) {
    SheetRig s;
    QMenu cameraMenu;
    EXPECT_FALSE(s.exposure.addAutoExposureMenuForPID(0x09D0, &cameraMenu));
    EXPECT_TRUE(cameraMenu.actions().isEmpty());
    ASSERT_TRUE(s.exposure.addAutoExposureMenuForPID(0x09E0, &cameraMenu));
    ASSERT_EQ(cameraMenu.actions().size(), 1);
    QAction* item = cameraMenu.actions().front();
    EXPECT_EQ(item->data().toInt(), CameraExposure::kAutoExposureTag);

    item->trigger();
    EXPECT_EQ(s.sheets, 1);
    EXPECT_TRUE(s.modalWhileShown);
    EXPECT_FALSE(s.scheduler.modalSessionActive());
    EXPECT_EQ(s.parent, &s.mainWindow);
    AutoExposureController* first = s.exposure.autoExposureController();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->exposure().pid(), 0x09E0);
    EXPECT_EQ(first->device(), s.rig.led.getDeviceInterface());

    // Opened again: the same window, and no second round of defaults.
    first->exposure().lumaShutterSliderMoved(160);
    item->trigger();
    EXPECT_EQ(s.sheets, 2);
    EXPECT_EQ(s.exposure.autoExposureController(), first);
    // The luma of 160 is the witness: a second round of defaults would have put it back to 140.
    EXPECT_EQ(s.rig.camera->lumaValue({0, 0, 0, 1}), 160);

    // After the camera's interface was opened anew (a camera switch): a new window.
    ASSERT_EQ(s.rig.led.openDeviceInterfaceForVID(LedRig::kVendor, 0x09E0, 0), 0);
    item->trigger();
    EXPECT_EQ(s.sheets, 3);
    ASSERT_NE(s.exposure.autoExposureController(), nullptr);
    EXPECT_EQ(s.exposure.autoExposureController()->device(), s.rig.led.getDeviceInterface());
    // Back from 160 to 140, so the new window sent its defaults to the newly opened interface.
    EXPECT_EQ(s.rig.camera->lumaValue({0, 0, 0, 1}), 140);

    // Not while another window is key.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(testing::runEventsUntil([&] { return other.isActiveWindow(); }));
    item->trigger();
    EXPECT_EQ(s.sheets, 3);
}

TEST(SnapKeyMenu, EntriesCarryTheirModesAndChangeThem) {
    ProcessState state;
    state.snapKeyModes = 17;
    VirtualScheduler scheduler;
    QTemporaryDir home;
    SettingsStore settings(home.filePath(QStringLiteral("settings.plist")));
    // The two lookup functions are empty because this test only changes modes. The state starts
    // with an enabled trigger, and a change from there starts no poll that would call them.
    CaptureButtonPoller poller({&scheduler, &state, &settings, {}, {}});
    QMenu cameraMenu;
    QMenu* submenu = SnapKeyMenu::addSnapKeyMenuOptions(&cameraMenu, poller);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(cameraMenu.actions().back()->menu(), submenu);
    EXPECT_EQ(submenu->menuAction()->data().toInt(), SnapKeyMenu::kSnapKeyTag);
    std::vector<qint64> tags;
    std::vector<MenuAction> actions;
    for (QAction* item : submenu->actions()) {
        tags.push_back(item->isSeparator() ? 0 : item->data().toLongLong());
        actions.push_back(menuActionOf(item));
    }
    EXPECT_EQ(tags, (std::vector<qint64>{1, 2, 4, 0, 16, 32, 64}));
    // Menu validation ticks them by their action and tag.
    const MenuAction a = MenuAction::ChangeSnapKeyActionMode;
    const MenuAction t = MenuAction::ChangeSnapKeyTriggerMode;
    EXPECT_EQ(actions, (std::vector<MenuAction>{a, a, a, MenuAction::None, t, t, t}));

    // Index 2 is the action with tag 4, and index 5 the trigger with tag 32, as the separator
    // takes index 3. Starting from 17 = 1 | 16, each click replaces its own half.
    submenu->actions()[2]->trigger();
    submenu->actions()[5]->trigger();
    EXPECT_EQ(state.snapKeyModes, 4 | 32);
}

} // namespace
} // namespace kelvarion
