/*
 * Works the colour adjustment sheet through its controls and checks what comes out. A value has a
 * slider and a number field that follow each other, and a change to either goes into the stored
 * settings and into a newly published filter chain. The sliders count in hundredths, except for
 * hue, which counts in tenths of a degree.
 */
#include "liveview/color_adjustment_controller.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <numbers>

using kelvarion::ColorAdjustmentController;
using V = kelvarion::ColorAdjustmentController::Value;

TEST(ColorAdjustmentController, StartsNeutralWithLabelsAndFormats) {
    ColorAdjustmentController sheet;
    EXPECT_TRUE(sheet.colorSettings()->isIdentity());
    EXPECT_EQ(sheet.label(V::RedGain)->text(), QStringLiteral("Red gain"));
    EXPECT_EQ(sheet.resetButton()->text(), QStringLiteral("Reset"));
    EXPECT_EQ(sheet.okButton()->text(), QStringLiteral("OK"));
    struct Case {
        V value;
        double shown, minimum, maximum;
        int decimals;
    };
    // Factors are neutral at 1 and offsets at 0, hence the different start values. Contrast and
    // gamma have lower limits above 0.
    const Case cases[] = {
        {V::Saturation, 1.0, 0.0, 2.0, 2}, {V::Brightness, 0.0, -1.0, 1.0, 2},
        {V::Contrast, 1.0, 0.25, 4.0, 2},  {V::RedGain, 1.0, 0.0, 2.0, 2},
        {V::GreenGain, 1.0, 0.0, 2.0, 2},  {V::BlueGain, 1.0, 0.0, 2.0, 2},
        {V::Gamma, 1.0, 0.1, 3.0, 2},      {V::Hue, 0.0, -180.0, 180.0, 1},
    };
    for (const Case& c : cases) {
        QDoubleSpinBox* field = sheet.textEntry(c.value);
        EXPECT_DOUBLE_EQ(field->value(), c.shown);
        EXPECT_DOUBLE_EQ(field->minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(field->maximum(), c.maximum);
        EXPECT_EQ(field->decimals(), c.decimals);
    }
    EXPECT_TRUE(sheet.applyCoreImageColorAdjust(QImage()).isNull());
}

TEST(ColorAdjustmentController, ControlsMirrorEachOtherAndPublish) {
    ColorAdjustmentController sheet;
    // Typing 90 in the hue field moves the slider and stores pi / 2.
    sheet.textEntry(V::Hue)->setValue(90.0);
    EXPECT_EQ(sheet.slider(V::Hue)->value(), 900);
    EXPECT_FLOAT_EQ(sheet.hue(), static_cast<float>(std::numbers::pi / 2));
    // The red-gain slider at 1.5 makes the red row and leaves the others alone.
    sheet.slider(V::RedGain)->setValue(150);
    EXPECT_DOUBLE_EQ(sheet.textEntry(V::RedGain)->value(), 1.5);
    // A gain sits at its own colour's place in the row and the other components are 0, so the
    // neutral rows have a single 1.
    EXPECT_EQ(sheet.redGainVector(), (kelvarion::ColorSettings::Vector4{1.5f, 0, 0, 0}));
    EXPECT_EQ(sheet.greenGainVector(), (kelvarion::ColorSettings::Vector4{0, 1, 0, 0}));
    EXPECT_EQ(sheet.blueGainVector(), (kelvarion::ColorSettings::Vector4{0, 0, 1, 0}));
    sheet.slider(V::Gamma)->setValue(220);
    EXPECT_FLOAT_EQ(sheet.gamma(), 2.2f);
    // Every change is in the published chain.
    const auto chain = sheet.colorSettings();
    EXPECT_FALSE(chain->isIdentity());
    EXPECT_EQ(chain->settings(), sheet.values());
    QImage grey(1, 1, QImage::Format_RGB32);
    grey.fill(QColor(100, 100, 100));
    const QImage adjusted = sheet.applyCoreImageColorAdjust(grey);
    // The image path must agree exactly with the reference calculation for one pixel; no tolerance
    // is allowed.
    EXPECT_EQ(adjusted.pixel(0, 0),
              kelvarion::ColorFilterChain::referencePixel(sheet.values(), grey.pixel(0, 0)));
    EXPECT_TRUE(sheet.defaultColorSettings()->isIdentity());
}

TEST(ColorAdjustmentController, ResetRestoresEveryControlAndTheNextChainIsNeutral) {
    ColorAdjustmentController sheet;
    // Fetched once, before any change: load() on this same object has to return the newest chain
    // each time.
    const auto source = sheet.colorChainSource();
    // Each maximum differs from its neutral value, so a control that the reset leaves out would
    // show up below.
    for (int i = 0; i < ColorAdjustmentController::kValueCount; ++i)
        sheet.slider(static_cast<V>(i))->setValue(sheet.slider(static_cast<V>(i))->maximum());
    EXPECT_FALSE(source->load()->isIdentity());
    sheet.resetButton()->click();
    EXPECT_TRUE(source->load()->isIdentity());
    EXPECT_EQ(sheet.values(), kelvarion::ColorSettings{});
    // Indexed by the enumerator's number, so the array must have an entry for each of the
    // kValueCount values, in their order.
    const double shown[] = {1, 0, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < ColorAdjustmentController::kValueCount; ++i) {
        EXPECT_DOUBLE_EQ(sheet.textEntry(static_cast<V>(i))->value(), shown[i]) << i;
        EXPECT_EQ(sheet.slider(static_cast<V>(i))->value(),
                  static_cast<int>(shown[i] * (i == V::Hue ? 10 : 100)))
            << i;
    }
}

TEST(ColorAdjustmentController, OkClosesAndKeepsTheValues) {
    ColorAdjustmentController sheet;
    sheet.show();
    sheet.slider(V::Saturation)->setValue(0);
    // OK hides the sheet without discarding its state: the values and the chain can still be read
    // from the closed object.
    sheet.okButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FLOAT_EQ(sheet.saturation(), 0.0f);
    EXPECT_FALSE(sheet.colorSettings()->isIdentity());
}
