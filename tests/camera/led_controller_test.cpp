/*
 * Drives LEDController through its buttons, sliders and number boxes, then checks the settings it
 * posts and the state its controls show. A layout byte and a feature byte decide which controls
 * exist and which mode the window starts in. The fixture gives each window a notification center
 * and a Recorder: an action on a control leads to a post on the center, the Recorder stores the
 * post's map, and the test reads it back. The controls are null until ensureWindowLoaded() or
 * show() has run, so tests call one of these before they touch a widget.
 */
#include "camera/lighting/led_controller.h"
#include "platform/notification_names.h"
#include "platform/revision.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvarion {
namespace {

// The window's posts and pauses, in order.
class Recorder final : public Pauser {
public:
    // The callback captures this, so a Recorder must stay at one address while its registration
    // lives.
    explicit Recorder(NotificationCenter& center)
        : registration_(center, QString::fromLatin1(names::kVexLedController),
                        [this](const Notification& n) {
                            posts.push_back(n.object.toMap());
                            events.push_back("post");
                        }) {}
    // Returns at once instead of sleeping, so the tests see the requested delay without waiting
    // for it. The number is in microseconds: 100 ms is recorded as "pause 100000".
    void pause(std::chrono::microseconds duration) override {
        events.push_back("pause " + std::to_string(duration.count()));
    }
    // back() on an empty vector is undefined, so an empty map is returned before the first post;
    // its values then read as 0 or an empty string.
    QVariantMap last() const { return posts.empty() ? QVariantMap{} : posts.back(); }

    std::vector<QVariantMap> posts;
    // Posts and pauses share this one list because posts alone cannot show whether a pause fell
    // between two of them.
    std::vector<std::string> events;

private:
    // Declared last so that posts and events exist before the callback can run and are destroyed
    // only after the registration is gone.
    ObserverRegistration registration_;
};

class LightingWindow : public ::testing::Test {
protected:
    // Both bytes have the same type, so swapping them would still compile: make() takes the layout
    // first, while the constructor takes the features first and the layout third. The 1 comes back
    // in the posts as "ConnectedDevice".
    std::unique_ptr<LEDController> make(std::uint8_t layout, std::uint8_t features = 0) {
        return std::make_unique<LEDController>(features, 1, layout, nullptr, recorder_, center_);
    }
    // A missing "LEDMode" also reads as 0, which is the value of mode off.
    static int mode(const QVariantMap& m) { return m.value("LEDMode").toInt(); }
    static QString action(const QVariantMap& m) { return m.value("VEXAction").toString(); }

    NotificationCenter center_;
    // Must follow center_, because its constructor already registers there; it is also destroyed
    // first.
    Recorder recorder_{center_};
};

// An accessor returns null when the layout lacks that control, so each bool column is compared
// with a null test on the matching pointer.
TEST_F(LightingWindow, LayoutValueChoosesTheLayoutAndItsControls) {
    struct Case {
        std::uint8_t layout;
        std::uint8_t features;
        const char* name;
        bool eVex, flexible, mode2, quadrants, ring, groups, axial;
        const char* mode1Title;
    };
    // A feature bit counts only with certain layouts. 0x04 gives 0xA0 axial controls and the "Dark
    // Field" title but does nothing of the kind for 0xC0 or 0x20, while 0x40 has both with no
    // feature bit set.
    const Case cases[] = {
        {0xC0, 0x04, "LEDseVexBrightness", true, true, true, true, true, true, false, "Mode 1"},
        {0xE0, 0x00, "LEDseVexBrightness", true, true, true, true, true, true, false, "Mode 1"},
        {0xA0, 0x04, "LEDseVex", true, true, true, true, false, true, true, "Dark Field"},
        {0xA0, 0x00, "LEDseVex", true, true, true, true, false, true, false, "Mode 1"},
        {0x90, 0x00, "LEDsOffOn1On2Brightness", false, false, true, false, true, false, false,
         "Mode 1"},
        {0x80, 0x00, "LEDsOffOnBrightness", false, false, false, false, true, false, false, "On"},
        {0x10, 0x10, "LEDsVexTwoStages", false, true, false, true, true, false, false, "On"},
        {0x40, 0x00, "LEDsVexThreeStages", false, true, true, true, true, false, true,
         "Dark Field"},
        {0x20, 0x04, "LEDsVexThreeStages", false, true, true, true, true, false, false, "Mode 1"},
        {0x00, 0x00, "LEDsVexThreeStages", false, true, true, true, true, false, false, "Mode 1"},
    };
    for (const Case& c : cases) {
        auto window = make(c.layout, c.features);
        EXPECT_EQ(std::string(window->layout().name), c.name) << int(c.layout);
        EXPECT_EQ(window->eVexDevice(), c.eVex) << c.name;
        EXPECT_EQ(window->vexOkButton(), nullptr); // made on first show
        window->ensureWindowLoaded();
        EXPECT_NE(window->vexModeOff(), nullptr);
        EXPECT_NE(window->vexMode1On(), nullptr);
        EXPECT_EQ(window->vexMode2() != nullptr, c.mode2) << c.name;
        EXPECT_EQ(window->vexFlexibleControl() != nullptr, c.flexible) << c.name;
        EXPECT_EQ(window->vexQuadButton(1) != nullptr, c.quadrants) << c.name;
        EXPECT_EQ(window->ledBrightnessSlider() != nullptr, c.ring) << c.name;
        EXPECT_EQ(window->setALedBrightnessSlider() != nullptr, c.groups) << c.name;
        EXPECT_EQ(window->axialBrightnessSlider() != nullptr, c.axial) << c.name;
        EXPECT_EQ(window->vexMode1On()->text(), c.mode1Title) << c.name;
        EXPECT_EQ(window->vexOkButton()->text(), "OK");
        // Layout 0xA0 has no ring and therefore no slider to measure; where there is one, it must
        // run from 0 to 31.
        if (window->ledBrightnessSlider()) {
            EXPECT_EQ(window->ledBrightnessSlider()->minimum(), 0);
            EXPECT_EQ(window->ledBrightnessSlider()->maximum(), 31);
        }
    }
}

TEST_F(LightingWindow, AxialLabelAndEarlierRevisionDifferences) {
    auto laser = make(0xA0, 0x10);
    laser->ensureWindowLoaded();
    ASSERT_NE(laser->axialBrightnessLabel(), nullptr);
    EXPECT_EQ(laser->axialBrightnessLabel()->text(), "Aim-point laser");
    EXPECT_EQ(laser->vexMode2()->text(), "Bright Field");
    EXPECT_EQ(laser->vexQuadButton(3)->toolTip(), "Switch quadrant 3 on or off");

    // Set only after the first window has been loaded and checked, so the expectations above
    // belong to the revision in force before it.
    ScopedRevision earlier(Revision::Earlier);
    // The axial bit alone shows no axial controls, and the modes keep their plain names.
    auto axial = make(0xA0, 0x04);
    axial->ensureWindowLoaded();
    EXPECT_EQ(axial->axialBrightnessSlider(), nullptr);
    EXPECT_EQ(axial->vexMode1On()->text(), "Mode 1");
    // Feature 0x10 still brings the axial controls under the earlier revision, unlike 0x04, but it
    // no longer changes the title of mode 1.
    auto uqt = make(0xA0, 0x10);
    uqt->ensureWindowLoaded();
    EXPECT_NE(uqt->axialBrightnessSlider(), nullptr);
    EXPECT_EQ(uqt->vexMode1On()->text(), "Mode 1");
}

// Constructing a window posts nothing; the first show posts the starting state, and a later show
// must not repeat it. Layouts 0x80, 0x90 and 0xC0 start in mode 1 (0x10), the other three in
// flexible control (0x22).
TEST_F(LightingWindow, FirstShowPostsTheInitialStateOnce) {
    struct Case {
        std::uint8_t layout;
        int mode;
        const char* action;
    };
    const Case cases[] = {{0x80, 0x10, "initializing"},      {0x90, 0x10, "initializing"},
                          {0xC0, 0x10, "initializing_eVex"}, {0xA0, 0x22, "initializing_eVex"},
                          {0x10, 0x22, "initializing"},      {0x00, 0x22, "initializing"}};
    for (const Case& c : cases) {
        // The recorder outlives each window in the loop, so posts of the previous case would spoil
        // the count of exactly one.
        recorder_.posts.clear();
        auto window = make(c.layout);
        EXPECT_TRUE(recorder_.posts.empty());
        window->show();
        EXPECT_TRUE(window->vexOkButton()->isVisible());
        EXPECT_TRUE(window->vexModeOff()->isVisible());
        window->hide();
        window->show();
        ASSERT_EQ(recorder_.posts.size(), 1u) << int(c.layout);
        const QVariantMap post = recorder_.last();
        EXPECT_EQ(mode(post), c.mode) << int(c.layout);
        EXPECT_EQ(action(post), c.action);
        // Mode, action and the seven values below make nine keys, so an added or dropped key fails
        // here.
        EXPECT_EQ(post.size(), 9);
        EXPECT_EQ(post.value("ConnectedDevice").toInt(), 1);
        // One bit per quadrant: 1 + 2 + 4 + 8 = 15 means that all four start on.
        EXPECT_EQ(post.value("LEDValue").toInt(), 15);
        EXPECT_EQ(post.value("LEDBrightness").toInt(), 6);
        EXPECT_EQ(post.value("LEDABrightness").toInt(), 31);
        EXPECT_EQ(post.value("LEDBBrightness").toInt(), 15);
        EXPECT_EQ(post.value("AxialBrightness").toInt(), 0);
        EXPECT_EQ(post.value("QuadrantXOR").toInt(), 0);
        QRadioButton* on = c.mode == 0x10 ? window->vexMode1On() : window->vexFlexibleControl();
        EXPECT_TRUE(on->isChecked());
    }
}

// Each toggle flips one bit of the value and posts that bit as "QuadrantXOR". Starting from 15,
// the four calls give 14, 12, 8 and 0, and the last one posts 8. At 0, layout 0x00 posts 16 in
// place of the field's value, while 0xC0 posts the plain 0.
TEST_F(LightingWindow, AllQuadrantsOffPost16OnlyOutsideTheExtendedWindow) {
    for (std::uint8_t layout : {0x00, 0xC0}) {
        auto window = make(layout);
        window->ensureWindowLoaded();
        recorder_.posts.clear();
        window->toggleFirstQuadrantLED();
        window->toggleSecondQuadrantLED();
        window->toggleThirdQuadrantLED();
        window->toggleFourthQuadrantLED();
        const QVariantMap post = recorder_.last();
        const bool extended = layout == 0xC0;
        EXPECT_EQ(post.value("LEDValue").toInt(), extended ? 0 : 16) << int(layout);
        EXPECT_EQ(window->ledValue(), 0); // the field stays 0
        EXPECT_EQ(post.value("QuadrantXOR").toInt(), 8);
        EXPECT_EQ(action(post), extended ? "ledQuadrant_eVex" : "ledQuadrant");
        // Layout 0xC0 starts in mode 1, so this also shows that toggling a quadrant moves the
        // window to flexible control.
        EXPECT_EQ(mode(post), 0x22);
        EXPECT_FALSE(window->vexQuadButton(4)->isChecked());
        // A click toggles one quadrant back.
        window->vexQuadButton(2)->click();
        EXPECT_EQ(recorder_.last().value("LEDValue").toInt(), 2);
        EXPECT_EQ(recorder_.last().value("QuadrantXOR").toInt(), 2);
        EXPECT_TRUE(window->vexQuadButton(2)->isChecked());
    }
}

// Leaving off for flexible control sends the same map twice with a pause in between; coming from
// another mode, one post is enough. The test therefore depends on the order of the clicks.
TEST_F(LightingWindow, FlexibleControlRightAfterOffPostsTwice100msApart) {
    auto window = make(0x00);
    window->ensureWindowLoaded();
    // Cleared after loading, so that the lists hold only what the clicks below cause.
    recorder_.events.clear();
    recorder_.posts.clear();
    window->vexModeOff()->click();
    window->vexFlexibleControl()->click();
    // The first post comes from the off button; the remaining three entries all come from the
    // single click on flexible control.
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"post", "post", "pause 100000", "post"}));
    ASSERT_EQ(recorder_.posts.size(), 3u);
    EXPECT_EQ(mode(recorder_.posts[0]), 0x00);
    EXPECT_EQ(recorder_.posts[1], recorder_.posts[2]);
    EXPECT_EQ(mode(recorder_.posts[1]), 0x22);
    EXPECT_EQ(action(recorder_.posts[1]), "initializing");
    // The mode buttons show the mode chosen.
    EXPECT_TRUE(window->vexFlexibleControl()->isChecked());
    window->vexMode2()->click();
    EXPECT_TRUE(window->vexMode2()->isChecked());
    EXPECT_EQ(mode(recorder_.last()), 0x01);
    // Flexible control after another mode posts once; so does a quadrant after off.
    recorder_.events.clear();
    window->vexFlexibleControl()->click();
    window->vexModeOff()->click();
    window->toggleFirstQuadrantLED();
    // The first post is flexible control chosen from mode 2 and the second is off. The last three
    // belong to the quadrant toggle, which leaves off for flexible control and so posts, pauses
    // and posts again.
    EXPECT_EQ(recorder_.events,
              (std::vector<std::string>{"post", "post", "post", "pause 100000", "post"}));
    EXPECT_TRUE(window->vexFlexibleControl()->isChecked());
}

// restoreSettings() posts at once, before any control exists, and that post takes the place of the
// one a first show would make. The controls built later must pick up the restored values.
TEST_F(LightingWindow, RestoredSettingsShowOnFirstDisplayWithoutAnotherPost) {
    auto window = make(0x00);
    const QVariantMap saved = {{"ConnectedDevice", 1}, {"VEXAction", "ledBrightness"},
                               {"LEDMode", 0x01},      {"LEDValue", 0x05},
                               {"QuadrantXOR", 2},     {"LEDBrightness", 12},
                               {"LEDABrightness", 20}, {"LEDBBrightness", 3},
                               {"AxialBrightness", 9}};
    window->restoreSettings(saved);
    ASSERT_EQ(recorder_.posts.size(), 1u);
    QVariantMap expected = saved;
    // Everything saved is posted back unchanged except the action, which becomes the initializing
    // one in place of the saved "ledBrightness".
    expected["VEXAction"] = "initializing";
    EXPECT_EQ(recorder_.last(), expected);
    EXPECT_TRUE(window->settingsRestored());

    window->show();
    EXPECT_EQ(recorder_.posts.size(), 1u);
    EXPECT_TRUE(window->vexMode2()->isChecked());
    // The saved value 0x05 is 1 + 4, so quadrants 1 and 3 are on while 2 and 4 are off.
    EXPECT_TRUE(window->vexQuadButton(1)->isChecked());
    EXPECT_FALSE(window->vexQuadButton(2)->isChecked());
    EXPECT_TRUE(window->vexQuadButton(3)->isChecked());
    EXPECT_FALSE(window->vexQuadButton(4)->isChecked());
    EXPECT_EQ(window->ledBrightnessSlider()->value(), 12);
    EXPECT_EQ(window->ledBrightnessStepper()->value(), 12);
    // The saved axial value 9 still went out in the post above, although this layout has no
    // control to show it.
    EXPECT_EQ(window->axialBrightnessSlider(), nullptr); // layout 0 has no axial light

    // The extended window restores with its own action and group values.
    recorder_.posts.clear();
    auto extended = make(0xC0);
    extended->restoreSettings(saved);
    EXPECT_EQ(action(recorder_.last()), "initializing_eVex");
    extended->ensureWindowLoaded();
    EXPECT_EQ(extended->setALedBrightnessSlider()->value(), 20);
    EXPECT_EQ(extended->setBLedValueLabel()->text(), "3");
    EXPECT_TRUE(extended->vexMode2()->isChecked());
}

// The window shows the mode the ring posted: flexible control only when it posted 0x22.
TEST_F(LightingWindow, RingBrightnessPostsThePreviousModeInTheLayoutsWithoutQuadrantMode) {
    struct Case {
        std::uint8_t layout;
        int first;  // mode posted right after the first show
        int second; // after choosing mode 2 (or off when the layout has no mode 2)
        const char* action;
    };
    // Layouts 0x80, 0x90 and 0xC0 keep the chosen mode when the ring changes; 0x10 and 0x00 go to
    // flexible control whatever was chosen. The extended action is spelled with a hyphen here but
    // with an underscore in the quadrant and initializing actions, and the comparison is exact.
    const Case cases[] = {{0x80, 0x10, 0x00, "ledBrightness"},
                          {0x90, 0x10, 0x01, "ledBrightness"},
                          {0xC0, 0x10, 0x01, "ledBrightness-eVex"},
                          {0x10, 0x22, 0x22, "ledBrightness"},
                          {0x00, 0x22, 0x22, "ledBrightness"}};
    for (const Case& c : cases) {
        auto window = make(c.layout);
        window->show();
        // The value has to differ from the starting 6, because a QSlider signals no change when it
        // is set to the value it already has.
        window->ledBrightnessSlider()->setValue(20);
        EXPECT_EQ(mode(recorder_.last()), c.first) << int(c.layout);
        EXPECT_EQ(action(recorder_.last()), c.action);
        EXPECT_EQ(recorder_.last().value("LEDBrightness").toInt(), 20);
        EXPECT_EQ(window->ledBrightnessStepper()->value(), 20);
        EXPECT_EQ(window->ledBrightnessValueLabel()->text(), "20");
        // Finds the checked button and returns its mode value. Buttons the layout lacks are null
        // and skipped, and -1 matches no mode in the table, so a window with nothing checked
        // fails.
        const auto shownMode = [&window] {
            const std::pair<QRadioButton*, int> buttons[] = {{window->vexModeOff(), 0x00},
                                                             {window->vexMode1On(), 0x10},
                                                             {window->vexMode2(), 0x01},
                                                             {window->vexFlexibleControl(), 0x22}};
            for (const auto& [button, tag] : buttons)
                if (button && button->isChecked())
                    return tag;
            return -1;
        };
        EXPECT_EQ(shownMode(), c.first) << int(c.layout);

        // Layouts 0x80 and 0x10 have no mode 2, so off is chosen there. The next ring change then
        // posts 0x00 for 0x80 but 0x22 for 0x10.
        QRadioButton* other = window->vexMode2() ? window->vexMode2() : window->vexModeOff();
        other->click();
        ASSERT_TRUE(other->isChecked());
        window->ledBrightnessStepper()->setValue(7);
        EXPECT_EQ(mode(recorder_.last()), c.second) << int(c.layout);
        EXPECT_EQ(window->ledBrightnessSlider()->value(), 7);
        EXPECT_EQ(window->ledBrightness(), 7);
        EXPECT_EQ(shownMode(), c.second) << int(c.layout);
    }
}

TEST_F(LightingWindow, GroupAndAxialControlsPostFlexibleControl) {
    auto window = make(0xA0, 0x04);
    window->ensureWindowLoaded();
    // Layout 0xA0 starts in flexible control, so mode 1 is chosen first; otherwise the later check
    // of that button would pass without any switch.
    window->vexMode1On()->click();
    // A change in the number box has to reach the post, the slider and the label alike.
    window->setALedBrightnessStepper()->setValue(25);
    EXPECT_EQ(action(recorder_.last()), "ledABrightness");
    EXPECT_EQ(recorder_.last().value("LEDABrightness").toInt(), 25);
    EXPECT_EQ(window->setALedBrightnessSlider()->value(), 25);
    EXPECT_EQ(window->setALedValueLabel()->text(), "25");
    EXPECT_TRUE(window->vexFlexibleControl()->isChecked());
    window->setBLedBrightnessSlider()->setValue(4);
    EXPECT_EQ(action(recorder_.last()), "ledBBrightness");
    EXPECT_EQ(recorder_.last().value("LEDBBrightness").toInt(), 4);
    window->axialBrightnessSlider()->setValue(11);
    EXPECT_EQ(action(recorder_.last()), "axialBrightness");
    EXPECT_EQ(mode(recorder_.last()), 0x22);
    EXPECT_EQ(recorder_.last().value("AxialBrightness").toInt(), 11);
    EXPECT_EQ(window->axialBrightnessStepper()->value(), 11);
    // OK closes the window; the fields keep their state.
    window->show();
    window->vexOkButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->axialBrightness(), 11);
}

// Saved settings of a window whose quadrants were all off carry "LEDValue" 16; restored, the
// field holds the quadrant bits only, so the next toggle posts 1, not 17, and all off again 16.
TEST_F(LightingWindow, ARestoredAllOffValueKeepsOnlyTheQuadrantBits) {
    auto window = make(0x00);
    window->restoreSettings({{"LEDMode", 0x22}, {"LEDValue", 16}, {"LEDBrightness", 6}});
    EXPECT_EQ(window->ledValue(), 0);
    // Field and post differ on purpose: the field holds 0, while the post carries the 16 that this
    // layout sends for all quadrants off.
    EXPECT_EQ(recorder_.last().value("LEDValue").toInt(), 16);
    window->show();
    EXPECT_FALSE(window->vexQuadButton(1)->isChecked());
    window->toggleFirstQuadrantLED();
    EXPECT_EQ(recorder_.last().value("LEDValue").toInt(), 1);
    window->toggleFirstQuadrantLED();
    EXPECT_EQ(recorder_.last().value("LEDValue").toInt(), 16);
    EXPECT_EQ(window->ledValue(), 0);
}

// A number typed into a brightness box goes to the camera once, when the editing ends; the
// arrows post each step at once.
TEST_F(LightingWindow, NumberBoxesPostWhenTheEditingEnds) {
    const auto type = [](QSpinBox* box, const QString& text) {
        // Selects the old number so that the typed digits replace it instead of being added to it.
        box->selectAll();
        for (QChar c : text) {
            // Works for decimal digits only, since it counts up from Key_0: '2' gives Key_2. The
            // text argument is what the box inserts. sendEvent() delivers before it returns, so
            // posts can be counted right after typing.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(box, &press);
        }
    };
    const auto enter = [](QSpinBox* box) {
        // Return makes a spin box finish its editing, which is the moment the typed number is
        // posted.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    };
    auto window = make(0xC0);
    window->show();
    struct Box {
        QSpinBox* box;
        const char* key;
    };
    // None of these boxes starts at 25 (they start at 6, 31 and 15), so the typed number is a real
    // change in each one.
    for (const Box& b : {Box{window->ledBrightnessStepper(), "LEDBrightness"},
                         Box{window->setALedBrightnessStepper(), "LEDABrightness"},
                         Box{window->setBLedBrightnessStepper(), "LEDBBrightness"}}) {
        SCOPED_TRACE(b.key);
        ASSERT_NE(b.box, nullptr);
        // Counted per box, because earlier boxes have already posted. Typing "25" passes through
        // 2, and neither that nor the full number may be posted before Return.
        const std::size_t before = recorder_.posts.size();
        type(b.box, QStringLiteral("25"));
        EXPECT_EQ(recorder_.posts.size(), before) << "posted while typing";
        enter(b.box);
        ASSERT_EQ(recorder_.posts.size(), before + 1);
        EXPECT_EQ(recorder_.last().value(b.key).toInt(), 25);
        // A step needs no Return: going from 25 to 26 adds exactly one post.
        b.box->stepUp();
        EXPECT_EQ(recorder_.posts.size(), before + 2);
        EXPECT_EQ(recorder_.last().value(b.key).toInt(), 26);
    }
}

} // namespace
} // namespace kelvarion
