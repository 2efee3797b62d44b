// Rendering and burn-in of a full-size measured picture, the pointer's hit tests on a view that
// holds many drawings, and a live frame repainted under the live overlay.
#include "../support/side_by_side.h"
#include "measurement/cursor_areas.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace kelvarion {
namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

void stroke(MeasurementModel& m, QPointF from, QPointF to) {
    m.mouseDown(from, false);
    for (int i = 1; i <= 4; ++i)
        m.mouseDragged(from + (to - from) * (i / 4.0));
    m.mouseUp(to);
}

// A 2592 x 1944 picture with 100 committed measurements of five kinds, a grid, the texts and the
// scale bar.
std::unique_ptr<MeasurementView> measuredView() {
    auto view = std::make_unique<MeasurementView>();
    view->resize(kWidth / 2, kHeight / 2);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 150));
    view->setMeasurementImage(picture, picture.size(), nullptr);
    MeasurementModel& m = view->model();
    m.scaleMeasurementViewPath(2, 2);
    m.setOrvaKestProuctID(0x900);
    m.setMeasurementUnits(0);
    m.setMagnificationLevel(50);
    m.setGridLinePitch(0.5f);
    m.toggleGridLines();
    m.setTextLabelString(QStringLiteral("Sample"));
    m.setDrawTextLabelString(true);
    m.addTimeStamp(QStringLiteral("20240828_153012345"));
    m.setDrawTimestamp(true);
    m.setDrawMeasurementScale(true);
    for (int i = 0; i < 100; ++i) {
        const double x = 100 + (i % 10) * 240;
        const double y = 100 + (i / 10) * 180;
        switch (i % 5) {
        case 0:
            m.setMeasurementMode(1);
            stroke(m, {x, y}, {x + 150, y + 60});
            break;
        case 1:
            m.setMeasurementMode(5);
            stroke(m, {x + 60, y + 60}, {x + 120, y + 80});
            break;
        case 2:
            m.setMeasurementMode(6);
            stroke(m, {x, y}, {x + 100, y + 100});
            break;
        case 3:
            m.setMeasurementMode(3);
            stroke(m, {x + 150, y}, {x, y});
            stroke(m, {x, y}, {x + 100, y + 120});
            break;
        default:
            m.setMeasurementMode(9);
            m.mouseDown({x, y}, false);
            for (int k = 1; k <= 40; ++k)
                m.mouseDragged({x + 150 * (k <= 20 ? k / 20.0 : 1.0),
                                y + (k > 20 ? 150 * ((k - 20) / 20.0) : 0.0)});
            m.mouseUp({x + 150, y + 150});
            break;
        }
    }
    m.commitPendingResult();
    return view;
}

// The whole composite at the picture's size, as every repaint made it before the view kept its
// static layers.
void BM_RedrawWith100Measurements(benchmark::State& state) {
    auto view = measuredView();
    for (auto _ : state)
        benchmark::DoNotOptimize(view->composeFrame());
    state.counters["records"] = double(view->model().state().measurementArray.size());
}
BENCHMARK(BM_RedrawWith100Measurements)->Unit(benchmark::kMillisecond);

void BM_BurnInWith100Measurements(benchmark::State& state) {
    auto view = measuredView();
    for (auto _ : state)
        benchmark::DoNotOptimize(view->image());
}
BENCHMARK(BM_BurnInWith100Measurements)->Unit(benchmark::kMillisecond);

// Paints the view as the window system asks: the region it marked for repainting.
void paintPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void waitExposed(QWidget& widget) {
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    paintPending();
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void sendMouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// A new line measured next to 100 others, the window painting each drag step.
void BM_DragRedrawWith100Measurements(benchmark::State& state) {
    auto view = measuredView();
    view->model().setMeasurementMode(1);
    view->show();
    waitExposed(*view);
    sendMouse(*view, QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    paintPending();
    PaintCounter counter;
    view->installEventFilter(&counter);
    int step = 0;
    for (auto _ : state) {
        const double t = (step++ % 100) / 100.0;
        sendMouse(*view, QEvent::MouseMove, {300 + 400 * t, 300 - 150 * t}, Qt::LeftButton);
        paintPending();
    }
    const QRect last = view->lastRepaintRect();
    state.counters["painted_share"] =
        double(last.width() * last.height()) / (view->width() * view->height());
    state.counters["paints_per_step"] = double(counter.paints) / double(state.iterations());
    view->removeEventFilter(&counter);
}
BENCHMARK(BM_DragRedrawWith100Measurements)->Unit(benchmark::kMillisecond);

// Everything painted again, as after a committed measurement.
void BM_FullRepaintWith100Measurements(benchmark::State& state) {
    auto view = measuredView();
    view->show();
    waitExposed(*view);
    for (auto _ : state) {
        view->update();
        paintPending();
    }
}
BENCHMARK(BM_FullRepaintWith100Measurements)->Unit(benchmark::kMillisecond);

// Reference: the least a full repaint does, the picture scaled into the view once.
void BM_ReferenceScaledPictureDraw(benchmark::State& state) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 150));
    QImage target(kWidth / 2, kHeight / 2, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(target.rect()), picture, QRectF(picture.rect()));
    }
}
BENCHMARK(BM_ReferenceScaledPictureDraw)->Unit(benchmark::kMillisecond);

// A camera-sized picture with the fine detail of a real one, as a PNG file.
const QString& cameraPicture() {
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        QRandomGenerator noise(7);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int grain = int(noise.bounded(24));
                line[x] = qRgb((x / 11 + grain) & 255, (y / 8 + grain) & 255, ((x + y) / 20) & 255);
            }
        }
        const QString file = dir.filePath("20240828_153012345.png");
        picture.save(file, "png");
        return file;
    }();
    return path;
}

// A picture file opened in a measurement window until the window first shows it.
void BM_OpenPngToFirstPaint(benchmark::State& state) {
    const QString& path = cameraPicture();
    for (auto _ : state) {
        MeasurementController window;
        window.makeUIAdjustements(0x9E0);
        window.showWindow();
        window.setFontName(QStringLiteral("Monaco"));
        window.openThisImageFile(path);
        window.setProuctID(0x9E0);
        window.makeKeyAndOrderFront();
        PaintCounter counter;
        window.measurementView()->installEventFilter(&counter);
        while (counter.paints == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.measurementView()->removeEventFilter(&counter);
    }
}
BENCHMARK(BM_OpenPngToFirstPaint)->Unit(benchmark::kMillisecond);

// Reference: the same file decoded by Qt alone.
void BM_ReferencePngDecode(benchmark::State& state) {
    const QString& path = cameraPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QImageReader(path).read());
}
BENCHMARK(BM_ReferencePngDecode)->Unit(benchmark::kMillisecond);

std::unique_ptr<MeasurementView> viewWithDrawings(int count) {
    auto view = std::make_unique<MeasurementView>();
    view->resize(kWidth / 2, kHeight / 2);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    view->setMeasurementImage(picture, picture.size(), nullptr);
    MeasurementModel& m = view->model();
    m.scaleMeasurementViewPath(2, 2);
    m.setDrawingMode(1);
    for (int i = 0; i < count; ++i) {
        const double x = (i * 37) % (kWidth - 100);
        const double y = (i * 53) % (kHeight - 100);
        stroke(m, {x, y}, {x + 80, y + 60});
    }
    m.setTextLabelString(QStringLiteral("Label"));
    m.setTextLabelPosition({1000, 1000});
    m.setDrawTextLabelString(true);
    m.setDrawTextCommentString(true);
    m.setDrawTimestamp(true);
    return view;
}

// A press that lands on a label and its release: the text hit tests of every press.
void BM_PressOnTextWith1000Drawings(benchmark::State& state) {
    auto view = viewWithDrawings(1000);
    MeasurementModel& m = view->model();
    for (auto _ : state) {
        m.mouseDown({1002, 1002}, false);
        m.mouseUp({1002, 1002});
    }
}
BENCHMARK(BM_PressOnTextWith1000Drawings)->Unit(benchmark::kMicrosecond);

// A drawing press, drag and release next to 1,000 drawings, undone to keep the count.
void BM_StrokeWith1000Drawings(benchmark::State& state) {
    auto view = viewWithDrawings(1000);
    MeasurementModel& m = view->model();
    for (auto _ : state) {
        stroke(m, {10, 10}, {200, 150});
        m.clearPreviousDrawingPath();
    }
}
BENCHMARK(BM_StrokeWith1000Drawings)->Unit(benchmark::kMicrosecond);

// The cursor under the pointer: the hand areas over the texts, then the measurement cursor.
void BM_CursorLookupWith1000Drawings(benchmark::State& state) {
    auto view = viewWithDrawings(1000);
    const MeasurementState& s = view->model().state();
    for (auto _ : state) {
        const auto areas = cursorAreas(s, QSizeF(kWidth / 2, kHeight / 2));
        benchmark::DoNotOptimize(cursorShapeAt(areas, {501, 470}));
    }
}
BENCHMARK(BM_CursorLookupWith1000Drawings)->Unit(benchmark::kMicrosecond);

// A stand-in live view: paints its frame scaled into itself, as each new camera frame does.
class FramePainter : public QWidget {
public:
    explicit FramePainter(const QImage& frame)
        : frame_(frame) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QRectF(rect()), frame_, QRectF(frame_.rect()));
    }

private:
    QImage frame_;
};

// The live overlay in use over a 1280 x 960 camera shown at 640 x 480: a grid, ten measurements
// and a drawing on the clear canvas, its view a child of the live view.
std::unique_ptr<MeasurementView> liveOverlayOn(QWidget& liveView) {
    auto view = std::make_unique<MeasurementView>(&liveView);
    view->setGeometry(liveView.rect());
    MeasurementModel& m = view->model();
    m.setLiveViewMode(true);
    QImage canvas(1280, 960, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    view->setMeasurementImage(canvas, canvas.size(), nullptr);
    m.scaleMeasurementViewPath(2, 2);
    m.setOrvaKestProuctID(0x9E0);
    m.setMeasurementUnits(0);
    m.setMagnificationLevel(20);
    m.toggleGridLines();
    m.setMeasurementMode(1);
    for (int i = 0; i < 10; ++i) {
        stroke(m, {100.0 + i * 100, 200}, {150.0 + i * 100, 700});
        m.mouseDown({5, 5}, false);
        m.mouseUp({5, 5});
    }
    m.setDrawingMode(2);
    stroke(m, {100, 900}, {1100, 100});
    m.updateMeasurementOverlay(true);
    return view;
}

// Each camera frame repaints the live view and the overlay above it; the reference is the same
// live view with no overlay. The overlay unchanged since the frame before (the usual case), and
// changed before every frame (a drag, or every frame before the overlay kept its picture).
void liveFrameUnderOverlay(benchmark::State& state, bool changedEachFrame) {
    QImage frame(1280, 960, QImage::Format_RGB32);
    frame.fill(QColor(90, 120, 150));
    FramePainter withOverlay(frame);
    FramePainter plain(frame);
    for (FramePainter* liveView : {&withOverlay, &plain}) {
        liveView->resize(640, 480);
        liveView->show();
        waitExposed(*liveView);
    }
    const auto overlay = liveOverlayOn(withOverlay);
    overlay->show();
    paintPending();
    bench::SideBySide::run(
        state,
        [&] {
            if (changedEachFrame)
                overlay->model().updateDisplayedColors();
            withOverlay.update();
            paintPending();
        },
        [&] {
            plain.update();
            paintPending();
        });
}
void BM_LiveFrameUnderOverlay(benchmark::State& state) {
    liveFrameUnderOverlay(state, false);
}
BENCHMARK(BM_LiveFrameUnderOverlay)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_LiveFrameUnderChangedOverlay(benchmark::State& state) {
    liveFrameUnderOverlay(state, true);
}
BENCHMARK(BM_LiveFrameUnderChangedOverlay)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvarion

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
