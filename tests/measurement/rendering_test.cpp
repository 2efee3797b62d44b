/*
 * Draws measurements, drawings, texts, grid and scale bar through a MeasurementView and checks the
 * resulting pixels, paths and model state. Points given to the model are picture pixels with y
 * running up, while image rows and widget points run down, so many checks flip y. image() returns
 * the burned-in copy and commits a waiting result on the way, while composeFrame() returns what
 * the screen shows, so the order of the two calls matters. Timed behaviour runs on a virtual
 * scheduler that the tests advance themselves, and the dragging test at the end needs a window
 * that is really exposed.
 */
#include "measurement/cursor_areas.h"
#include "measurement/magnifying_glass_view.h"
#include "measurement/measurement_view.h"
#include "measurement_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace kelvarion {
namespace {

// The limits of dark and white lie far apart, so a half-covered grey pixel is neither. A line that
// is blurred over its neighbours fails both checks.
bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 40;
}
bool white(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) > 235;
}

QImage whitePicture(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Non-white pixels inside and outside a rectangle of canvas coordinates.
std::pair<int, int> inkInAndOut(const QImage& image, const QRect& box) {
    int in = 0;
    int out = 0;
    // Ink more than 20 pixels away from the box is left out, so other items on the picture do not
    // disturb the count. The margin is clipped to the image, since pixel() needs valid
    // coordinates.
    const QRect around = box.adjusted(-20, -20, 20, 20).intersected(image.rect());
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (!white(image, x, y))
                (box.contains(x, y) ? in : out) += 1;
    return {in, out};
}

// Dark bands met walking up a column of the canvas.
int bandsInColumn(const QImage& image, int x) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        // The limit of 250 lets even faint line edges count as ink, and neighbouring inked rows
        // make one band, so the line width does not change the count.
        const bool ink = qGray(image.pixel(x, y)) < 250;
        bands += ink && !inBand ? 1 : 0;
        inBand = ink;
    }
    return bands;
}

// Gives up after five seconds, so a missing window system ends in a failed check and not in a
// hang. The last processEvents lets the events that came with the exposure, such as the first
// paint, be handled.
bool waitExposed(QWidget& widget) {
    QElapsedTimer timer;
    timer.start();
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

class Rendering : public ::testing::Test {
protected:
    // View and picture are both 640 x 480, so picture and widget pixels have the same size.
    // Product id, units and magnification are fixed because the expected lengths and spacings are
    // worked out from them.
    void SetUp() override {
        view = std::make_unique<MeasurementView>(nullptr, &scheduler);
        view->resize(640, 480);
        show(whitePicture(640, 480));
        m().setOrvaKestProuctID(0);
        m().setMeasurementUnits(0);
        m().setMagnificationLevel(100.0f);
        m().setMeasurementToolsColor(Qt::black);
        m().setDrawingToolsColor(Qt::black);
        m().setGridLineColor(Qt::black);
    }
    void show(const QImage& picture) {
        // The scale is picture pixels per view pixel, taken from the view's size at this moment. A
        // test that resizes the view has to do so before calling show.
        view->setMeasurementImage(picture, picture.size(), nullptr);
        m().scaleMeasurementViewPath(float(picture.width()) / view->width(),
                                     float(picture.height()) / view->height());
    }
    MeasurementModel& m() { return view->model(); }
    const MeasurementState& s() { return view->model().state(); }
    // Goes straight to the model and past the widget's mapping, so the points are picture pixels
    // with y up.
    void stroke(QPointF from, QPointF to) {
        m().mouseDown(from, false);
        m().mouseDragged(to);
        m().mouseUp(to);
    }

    // Declared before the view, which holds a pointer to it, so that it outlives the view.
    VirtualScheduler scheduler;
    std::unique_ptr<MeasurementView> view;
};

TEST_F(Rendering, ALineLandsOnItsPixels) {
    show(whitePicture(200, 100));
    m().setDrawingMode(2);
    // A width of 2 reaches one pixel to either side of y = 20, which fills two whole rows without
    // any blending.
    m().setDrawingLineWidth(2);
    stroke({20, 20}, {120, 20});
    const QImage burned = view->image();
    // y = 20 from the bottom of a 100-pixel picture: rows 79 and 80 from the top.
    for (int x : {20, 70, 119}) {
        EXPECT_TRUE(dark(burned, x, 79)) << x;
        EXPECT_TRUE(dark(burned, x, 80)) << x;
        EXPECT_TRUE(white(burned, x, 78)) << x;
        EXPECT_TRUE(white(burned, x, 81)) << x;
    }
    // The ends are flat: from x = 20 to 120 the line covers columns 20 to 119 and nothing beyond.
    EXPECT_TRUE(white(burned, 19, 80));
    EXPECT_TRUE(white(burned, 120, 80));
}

TEST_F(Rendering, TextsStandUprightAtTheirPositions) {
    view->model().setFontAttributes(QFont(QStringLiteral("DejaVu Sans"), 20),
                                    TextAttributeKey::Font);
    m().setTextLabelString(QStringLiteral("Label"));
    m().setTextLabelPosition({100, 300});
    m().setDrawTextLabelString(true);
    m().addTimeStamp(QStringLiteral("20240828_153012345"));
    m().setDrawTimestamp(true);
    const QImage burned = view->image();
    for (const QRectF& r : {s().textLabelStringRect, s().timestampStringRect}) {
        // The model's rectangle starts at its lower edge with y up, so its top row in the image is
        // 480 - y - height.
        const QRect box(int(r.x()), int(480 - r.y() - r.height()), int(r.width()), int(r.height()));
        const auto [in, out] = inkInAndOut(burned, box);
        // Ink inside shows that the text was drawn, and none outside shows that it was not shifted
        // or flipped out of its rectangle.
        EXPECT_GT(in, 30) << r.x() << "," << r.y();
        EXPECT_EQ(out, 0) << r.x() << "," << r.y();
    }
}

TEST_F(Rendering, ScaleBarIsAnLOfTheUnitLength) {
    show(whitePicture(1280, 960));
    m().setMeasurementUnits(0);
    m().setMagnificationLevel(50.0f);
    m().setDrawMeasurementScale(true);
    EXPECT_TRUE(m().markImageAsChanged());
    // Pixels per millimetre x bar length in millimetres x magnification. The first factor is twice
    // the 1.8181819 that holds for a picture 640 wide, as this one is 1280 wide.
    const float length = 3.6363637f * 1.0f * 50.0f;
    // The bar starts at 20, so both arms end near 201.8. The checks at 205 further down lie just
    // past that end.
    EXPECT_NEAR(length, 181.8, 0.1);
    EXPECT_EQ(testing::elementPoints(s().measurementScalePath),
              (std::vector<QPointF>{{20, 20 + length}, {20, 20}, {20 + length, 20}}));
    EXPECT_EQ(s().magnificationScalePosition, QPointF(212, 12));
    ASSERT_TRUE(s().measurementScaleString);
    EXPECT_EQ(s().measurementScaleString->text, QStringLiteral("1.0 mm"));

    const QImage burned = view->image();
    // The vertical arm: columns 19 and 20, from y = 20 to 20 + L.
    EXPECT_TRUE(dark(burned, 19, 960 - 100));
    EXPECT_TRUE(dark(burned, 20, 960 - 100));
    EXPECT_TRUE(white(burned, 22, 960 - 100));
    EXPECT_TRUE(white(burned, 19, 960 - 205));
    // The horizontal arm: rows 939 and 940.
    EXPECT_TRUE(dark(burned, 150, 939));
    EXPECT_TRUE(dark(burned, 150, 940));
    EXPECT_TRUE(white(burned, 205, 940));

    // Units rebuild the bar at once, the digital zoom does not.
    m().setMeasurementUnits(kUnitsInches);
    // 0.05 in is 1.27 mm, and 3.6363637 x 1.27 x 50 gives 230.9.
    EXPECT_NEAR(s().measurementScalePath.boundingRect().width(), 230.9, 0.05);
    EXPECT_EQ(s().measurementScaleString->text, QStringLiteral("0.05 in"));
    m().setDigitalZoomValue(2.0f);
    EXPECT_NEAR(s().measurementScalePath.boundingRect().width(), 230.9, 0.05);
}

TEST_F(Rendering, GridLinesByPitchUnitAndSpacing) {
    // 0.1 mm at 1.8181819 px/mm and magnification 100: 18.18 px.
    m().setGridLinePitch(0.1f);
    // Setting a pitch does not switch the grid on by itself.
    EXPECT_FALSE(s().gridLinesEnabled);
    m().toggleGridLines();
    EXPECT_NEAR(m().calculateGridLineSpacing(), 18.18, 0.01);
    // Each direction has one line more than whole spacings fit: 480 / 18.18 = 26.4 gives 27
    // horizontal lines and 640 / 18.18 = 35.2 gives 36 vertical ones.
    EXPECT_EQ(testing::moveToCount(s().gridPath), 27 + 36);
    // A grid alone does not count as a change to the image, although it is drawn into the copy.
    // The scale bar does count.
    EXPECT_FALSE(m().markImageAsChanged());
    const QImage burned = view->image();
    // Column 300 lies between the vertical lines at 16 x 18.18 = 290.9 and 17 x 18.18 = 309.1, so
    // only the horizontal ones are met. On a vertical line the whole column would be a single
    // band.
    EXPECT_EQ(bandsInColumn(burned, 300), 27);
    EXPECT_EQ(s().gridPitchString->text, QStringLiteral("0.10 mm"));

    // A pitch in micrometres is laid out in micrometres, whatever the measurement unit.
    m().setGridLineUnit(kUnitsMicrometres);
    m().setGridLinePitch(100.0f);
    EXPECT_NEAR(m().calculateGridLineSpacing(), 18.18, 0.01);
    EXPECT_EQ(testing::moveToCount(s().gridPath), 27 + 36);
    EXPECT_EQ(s().gridPitchString->text, QStringLiteral("100.0 µm"));

    // Magnification and digital zoom changes lay the grid out again.
    m().setMagnificationLevel(200.0f);
    // Twice the magnification gives 36.36 px: 480 / 36.36 = 13.2 makes 14 lines and 640 / 36.36 =
    // 17.6 makes 18. The zoom of 2 below doubles the spacing once more, to 72.7 px, for 7 and 9.
    EXPECT_EQ(testing::moveToCount(s().gridPath), 14 + 18);
    m().setDigitalZoomValue(2.0f);
    EXPECT_EQ(testing::moveToCount(s().gridPath), 7 + 9);
    m().setDigitalZoomValue(1.0f);

    // Lines closer than 2 px are no grid.
    m().setGridLineUnit(kUnitsMillimetres);
    // At magnification 200 this is 1.8181819 x 0.001 x 200 = 0.36 px.
    m().setGridLinePitch(0.001f);
    // The grid stays switched on and its label keeps following the pitch, only the path is empty.
    // A wider pitch can therefore bring the lines back without another toggle.
    EXPECT_TRUE(s().gridLinesEnabled);
    EXPECT_TRUE(s().gridPath.isEmpty());
    EXPECT_EQ(s().gridPitchString->text, QStringLiteral("0.00 mm"));

    // Directions; the direction setter turns a grid that is off on.
    m().toggleGridLines();
    m().setGridLinePitch(0.1f);
    EXPECT_FALSE(s().gridLinesEnabled);
    m().setMagnificationLevel(100.0f);
    m().setGridLineDisplayMode(1);
    EXPECT_TRUE(s().gridLinesEnabled);
    // Mode 1 leaves the 36 vertical lines and mode 0 the 27 horizontal ones, the same counts as in
    // the full grid at this magnification.
    EXPECT_EQ(testing::moveToCount(s().gridPath), 36);
    m().setGridLineDisplayMode(0);
    EXPECT_EQ(testing::moveToCount(s().gridPath), 27);
}

TEST_F(Rendering, GridInLiveModeRedrawsOnlyOverAShownOverlay) {
    testing::ModelFixture f(100.0f);
    f.model.setLiveViewMode(true);
    // Clears what the set-up may have counted, so that only the calls below matter.
    f.host.redraws = 0;
    f.model.toggleGridLines();
    EXPECT_EQ(f.host.redraws, 0);
    f.model.updateMeasurementOverlay(true);
    f.model.toggleGridLines();
    // Showing the overlay and toggling the grid over it ask for two redraws together, while the
    // toggle before that asked for none.
    EXPECT_EQ(f.host.redraws, 2);
}

TEST_F(Rendering, BurnedInCopyEqualsTheScreen) {
    m().setGridLinePitch(0.5f);
    m().toggleGridLines();
    m().setTextLabelString(QStringLiteral("Sample 7"));
    m().setTextLabelPosition({0, 30});
    m().setDrawTextLabelString(true);
    m().addTimeStamp(QStringLiteral("20240828_153012345"));
    m().setDrawTimestamp(true);
    m().setDrawMeasurementScale(true);
    m().setDrawingMode(4);
    stroke({400, 300}, {500, 400});
    m().setMeasurementMode(5);
    stroke({200, 200}, {260, 220});
    // Makes sure that a result is really waiting, or the commit checked below would prove nothing.
    ASSERT_TRUE(s().moveResultString);

    // A waiting result is committed into the copy; then the screen shows just that.
    const QImage burned = view->image();
    // Asking for the copy has changed the model: the waiting result has moved into
    // measurementArray. composeFrame is compared only after this, when both show the same
    // committed state.
    EXPECT_FALSE(s().moveResultString);
    EXPECT_EQ(s().measurementArray.size(), 1u);
    EXPECT_EQ(view->composeFrame(), burned);
    // With nothing left to commit, a second call gives the same picture.
    EXPECT_EQ(view->image(), burned);

    // What is only on screen never reaches the copy.
    view->setFullScreenMode(true, QSizeF());
    m().setDrawingMode(1);
    m().mouseDown({100, 100}, false);
    // No mouseUp follows, so the drag is unfinished. It and the full-screen hint belong to the
    // screen only.
    m().mouseDragged({150, 150});
    EXPECT_NE(view->composeFrame(), burned);
    EXPECT_EQ(view->image(), burned);
}

TEST_F(Rendering, SizeTiersByPictureWidth) {
    struct Tier {
        int width;
        float lineWidth, arcRadius, sidebar;
    };
    // The limits belong to the upper tier: 2592 gives a width of 5 and 2591 one of 4. Some
    // neighbours differ in part of the values only: 640 and 639 share the line width but not the
    // arc radius and the sidebar.
    const Tier tiers[] = {{2592, 5, 100, 18}, {2591, 4, 90, 16}, {1600, 3, 80, 14},
                          {1280, 3, 70, 12},  {1024, 2, 60, 10}, {800, 2, 50, 8},
                          {640, 1, 40, 8},    {639, 1, 30, 4}};
    for (const Tier& t : tiers) {
        // Only the width chooses the tier, and the sizes change as soon as the picture size is
        // set, without a new picture.
        m().setMeasurementImageSize(QSizeF(t.width, 100));
        EXPECT_EQ(s().drawingLineWidth, t.lineWidth) << t.width;
        EXPECT_EQ(s().measurementLineWidth, t.lineWidth) << t.width;
        EXPECT_EQ(s().angleArcMaxRadius, t.arcRadius) << t.width;
        EXPECT_EQ(s().lineMeasurementSidebarHeight, t.sidebar) << t.width;
        // The guideline height is the same in each tier.
        EXPECT_EQ(s().lineMeasurementSideGuidelineHeight, 160.0f);
    }
    EXPECT_TRUE(view->isOpaque());
}

TEST_F(Rendering, EscHintShowsForOneAndAHalfSeconds) {
    // Here 640 still belongs to the tier below it and 641 starts the next, unlike the line widths,
    // where 640 opens a tier.
    const std::pair<int, int> sizes[] = {{1980, 32}, {1920, 28}, {961, 24}, {641, 20}, {640, 16}};
    for (const auto& [width, pixels] : sizes) {
        m().setMeasurementImageSize(QSizeF(width, 1000));
        view->setFullScreenMode(true, QSizeF());
        EXPECT_EQ(s().escFullScreenMessage.attributes.font.pixelSize(), pixels) << width;
    }
    // A reference into the state as the loop left it, so the checks below are for the last size,
    // 640 x 1000. Its middle is the 320 used for x.
    const StyledText& message = s().escFullScreenMessage;
    EXPECT_EQ(message.text, QStringLiteral("ESC to Exit"));
    EXPECT_NEAR(s().escFullScreenMessagePosition.x(), 320 - message.size.width() / 2, 1e-6);
    EXPECT_NEAR(s().escFullScreenMessagePosition.y(), 650, 1e-6);
    EXPECT_NEAR(s().escFullScreenPath.boundingRect().height(), 2 * message.size.height(), 1e-3);

    // One millisecond before the end the hint is still up, and the next one takes it away.
    scheduler.advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(s().showFullScreenEscMessage);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(s().showFullScreenEscMessage);
    view->setFullScreenMode(true, QSizeF());
    view->setFullScreenMode(false, QSizeF());
    EXPECT_FALSE(s().showFullScreenEscMessage);
    // Leaving full screen early also cancels the timer, so no callback is left to fire later.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(Magnifier, ShowsThePartOfThePictureAroundThePointer) {
    // The lower half of the picture (y up) is black.
    QImage picture = whitePicture(640, 480);
    // Image rows run down, so rows 240 to 479 are the half with y below 240 in the picture's own
    // coordinates.
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    MagnifyingGlassView magnifier;
    magnifier.resize(magnifier.sizeHint());
    magnifier.setMagnifyingGlassImage(picture);
    QImage shown(magnifier.size(), QImage::Format_RGB32);
    for (const auto& [centreY, isDark] : {std::pair{100.0, true}, {400.0, false}}) {
        // The rectangle is given in picture coordinates with y up: a centre at y = 100 lies in the
        // black half, one at y = 400 in the white half.
        magnifier.setMagnifyingGlassDisplayRect(QRectF(100 - 60, centreY - 45, 120, 90));
        // Grey is neither dark nor white, so a magnifier that paints nothing fails both checks.
        shown.fill(Qt::gray);
        magnifier.render(&shown);
        EXPECT_EQ(dark(shown, 10, 10), isDark) << centreY;
        EXPECT_EQ(white(shown, 10, 10), !isDark) << centreY;
        // The cross hair at the centre is black on either picture.
        EXPECT_LT(qGray(shown.pixel(95, 90)), 200) << centreY;
    }
}

TEST(ViewMapping, WidgetAndPictureCoordinatesMeetInOnePlace) {
    const QTransform half = QTransform::fromScale(2, 2);
    // y is flipped first, 240 - 230 = 10, and then both values are doubled.
    EXPECT_EQ(pictureFromWidgetPoint({10, 230}, 240, half), QPointF(20, 20));
    // Going back, the upper edge at 20 + 14 = 34 becomes 17 widget pixels from the bottom, and 240
    // - 17 = 223 is the top of the widget rectangle.
    EXPECT_EQ(widgetFromPictureRect({20, 20, 60, 14}, 240, half), QRectF(10, 223, 30, 7));

    // Hand-cursor areas follow the view's scale, not the picture's pixels.
    testing::ModelFixture f;
    f.model.scaleMeasurementViewPath(2, 2);
    f.model.setTextLabelString(QStringLiteral("Label"));
    f.model.setTextLabelPosition({100, 100});
    f.model.setDrawTextLabelString(true);
    const auto areas = cursorAreas(f.state(), QSizeF(320, 240));
    ASSERT_EQ(areas.size(), 2u);
    // The label at (100, 100) starts 50 widget pixels from the left and from the bottom, and 240 -
    // 50 - 7 gives the top at 183.
    EXPECT_EQ(areas[0].widgetRect, QRectF(50, 183, 15, 7));
    EXPECT_EQ(cursorShapeAt(areas, {55, 186}), MeasurementCursorShape::OpenHand);
    EXPECT_EQ(cursorShapeAt(areas, {105, 135}), MeasurementCursorShape::Measurement);
}

TEST_F(Rendering, MouseEventsReachThePictureScaled) {
    view->resize(320, 240);
    // Comes after the resize, so the scale is 2 in both directions.
    show(whitePicture(640, 480));
    MagnifyingGlassView magnifier;
    // Sets the same picture once more to attach the magnifier. The scale from show stays valid
    // because neither size changes.
    view->setMeasurementImage(whitePicture(640, 480), QSizeF(640, 480), &magnifier);
    QObject controller;
    view->setMeasurementController(&controller);
    QVariantMap posted;
    ObserverRegistration observer(NotificationCenter::defaultCenter(),
                                  QString::fromLatin1(names::kMeasurementTextCommentTextField),
                                  [&](const Notification& n) { posted = n.object.toMap(); });

    // Qt reports the button that caused an event apart from the buttons held down: a move has no
    // causing button, and a release no longer lists its own among those held.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    };
    send(QEvent::MouseMove, {50, 200}, Qt::NoButton, Qt::NoButton);
    // The pointer at (50, 200) is (100, 80) in the picture, and the rectangle of 120 x 90 around
    // it starts at 100 - 60 and 80 - 45.
    EXPECT_EQ(magnifier.magnifyingGlassRect(), QRectF(40, 35, 120, 90));
    EXPECT_EQ(posted.value(QString::fromLatin1(names::kCommentTextFieldAction)).toString(),
              QStringLiteral("AddTextEntryComment"));
    EXPECT_EQ(posted.value(QString::fromLatin1(names::kMeasurementController)).value<QObject*>(),
              &controller);

    m().setDrawingMode(2);
    // In the picture the drag runs from (20, 20) to (120, 20), which are the two points expected
    // below.
    send(QEvent::MouseButtonPress, {10, 230}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 230}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 230}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(s().drawingPathArray.size(), 1u);
    EXPECT_EQ(testing::elementPoints(s().drawingPathArray[0].drawingPath),
              (std::vector<QPointF>{{20, 20}, {120, 20}}));

    // The secondary button is the control-click that closes a polygon.
    m().setMeasurementMode(8);
    send(QEvent::MouseButtonPress, {50, 200}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 200}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {100, 200}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 150}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {100, 150}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {100, 150}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {100, 150}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(s().lassoPolygonPathClosed);
    EXPECT_TRUE(s().moveResultString);
}

// What the window system shows of the view now.
QImage onScreen(QWidget& view) {
    // Lets pending repaints reach the window before it is grabbed.
    QCoreApplication::processEvents();
    return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(RedrawWhileDragging, OnlyTheMovingShapesAreaIsPaintedAndTheScreenMatchesAFullRedraw) {
    VirtualScheduler scheduler;
    MeasurementView view(nullptr, &scheduler);
    view.resize(640, 480);
    QImage picture(1280, 960, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 150));
    view.setMeasurementImage(picture, picture.size(), nullptr);
    MeasurementModel& m = view.model();
    m.scaleMeasurementViewPath(2, 2);
    m.setOrvaKestProuctID(0);
    m.setMeasurementUnits(0);
    m.setMagnificationLevel(50);
    m.setTextLabelString(QStringLiteral("Label"));
    m.setDrawTextLabelString(true);
    m.setDrawingMode(2);
    // The drawing and the measurement are finished before the window is shown, so they belong to
    // what the later drag must leave intact. These points are picture pixels, while the events
    // sent further down use widget pixels, half as large in number.
    m.mouseDown({100, 800}, false);
    m.mouseDragged({1100, 150});
    m.mouseUp({1100, 150});
    m.setMeasurementMode(1);
    m.mouseDown({100, 100}, false);
    m.mouseDragged({400, 300});
    m.mouseUp({400, 300});
    m.finializeMeasurePath({400, 300});
    view.show();
    ASSERT_TRUE(waitExposed(view));

    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    // A line measured across the drawing and the label, in short steps.
    send(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    for (int i = 1; i <= 12; ++i) {
        send(QEvent::MouseMove, {300.0 + 10 * i, 300.0 - 12 * i}, Qt::LeftButton);
        const QRect repainted = view.lastRepaintRect();
        // After twelve steps the line spans 120 x 144 widget pixels, far below a quarter of the
        // view. The limit leaves room for the result text and the line width and still catches a
        // full repaint.
        EXPECT_LT(repainted.width() * repainted.height(), view.width() * view.height() / 4) << i;
        // Paints each step before the next one is sent. Otherwise several moves could merge into
        // one repaint and hide what a single step leaves behind.
        onScreen(view);
    }
    const QImage dragged = onScreen(view);
    // update() without a rectangle asks for the whole view. Traces of earlier steps that a partial
    // repaint missed would make the two grabs differ.
    view.update();
    const QImage redrawn = onScreen(view);
    ASSERT_FALSE(dragged.isNull());
    EXPECT_EQ(dragged, redrawn);
    // A change that asked for no repaint shows with the next step all the same.
    m.setTextColor(Qt::yellow);
    send(QEvent::MouseMove, {430, 150}, Qt::LeftButton);
    const QImage recoloured = onScreen(view);
    view.update();
    EXPECT_EQ(recoloured, onScreen(view));
    // A step that commits changes the kept layers: the whole view is painted again.
    send(QEvent::MouseButtonRelease, {430, 150}, Qt::NoButton);
    // The release leaves the result waiting, and pressing at another place commits it.
    send(QEvent::MouseButtonPress, {600, 50}, Qt::LeftButton);
    EXPECT_EQ(view.lastRepaintRect(), view.rect());
    send(QEvent::MouseButtonRelease, {600, 50}, Qt::NoButton);
    const QImage committed = onScreen(view);
    view.update();
    EXPECT_EQ(committed, onScreen(view));
}

} // namespace
} // namespace kelvarion
