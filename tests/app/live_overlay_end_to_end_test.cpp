// The live measurement overlay and the calibration in the whole application on the simulated
// camera: a line drawn over the live view is in the snapshot's PNG, the overlay follows the main
// window's resize, and the calibration window's capture request opens the next snapshot for
// calibration, unless the window closed first.
#include "app/kelvarion_controller.h"
#include "app/measurement_window_list.h"
#include "app/preference_windows.h"
#include "library/image_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "measurement/calibration_controller.h"
#include "measurement/calibration_window.h"
#include "measurement/kelvaron_overlay_window.h"
#include "measurement/live_magnification_level.h"
#include "measurement/live_measurement_controller.h"
#include "measurement/live_measurement_window.h"
#include "measurement/live_overlay_router.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "platform/strings_table.h"
#include "sim/demo_models.h"
#include "simulated_application.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

class LiveOverlayEndToEnd : public SimulatedApplicationTest {
protected:
    void SetUp() override {
        const UsbDeviceInfo camera = bus_.addDevice(sim::demoCamera());
        // The magnification typed over this camera's live video in an earlier run.
        storeLiveMagnificationLevel(*settings_, {24.5f, camera.productId});
        video_ = provider_.attachVideo(camera.locationId());
        makeController();
        controller_->awakeFromNib();
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow(); }));
        controller_->continueLaunchingApplication();
        ASSERT_TRUE(spinUntil([&] { return cameraSetUp().avFirstController() != nullptr; }));
        ASSERT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return window_.microscopeDrawView()->currentFrame() != nullptr;
        }));
    }
    MeasurementWindowList& windows() {
        return static_cast<MeasurementWindowList&>(controller_->measurementWindows());
    }
    int records() {
        ImageClipsDataManager* library = controller_->camera().imageClipsDataManager();
        return library && library->imageClipsData() ? int(library->imageClipsData()->size()) : 0;
    }
    // The snapshot button, until the picture has its record; the newest picture's path.
    QString snapshot() {
        const int before = records();
        window_.snapshotButton()->click();
        EXPECT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            return records() > before;
        }));
        const QDir album(processState().currentAlbumFolder.get());
        const QStringList pictures = album.entryList({"*.png"}, QDir::Files, QDir::Name);
        return pictures.isEmpty() ? QString() : album.filePath(pictures.last());
    }
    void mouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
};

} // namespace

TEST_F(LiveOverlayEndToEnd, ALineDrawnOverTheLiveViewIsInTheSnapshotAndFollowsTheWindow) {
    ASSERT_TRUE(window_.liveMeasurementAction()->isEnabled());
    window_.liveMeasurementAction()->trigger();
    LiveMeasurementController* overlay = controller_->liveOverlay().liveMeasurementController();
    ASSERT_NE(overlay, nullptr);
    const LiveMeasurementWindow::Controls& c = overlay->controlsWindow()->controls();
    ASSERT_TRUE(overlay->controlsWindow()->isVisible());
    EXPECT_EQ(overlay->controlsWindow()->parentWidget(), &window_);
    c.magnificationTextEntry->setText("50");
    c.toolsPopupMenu->setCurrentIndex(7);
    emit c.toolsPopupMenu->activated(7);
    c.closeButton->click();

    KelvarionDrawView* liveView = window_.microscopeDrawView();
    KelvaronOverlayWindow* surface = overlay->overlayWindow();
    ASSERT_TRUE(surface->isVisible());
    EXPECT_EQ(surface->parentWidget(), liveView);
    EXPECT_EQ(surface->geometry(), liveView->rect());
    EXPECT_EQ(controller_->camera().snapshots().whichLiveMeasurementOverlayActive, 1);

    // A line across the middle of the live view.
    MeasurementView* view = overlay->measurementView();
    const QPointF from(view->width() * 0.2, view->height() * 0.5);
    const QPointF to(view->width() * 0.8, view->height() * 0.5);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        mouse(view, QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);

    const QString path = snapshot();
    ASSERT_FALSE(path.isEmpty());
    const QImage picture(path);
    const QSizeF live = cameraSetUp().getNativeMicroscopeResolution();
    ASSERT_EQ(picture.size(), live.toSize());
    // Along the line, over the yellow, cyan, green and magenta bars of the test picture: the
    // line's red, where the bar shows a little above it.
    const auto red = [](const QColor& pixel) {
        return pixel.red() > 180 && pixel.green() < 40 && pixel.blue() < 40;
    };
    const int y = picture.height() / 2;
    int samples = 0;
    for (int x = picture.width() * 21 / 100; x <= picture.width() * 61 / 100; x += 16, ++samples) {
        EXPECT_TRUE(red(picture.pixelColor(x, y))) << x;
        EXPECT_FALSE(red(picture.pixelColor(x, y - 40))) << x;
    }
    EXPECT_GT(samples, 20);

    // The window grows: the live view grows with it and the overlay with the live view.
    const QSize before = liveView->size();
    window_.resizeToDelegateSize(window_.delegateSize() + QSize(160, 120));
    ASSERT_TRUE(spinUntil([&] { return liveView->size() != before; }));
    ASSERT_TRUE(spinUntil([&] { return surface->geometry() == liveView->rect(); }));
    EXPECT_EQ(view->size(), liveView->size());
    EXPECT_FLOAT_EQ(view->model().state().transformFreehandPath.m11(),
                    float(live.width() / liveView->width()));
}

TEST_F(LiveOverlayEndToEnd, TheCaptureButtonOpensTheNextSnapshotForCalibration) {
    const QString first = snapshot();
    ASSERT_FALSE(first.isEmpty());
    controller_->openThisMeasurementImage(first);
    ASSERT_EQ(windows().count(), 1u);
    auto* picture = static_cast<MeasurementController*>(windows().router().windows()[0].get());
    // Item 1 of the window's calibration popup opens the calibration window.
    picture->measurementWindow()->controls().magnificationTextEntry->setText("50");
    QComboBox* popup = picture->measurementWindow()->controls().calibrationSettingsPopupMenu;
    popup->setCurrentIndex(1);
    emit popup->activated(1);
    CalibrationController* calibration = windows().calibration().calibrationController();
    ASSERT_NE(calibration, nullptr);
    const CalibrationWindow::Controls& c = calibration->window()->controls();
    EXPECT_EQ(c.useThisImageForCalibration->text(), QFileInfo(first).fileName());
    EXPECT_TRUE(picture->calibrationInProgress());
    ASSERT_TRUE(c.captureImageButton->isEnabled());

    c.captureImageButton->click();
    const QString captured = snapshot();
    ASSERT_TRUE(spinUntil([&] { return windows().count() == 2; }));
    auto* calibrated = static_cast<MeasurementController*>(windows().router().windows()[1].get());
    EXPECT_EQ(calibrated->imageFilename(), QFileInfo(captured).fileName());
    EXPECT_TRUE(calibrated->calibrationInProgress());
    EXPECT_EQ(c.useThisImageForCalibration->text(), QFileInfo(captured).fileName());

    // The user draws the calibration line and adds the calibration: every window offers it.
    calibrated->measurementWindow()->controls().magnificationTextEntry->setText("50");
    emit calibrated->measurementWindow()->controls().magnificationTextEntry->editingFinished();
    MeasurementView* view = calibrated->measurementView();
    mouse(view, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    const QPointF from(view->width() * 0.2, view->height() * 0.5);
    const QPointF to(view->width() * 0.6, view->height() * 0.5);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        mouse(view, QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    c.lengthTextEntry->setText("5");
    c.titleTextEntry->setText("Ruler x50");
    c.addCalibrationButton->click();
    ASSERT_EQ(controller_->preferences().availableCalibrationSettings().size(), 1);
    EXPECT_EQ(
        calibration->currentAlert()->informativeText(),
        localizedFormat(QStringLiteral("New Calibration Available"), QStringLiteral("Ruler x50")));
    EXPECT_EQ(picture->measurementWindow()->controls().calibrationSettingsPopupMenu->count(), 4);
    EXPECT_FALSE(calibrated->calibrationInProgress());

    // Asked again, then closed without a snapshot: the next snapshot opens nothing.
    c.captureImageButton->click();
    calibration->window()->close();
    EXPECT_FALSE(windows().calibration().calibrationWindowExists());
    EXPECT_FALSE(calibrated->calibrationInProgress());
    // The save's last step on the main thread, which would open the picture, is done once the
    // record is there.
    snapshot();
    EXPECT_EQ(windows().count(), 2u);

    // Saved colours reach the open measurement windows, and only those.
    picture->measurementWindow()->close();
    ASSERT_TRUE(spinUntil([&] { return windows().count() == 1; }));
    processState().measurementToolsColor.set({0, 0, 1, 1});
    controller_->setColors();
    EXPECT_EQ(calibrated->measurementView()->model().state().measurementColor, QColor(Qt::blue));
}

TEST_F(LiveOverlayEndToEnd, TheOverlayTakesTheCamerasReadingsZoomColoursAndFont) {
    // Camera set-up took the remembered magnification; the overlay starts with it.
    EXPECT_EQ(cameraSetUp().liveMagnificationLevelFirstDevice(), 24.5f);
    window_.liveMeasurementAction()->trigger();
    LiveMeasurementController* overlay = controller_->liveOverlay().liveMeasurementController();
    ASSERT_NE(overlay, nullptr);
    const LiveMeasurementWindow::Controls& c = overlay->controlsWindow()->controls();
    EXPECT_EQ(c.magnificationTextEntry->text(), "24.5");
    c.toolsPopupMenu->setCurrentIndex(2);
    emit c.toolsPopupMenu->activated(2);
    c.closeButton->click();
    const MeasurementState& state = overlay->measurementView()->model().state();

    // A reading of the camera's magnification reaches the overlay.
    emit controller_->camera().button().magnificationRead(1, 60.0f, "60.0x");
    EXPECT_EQ(c.magnificationTextEntry->text(), "60");
    EXPECT_EQ(state.magnificationLevel, 60.0f);

    // Lengths follow the live view's zoom, not only the zoom the overlay was made at.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow(); }));
    window_.zoomInAction()->trigger();
    EXPECT_FLOAT_EQ(overlay->currentDigitalZoom(), 1.1f);
    EXPECT_FLOAT_EQ(state.digitalZoomValue, 1.1f);

    // Saved colours reach the overlay.
    processState().drawingToolsColor.set({0, 1, 0, 1});
    controller_->setColors();
    EXPECT_EQ(state.drawingColor, QColor(Qt::green));

    // A font picked in the font panel after a click into the overlay is the overlay's.
    overlay->measurementView()->setFocus();
    LiveViewWindowHandler& handler = *controller_->windowHandler();
    QFont picked = handler.currentFont();
    picked.setPointSize(33);
    handler.kelvarionChangeFont(picked);
    EXPECT_EQ(state.textFontSettings.font.pixelSize(), 33);
}
