/*
 * Checks the colour filter on two levels: the fast chain against referencePixel, the exact
 * arithmetic, and the AVX2 code against the portable code. A channel may differ from its yardstick
 * by 1, because the fast paths round differently, but alpha must be kept. A chain is built from a
 * ColorSettings value and then applied to a copy of a picture or in place. The last test publishes
 * chains from one thread while another loads them, looking for a mix of old and new settings.
 */
#include "capture/color_filter_chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <thread>

using kelvarion::ColorFilterChain;
using kelvarion::ColorSettings;
using kelvarion::PublishedColorChain;

namespace {

// Every red, green and blue value in a few thousand mixed pixels.
QImage testPattern() {
    QImage image(256, 24, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // With a width of 256, x gives every red value in each row. The factor 7 is odd, so x
            // * 7 modulo 256 also meets every green value once per row, and the row term just
            // shifts where. Blue runs through all values in each of the first eight rows and is
            // random, from a fixed seed, after them.
            const int r = x;
            const int g = (x * 7 + y * 31) & 255;
            const int b = y < 8 ? 255 - x : static_cast<int>(random() & 255);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

int maxChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Largest difference between the chain's result and the exact arithmetic over the pattern.
int worstError(const ColorSettings& settings) {
    const QImage input = testPattern();
    const QImage output = ColorFilterChain(settings).applied(input);
    int worst = 0;
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x)
            worst = std::max(
                worst, maxChannelDifference(output.pixel(x, y), ColorFilterChain::referencePixel(
                                                                    settings, input.pixel(x, y))));
    return worst;
}

ColorSettings withHue(float radians) {
    ColorSettings s;
    s.hue = radians;
    return s;
}

} // namespace

TEST(ColorFilterChain, NeutralValuesLeaveEveryPixelAlone) {
    EXPECT_TRUE(ColorFilterChain::neutral()->isIdentity());
    EXPECT_TRUE(ColorFilterChain(ColorSettings{}).isIdentity());
    // A full turn of hue is neutral too but runs the general path.
    const ColorFilterChain fullTurn(withHue(static_cast<float>(2 * std::numbers::pi)));
    ASSERT_FALSE(fullTurn.isIdentity());
    const QImage input = testPattern();
    const QImage output = fullTurn.applied(input);
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x)
            ASSERT_LE(maxChannelDifference(output.pixel(x, y), input.pixel(x, y)), 1)
                << x << "," << y;
}

TEST(ColorFilterChain, OneReferencePointPerFilter) {
    struct Case {
        const char* name;
        ColorSettings settings;
        QRgb input;
        QRgb expected;
    };
    ColorSettings grey;
    grey.saturation = 0.0f;
    ColorSettings bright;
    bright.brightness = 0.2f;
    ColorSettings contrast;
    contrast.contrast = 1.5f;
    ColorSettings redGain;
    redGain.redGainVector = {1.5f, 0.0f, 0.0f, 0.0f};
    ColorSettings gamma;
    gamma.gamma = 2.0f;
    // Contrast turns about mid-grey: 20 gives (20 - 127.5) * 1.5 + 127.5 = -33.75, clamped to 0,
    // and 200 gives 236.25. Brightness adds 0.2 * 255 = 51. Gamma 2 squares 128 / 255, which gives
    // 64.25 on the byte scale. Grey from pure red is 255 times the Rec. 709 weight 0.2126, or 54.
    const Case cases[] = {
        {"saturation 0", grey, qRgb(255, 0, 0), qRgb(54, 54, 54)},
        {"brightness 0.2", bright, qRgb(100, 100, 100), qRgb(151, 151, 151)},
        {"contrast 1.5", contrast, qRgb(20, 100, 200), qRgb(0, 86, 236)},
        {"red gain 1.5", redGain, qRgb(100, 100, 100), qRgb(150, 100, 100)},
        {"gamma 2", gamma, qRgb(128, 128, 128), qRgb(64, 64, 64)},
        {"hue 120 degrees", withHue(static_cast<float>(2 * std::numbers::pi / 3)), qRgb(255, 0, 0),
         qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        // The reference must hit the expected colour exactly; the chain itself may be 1 off.
        EXPECT_EQ(ColorFilterChain::referencePixel(c.settings, c.input), c.expected) << c.name;
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, c.input);
        ColorFilterChain(c.settings).apply(image);
        EXPECT_LE(maxChannelDifference(image.pixel(0, 0), c.expected), 1) << c.name;
    }
}

TEST(ColorFilterChain, LookupTablesFollowTheExactArithmetic) {
    struct Case {
        const char* name;
        ColorSettings settings;
    };
    // Each gain vector has its gain on the channel's own component and 0 elsewhere, so the gains
    // mix no channels. Hue is given in degrees here and stored in radians.
    auto make = [](float sat, float bright, float con, float r, float g, float b, float gam,
                   float hueDegrees) {
        ColorSettings s;
        s.saturation = sat;
        s.brightness = bright;
        s.contrast = con;
        s.redGainVector = {r, 0, 0, 0};
        s.greenGainVector = {0, g, 0, 0};
        s.blueGainVector = {0, 0, b, 0};
        s.gamma = gam;
        s.hue = static_cast<float>(hueDegrees / 180.0 * std::numbers::pi);
        return s;
    };
    const Case cases[] = {
        {"per channel", make(1, 0.1f, 1.3f, 1.2f, 0.9f, 0.7f, 1.4f, 0)},
        {"saturation", make(1.7f, 0, 1, 1, 1, 1, 1, 0)},
        {"saturation and gamma", make(0.4f, -0.1f, 0.8f, 1, 1.1f, 1, 0.7f, 0)},
        {"hue", make(1, 0, 1, 1, 1, 1, 1, 45)},
        {"everything", make(1.3f, 0.05f, 1.6f, 1.4f, 0.8f, 1.2f, 2.2f, -100)},
        {"extremes", make(2, 1, 4, 2, 0, 2, 3, 180)},
        {"low gamma", make(1.2f, 0, 1, 1, 1, 1, 0.5f, 30)},
    };
    for (const Case& c : cases)
        EXPECT_LE(worstError(c.settings), 1) << c.name;
}

// Largest channel difference between two pictures of one size; alpha must be equal.
int worstDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // 256 is more than two 8-bit channels can differ, so a changed alpha always exceeds
            // the limit of 1 that the callers set.
            if (qAlpha(a.pixel(x, y)) != qAlpha(b.pixel(x, y)))
                return 256;
            worst = std::max(worst, maxChannelDifference(a.pixel(x, y), b.pixel(x, y)));
        }
    return worst;
}

TEST(ColorFilterChain, VectorCodeFollowsThePortableCode) {
    if (!ColorFilterChain::hasVectorCode())
        GTEST_SKIP() << "this processor has no vector code";
    auto make = [](float sat, float bright, float con, float r, float g, float b, float gam,
                   float hueDegrees) {
        ColorSettings s;
        s.saturation = sat;
        s.brightness = bright;
        s.contrast = con;
        s.redGainVector = {r, 0, 0, 0};
        s.greenGainVector = {0, g, 0, 0};
        s.blueGainVector = {0, 0, b, 0};
        s.gamma = gam;
        s.hue = static_cast<float>(hueDegrees / 180.0 * std::numbers::pi);
        return s;
    };
    struct Case {
        const char* name;
        ColorSettings settings;
    };
    const Case cases[] = {
        {"per channel", make(1, 0.1f, 1.3f, 1.2f, 0.9f, 0.7f, 1.4f, 0)},
        {"saturation, no hue", make(1.7f, 0, 1, 1, 1, 1, 0.8f, 0)},
        {"hue only", make(1, 0, 1, 1, 1, 1, 1, 45)},
        {"everything", make(1.3f, 0.05f, 1.6f, 1.4f, 0.8f, 1.2f, 2.2f, -100)},
        {"lowest gamma of the sheet", make(1.2f, 0, 1, 1, 1, 1, 0.1f, 30)},
        {"highest gamma of the sheet", make(0.8f, 0.1f, 1.2f, 1, 1, 1, 3.0f, -30)},
        {"gamma past the polynomial", make(1.2f, 0, 1, 1, 1, 1, 7.0f, 10)},
        // Coefficients too large for 16 bits take the 32-bit multiplies.
        {"extremes", make(2, 1, 4, 2, 0, 2, 3, 180)},
        {"large negative terms", make(0, -1, 4, 2, 2, 2, 0.5f, -179)},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColorFilterChain chain(c.settings);
        // Odd widths leave tails shorter than a vector; the padded picture has rows with gaps.
        for (const QSize size : {QSize(61, 37), QSize(256, 64), QSize(7, 3)}) {
            QImage input(size, QImage::Format_ARGB32);
            for (int y = 0; y < size.height(); ++y) {
                // The random words fill alpha as well, so the comparison also notices vector code
                // that alters it.
                auto* line = reinterpret_cast<std::uint32_t*>(input.scanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    line[x] = static_cast<std::uint32_t>(random());
            }
            const QImage portable = chain.applied(input, ColorFilterChain::Code::Portable);
            // Naming the code path makes this comparison independent of what applied picks by
            // default. The later call without an argument must equal the AVX2 result exactly,
            // whereas the portable result may be 1 away.
            const QImage avx2 = chain.applied(input, ColorFilterChain::Code::Avx2);
            EXPECT_LE(worstDifference(avx2, portable), 1) << size.width() << "x" << size.height();
            // The wider code is the same arithmetic, tails included.
            EXPECT_EQ(chain.applied(input), avx2) << size.width() << "x" << size.height();

            // Twelve extra bytes per row make a stride of 40 for width 7, where the pixels take
            // 28. The QImage only refers to this buffer, so the vector must outlive it. Code that
            // took the rows as contiguous would treat the gaps as pixels.
            std::vector<uchar> padded(std::size_t(size.height()) * (size.width() * 4 + 12));
            QImage gappy(padded.data(), size.width(), size.height(), size.width() * 4 + 12,
                         QImage::Format_ARGB32);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(gappy.scanLine(y), input.scanLine(y), std::size_t(size.width()) * 4);
            chain.apply(gappy);
            EXPECT_LE(worstDifference(gappy, portable), 1);
        }
    }
}

TEST(ColorFilterChain, FormatsAndNullPictures) {
    ColorSettings warm;
    warm.redGainVector = {1.5f, 0, 0, 0};
    const ColorFilterChain chain(warm);

    QImage argb(1, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(100, 100, 100, 77));
    chain.apply(argb);
    EXPECT_EQ(argb.pixel(0, 0), qRgba(150, 100, 100, 77)); // alpha kept

    // RGB888 is converted on the way, so apply leaves the caller with an RGB32 picture and not
    // with the format it passed in.
    QImage rgb888(1, 1, QImage::Format_RGB888);
    rgb888.setPixel(0, 0, qRgb(100, 100, 100));
    chain.apply(rgb888);
    EXPECT_EQ(rgb888.format(), QImage::Format_RGB32);
    EXPECT_EQ(rgb888.pixel(0, 0), qRgb(150, 100, 100));

    QImage null;
    chain.apply(null);
    EXPECT_TRUE(null.isNull());
}

TEST(ColorFilterChain, OddSettingsStayWithinTheByteRange) {
    // Gamma 0, a huge contrast and a NaN saturation must still yield a picture; no particular
    // colours are expected.
    ColorSettings odd;
    odd.gamma = 0.0f;
    odd.contrast = 1e30f;
    odd.saturation = std::nanf("");
    const QImage out = ColorFilterChain(odd).applied(testPattern());
    EXPECT_FALSE(out.isNull());
    ColorSettings negativeGamma;
    negativeGamma.gamma = -2.0f;
    negativeGamma.hue = 1.0f;
    EXPECT_FALSE(ColorFilterChain(negativeGamma).applied(testPattern()).isNull());
}

TEST(PublishedColorChain, ReadersAlwaysSeeAWholeSnapshot) {
    PublishedColorChain published;
    EXPECT_TRUE(published.load()->isIdentity());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            // Holding the loaded chain for the whole pass keeps the settings reference valid while
            // the writer publishes others.
            const auto chain = published.load();
            const ColorSettings& s = chain->settings();
            // Every published chain has brightness = saturation - 1.
            if (s.brightness != s.saturation - 1.0f)
                ++torn;
        }
    });
    for (int i = 0; i < 500; ++i) {
        ColorSettings s;
        s.saturation = 1.0f + static_cast<float>(i % 50) / 100.0f;
        // The reader repeats this same float subtraction, so it can compare for exact equality.
        // The neutral chain that it may load first has saturation 1 and brightness 0 and satisfies
        // the rule too.
        s.brightness = s.saturation - 1.0f;
        published.publish(ColorFilterChain::make(s));
    }
    // The flag has to be set before the join, since the reader loops until it sees it.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // Publishing null puts the neutral chain back, so a reader still gets a chain it can use.
    published.publish(nullptr);
    EXPECT_TRUE(published.load()->isIdentity());
}
