// The menu's rules: every item in the states they look at, ticks included.
#include "app/main_menu.h"
#include "app/menu_validation.h"
#include "app/native_resolution_warning.h"
#include "support/event_loop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace kelvarion;

namespace {

// Every other state builder starts from this one, directly or through camera(), so the main window
// is key unless a builder clears it. Fields not set here keep the MenuState defaults.
MenuState noCamera() {
    MenuState s;
    s.mainWindowIsKey = true;
    return s;
}
// The indices are picked so that a tagged row can either hit or miss: with format 2 selected, tag
// 2 is ticked and tag 0 is not. Compression and camera input both use 1 in the same way.
MenuState camera() {
    MenuState s = noCamera();
    s.microscopeConnected = true;
    s.snapKeySupported = true;
    s.selectedFormatIndex = 2;
    s.selectedCompressionTag = 1;
    // Both halves share one value, 0x24. Tag 0x04 matches its low nibble and 0x20 its high one,
    // while 0x01 and 0x10 match neither.
    s.snapKeyModes = 0x04 | 0x20;
    s.currentSelectedDeviceIndex = 1;
    return s;
}
// The camera stays connected here, so a capture item that is off in this state is off because of
// the preview, not because a device is absent.
MenuState previewingPicture() {
    MenuState s = camera();
    s.previewingImageClip = true;
    return s;
}
MenuState previewingMovie() {
    MenuState s = camera();
    s.previewingMovieClip = true;
    return s;
}
MenuState recording() {
    MenuState s = camera();
    s.movieRecording = true;
    return s;
}
// A measurement window is key, with or without a camera.
MenuState measuring(bool connected) {
    MenuState s = connected ? camera() : noCamera();
    // The base state has the main window as key. This must be cleared, or the rules would see two
    // key windows at once.
    s.mainWindowIsKey = false;
    s.measurementWindowIsKey = true;
    s.measurementWindowsOpen = 2;
    return s;
}
// The live overlay has the keyboard; the main window does not.
MenuState overlayKey() {
    MenuState s = camera();
    s.mainWindowIsKey = false;
    s.liveOverlayIsKey = true;
    return s;
}
// A measurement window is open but another window (a panel) is key.
MenuState measurementOpenOtherKey() {
    MenuState s = camera();
    s.mainWindowIsKey = false;
    // Only the count is raised; measurementWindowIsKey keeps its default. That separates rules
    // content with an open window (magnifier, print) from those that need it to be key (save as).
    s.measurementWindowsOpen = 1;
    return s;
}
// Built without a camera, to show that opening a selected picture does not depend on one.
MenuState selected() {
    MenuState s = noCamera();
    s.pictureSelected = true;
    return s;
}
MenuState noSnapKey() {
    MenuState s = camera();
    // The modes stay 0x24 and the device stays connected, so tag 0x04 would match. The item must
    // still be off, which shows that support is checked before the tick.
    s.snapKeySupported = false;
    return s;
}

// The second member is the tick: no value means the rule says nothing about the check mark, which
// differs from false, "clear it". A disabled item is expected to carry no value, even where its
// tag would match.
constexpr MenuVerdict on{true, std::nullopt};
constexpr MenuVerdict off{false, std::nullopt};
constexpr MenuVerdict tick{true, true};
constexpr MenuVerdict untick{true, false};

// One line of the table: the action and tag go to the rule together with a state, and the verdict
// must equal the expected one in both members.
struct Row {
    const char* name;
    MenuAction action;
    qint64 tag;
    // A plain function pointer, called once for each row, so no row sees a state changed by
    // another. Only functions without parameters fit, which is why measuring(bool) needs the two
    // wrappers below.
    MenuState (*state)();
    MenuVerdict expected;
};

MenuState measuringWithCamera() {
    return measuring(true);
}
MenuState measuringWithoutCamera() {
    return measuring(false);
}

// Runs the rule function alone, without building a menu, over a table of action, tag and state.
// Where a rule has several conditions, rows differ in one of them, so a failing name points at the
// condition that broke.
TEST(MenuValidation, EveryItemInEveryState) {
    using A = MenuAction;
    const Row rows[] = {
        {"no action", A::None, 0, noCamera, on},
        {"other", A::Other, 0, noCamera, on},
        {"other while recording", A::Other, 0, recording, on},

        {"fonts, no camera", A::OpenFontPanel, 0, noCamera, off},
        {"fonts, camera", A::OpenFontPanel, 0, camera, on},
        {"fonts, measurement window, no camera", A::OpenFontPanel, 0, measuringWithoutCamera, on},

        {"open selected, none", A::OpenSelectedImage, 0, camera, off},
        {"open selected, one", A::OpenSelectedImage, 0, selected, on},

        {"magnifier, no window", A::OpenMagnifyingGlassWindow, 0, camera, off},
        {"magnifier, window key", A::OpenMagnifyingGlassWindow, 0, measuringWithoutCamera, on},
        {"magnifier, window open", A::OpenMagnifyingGlassWindow, 0, measurementOpenOtherKey, on},

        {"snapshot, no camera", A::TakeSnapshot, 0, noCamera, off},
        {"snapshot, camera", A::TakeSnapshot, 0, camera, on},
        {"snapshot, picture preview", A::TakeSnapshot, 0, previewingPicture, off},
        {"snapshot, movie preview", A::TakeSnapshot, 0, previewingMovie, off},
        {"snapshot, measurement key", A::TakeSnapshot, 0, measuringWithCamera, on},
        {"picture, no camera", A::CapturePicture, 0, noCamera, off},
        {"picture, camera", A::CapturePicture, 0, camera, on},
        {"picture, picture preview", A::CapturePicture, 0, previewingPicture, off},
        {"movie, camera", A::CaptureRealTimeMovie, 0, camera, on},
        {"movie, no camera", A::CaptureRealTimeMovie, 0, noCamera, off},
        {"movie, movie preview", A::CaptureRealTimeMovie, 0, previewingMovie, off},
        {"time-lapse, camera", A::CaptureTimeLapseMovie, 0, camera, on},
        {"time-lapse, picture preview", A::CaptureTimeLapseMovie, 0, previewingPicture, off},
        {"time-lapse, no camera", A::CaptureTimeLapseMovie, 0, noCamera, off},

        {"zoom, no camera", A::GetDigitalZoom, MainMenu::kZoomInTag, noCamera, off},
        {"zoom, camera", A::GetDigitalZoom, MainMenu::kZoomOutTag, camera, on},
        {"zoom, preview", A::GetDigitalZoom, MainMenu::kZoomInTag, previewingMovie, on},
        {"time stamp, no camera", A::ToggleLiveTimeStamp, 0, noCamera, off},
        {"time stamp, camera", A::ToggleLiveTimeStamp, 0, camera, on},
        {"live measurement, no camera", A::OpenLiveMeasurementControls, 0, noCamera, off},
        {"live measurement, camera", A::OpenLiveMeasurementControls, 0, camera, on},

        {"freeze, no camera", A::GetFreezeImage, 0, noCamera, off},
        {"freeze, camera", A::GetFreezeImage, 0, camera, on},
        {"freeze, recording", A::GetFreezeImage, 0, recording, off},
        {"freeze, picture preview", A::GetFreezeImage, 0, previewingPicture, on},

        {"resolution, current", A::ChangeResolution, 2, camera, tick},
        {"resolution, other", A::ChangeResolution, 0, camera, untick},
        {"resolution, no camera", A::ChangeResolution, 2, noCamera, off},
        {"compression, current", A::ChangeCompression, 1, camera, tick},
        {"compression, other", A::ChangeCompression, 0, camera, untick},
        {"compression, no camera", A::ChangeCompression, 1, noCamera, off},
        {"camera input, current", A::SwitchCameraInput, 1, camera, tick},
        {"camera input, other", A::SwitchCameraInput, 0, camera, untick},
        {"camera input, no camera", A::SwitchCameraInput, 1, noCamera, off},

        // The action is the low nibble, the trigger the high one.
        {"snap action, current", A::ChangeSnapKeyActionMode, 0x04, camera, tick},
        {"snap action, other", A::ChangeSnapKeyActionMode, 0x01, camera, untick},
        {"snap action, overlay key", A::ChangeSnapKeyActionMode, 0x04, overlayKey, tick},
        {"snap action, measurement key", A::ChangeSnapKeyActionMode, 0x04, measuringWithCamera,
         off},
        {"snap action, unsupported", A::ChangeSnapKeyActionMode, 0x04, noSnapKey, off},
        {"snap action, no camera", A::ChangeSnapKeyActionMode, 0x04, noCamera, off},
        {"snap trigger, current", A::ChangeSnapKeyTriggerMode, 0x20, camera, tick},
        {"snap trigger, other", A::ChangeSnapKeyTriggerMode, 0x10, overlayKey, untick},
        {"snap trigger, unsupported", A::ChangeSnapKeyTriggerMode, 0x20, noSnapKey, off},

        {"print, no camera, measurement key", A::Print, 0, measuringWithoutCamera, off},
        {"print, camera, main key", A::Print, 0, camera, off},
        {"print, camera, measurement key", A::Print, 0, measuringWithCamera, on},
        {"print, camera, other key", A::Print, 0, measurementOpenOtherKey, on},

        {"save as, main key", A::SaveModifiedImage, 0, camera, off},
        {"save as, window open, other key", A::SaveModifiedImage, 0, measurementOpenOtherKey, off},
        {"save as, measurement key", A::SaveModifiedImage, 0, measuringWithoutCamera, on},
        {"share, main key", A::OpenShareImageWindow, 0, camera, off},
        {"share, measurement key", A::OpenShareImageWindow, 0, measuringWithCamera, on},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message; without it each failure would report the same
        // source line for the whole table.
        SCOPED_TRACE(row.name);
        const MenuVerdict verdict = validateMenuItem(row.action, row.tag, row.state());
        EXPECT_EQ(verdict.enabled, row.expected.enabled);
        // Compares optionals, so an absent tick and a false one are unequal. A rule that returned
        // false for a disabled item would fail here.
        EXPECT_EQ(verdict.ticked, row.expected.ticked);
    }
}

// A disabled item keeps the tick it had; an enabled one with a tick rule takes the rule's.
TEST(MenuValidation, ItemsOfAMenuAndItsSubmenusFollowTheRulesAndDisabledOnesKeepTheirTicks) {
    // The entries sit in a submenu while validateItems gets only the top menu, so the checks below
    // pass only if the walk goes down into submenus.
    QMenu menu;
    QMenu* submenu = menu.addMenu(QStringLiteral("Resolution"));
    QAction* entries[3];
    for (int i = 0; i < 3; ++i) {
        entries[i] = submenu->addAction(QString::number(i));
        // The data is the entry's tag: entry 1 is ticked when selectedFormatIndex is 1.
        entries[i]->setData(i);
        // Qt never reports an action as checked unless it is checkable, so without this the tick
        // checks would mean nothing.
        entries[i]->setCheckable(true);
        setMenuAction(entries[i], MenuAction::ChangeResolution);
    }
    QAction* plain = menu.addAction(QStringLiteral("plain"));
    // Disabled beforehand, because an enabled item would look the same whether validation skipped
    // it or switched it on.
    plain->setEnabled(false);

    MenuState state = camera();
    state.selectedFormatIndex = 1;
    MainMenu::validateItems(&menu, state);
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    EXPECT_TRUE(entries[2]->isEnabled());
    // Items without an action are left as they are.
    EXPECT_FALSE(plain->isEnabled());

    // The camera goes and the selected format moves from 1 to 2 in the same step. If ticks still
    // followed the state, entry 2 would gain the mark and entry 1 lose it; the old marks must stay
    // instead.
    state.microscopeConnected = false;
    state.selectedFormatIndex = 2;
    MainMenu::validateItems(&menu, state);
    for (QAction* entry : entries)
        EXPECT_FALSE(entry->isEnabled());
    EXPECT_TRUE(entries[1]->isChecked());
    EXPECT_FALSE(entries[2]->isChecked());
}

// The warning at camera set-up: a size other than the one the product is meant for.
TEST(NativeResolutionWarning, TheProductsTierAndTheNativeSizeDecide) {
    // Each case pairs a product with a picture size and gives the warning's text, or no value
    // where none is due. Product 0x0500 shows the other direction: 640 wide is accepted at either
    // height, and the larger 1280 x 960 is what brings the warning.
    const struct {
        int productID;
        QSize size;
        std::optional<QString> warning;
    } cases[] = {
        {0x09E0, {1280, 960}, std::nullopt},  // 13-megapixel at its size
        {0x09E0, {1280, 1024}, std::nullopt}, // the width alone is enough
        {0x09E0, {640, 480}, QStringLiteral("SXVGA Warning")},
        {0x0810, {2592, 1944}, QStringLiteral("SXVGA Warning")}, // 5-megapixel
        {0x0852, {640, 480}, QStringLiteral("SXVGA Warning")},   // in the product list
        {0x0614, {1280, 960}, std::nullopt},
        {0x0500, {640, 480}, std::nullopt},
        {0x0500, {640, 360}, std::nullopt},
        {0x0500, {1280, 960}, QStringLiteral("VGA Warning")},
    };
    for (const auto& c : cases) {
        // Names the failing case with its product in hexadecimal, for example "9e0 at 640 x 480";
        // leading zeros are not printed.
        SCOPED_TRACE(QStringLiteral("%1 at %2 x %3")
                         .arg(c.productID, 0, 16)
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .toStdString());
        EXPECT_EQ(nativeResolutionWarning(c.productID, c.size), c.warning);
    }
}

// The edit items act on the text field with the focus, as its own keys would; a password never
// leaves its field.
TEST(MenuValidation, TheEditItemsFollowTheFocusedTextField) {
    MainMenu menu;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("twelve mm"));
    auto* password = new QLineEdit(QStringLiteral("secret"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(password);
    window.show();
    // Qt gives keyboard focus only within the active window, so without this the waits for
    // focusWidget() could run out.
    QApplication::setActiveWindow(&window);
    // Paste needs something on the clipboard. The same text later serves as a marker that the
    // password was not copied over it.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    // Validates with a default MenuState, so what is enabled comes from the focused field alone.
    // The names are gathered in menu order, and the lists compared below depend on that order.
    const auto enabled = [&] {
        menu.validate(MenuState{});
        QStringList shown;
        for (QAction* item : menu.editMenu()->actions())
            if (!item->isSeparator() && item->isEnabled())
                shown << item->text();
        return shown;
    };
    field->setFocus();
    // Focus may arrive only after events have run. The test stops here if it does not, since each
    // later check reads the focused field.
    ASSERT_TRUE(
        kelvarion::testing::runEventsUntil([&] { return QApplication::focusWidget() == field; }));
    // With nothing selected, Cut, Copy and Delete have nothing to act on, and with no edit made
    // yet there is nothing to undo.
    field->deselect();
    EXPECT_EQ(enabled(), (QStringList{"Paste", "Select All"}));
    menu.selectAllAction()->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("twelve mm"));
    EXPECT_EQ(enabled(), (QStringList{"Cut", "Copy", "Paste", "Delete", "Select All"}));
    // The whole text is selected at this point, so pasting replaces it rather than adding to it,
    // and one undo brings back "twelve mm".
    menu.pasteAction()->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("pasted"));
    EXPECT_TRUE(enabled().contains(QStringLiteral("Undo")));
    menu.undoAction()->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("twelve mm"));

    // A read-only field may still be copied from, but the items that would change its text go off,
    // Paste included, although the clipboard is filled.
    field->setReadOnly(true);
    field->selectAll();
    EXPECT_EQ(enabled(), (QStringList{"Copy", "Select All"}));

    password->setFocus();
    ASSERT_TRUE(kelvarion::testing::runEventsUntil(
        [&] { return QApplication::focusWidget() == password; }));
    // Everything is selected, as it was in the plain field, so the absence of Cut and Copy is due
    // to the echo mode and not to an empty selection.
    password->selectAll();
    EXPECT_EQ(enabled(), (QStringList{"Paste", "Delete", "Select All"}));
    // Triggers the item directly, past its disabled look. The clipboard must still hold the text
    // set at the start.
    menu.copyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));

    // Without a text field: none.
    password->clearFocus();
    // The plain window takes the focus. Even Paste must now be off, though the clipboard still has
    // text.
    window.setFocus();
    EXPECT_TRUE(enabled().isEmpty());
}

} // namespace
