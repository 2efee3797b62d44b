// Rendering and burn-in of a full-size measured picture, and the pointer's hit tests on a view
// that holds many drawings.
#include "measurement/cursor_areas.h"
#include "measurement/measurement_view.h"

#include <QApplication>
#include <QImage>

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
