// Measurement windows in the whole application on the simulated camera: a picture saved from the
// camera opens through the opener the picture grid uses, is measured and written back; the quit
// closes the windows and waits for one with unsaved changes.
#include "app/kelvarion_controller.h"
#include "app/measurement_window_list.h"
#include "library/image_clips_data_manager.h"
#include "measurement/measurement_controller.h"
#include "measurement/measurement_view.h"
#include "measurement/measurement_window.h"
#include "measurement/unsaved_changes_question.h"
#include "platform/plist_codec.h"
#include "simulated_application.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

// Answers "save" at once, or keeps the question until the test answers.
class Question final : public UnsavedChangesQuestion {
public:
    void askToClose(MeasurementController& window) override {
        asked.push_back(&window);
        if (saveAtOnce)
            window.writeChangesBackAndClose();
    }
    bool saveAtOnce = true;
    std::vector<MeasurementController*> asked;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MeasurementEndToEnd : public SimulatedApplicationTest {
protected:
    MeasurementEndToEnd() {
        const UsbDeviceInfo camera = bus_.addDevice(sim::demoCamera());
        video_ = provider_.attachVideo(camera.locationId());
        makeController();
        controller_->awakeFromNib();
        windows().setUnsavedChangesQuestion(&question_);
    }
    MeasurementWindowList& windows() {
        return static_cast<MeasurementWindowList&>(controller_->measurementWindows());
    }
    MeasurementController* front() {
        const auto& open = windows().router().windows();
        return open.empty() ? nullptr : static_cast<MeasurementController*>(open.back().get());
    }
    // A snapshot of the live camera in the current album, with its record.
    QString snapshot() {
        controller_->continueLaunchingApplication();
        EXPECT_TRUE(spinUntil([&] { return controller_->camera().setUp().avFirstController(); }));
        const QString album = processState().currentAlbumFolder.get();
        window_.snapshotButton()->click();
        EXPECT_TRUE(spinUntil([&] {
            video_->deliverFrames(1);
            ImageClipsDataManager* library = controller_->camera().imageClipsDataManager();
            return library && library->imageClipsData() && !library->imageClipsData()->isEmpty();
        }));
        const QStringList pictures = QDir(album).entryList({"*.png"}, QDir::Files);
        return pictures.size() == 1 ? QDir(album).filePath(pictures[0]) : QString();
    }
    void mouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }

    Question question_;
};

} // namespace

TEST_F(MeasurementEndToEnd, ASavedPictureIsMeasuredAndWrittenBackWithItsThumbnailAndRecord) {
    const QString path = snapshot();
    ASSERT_FALSE(path.isEmpty());
    const QImage original(path);
    const QString thumbnail = processState().albumThumbnailFolder.get() + "/" +
                              QFileInfo(path).completeBaseName() + ".jpg";
    const QByteArray originalThumbnail = bytesOf(thumbnail);
    ASSERT_FALSE(originalThumbnail.isEmpty());

    // Opened as the picture grid opens it; a second open brings the same window forward.
    controller_->openThisMeasurementImage(path);
    controller_->openThisMeasurementImage(path);
    ASSERT_EQ(controller_->measurementWindows().count(), 1u);
    MeasurementController* window = front();
    ASSERT_NE(window, nullptr);
    const MeasurementWindow::Controls& c = window->measurementWindow()->controls();
    EXPECT_EQ(window->imageSize(), QSizeF(1280, 960));
    EXPECT_FALSE(c.calibrationSettingsPopupMenu->isHidden()); // the camera measures

    // The user types the magnification, picks the line tool and draws a line.
    c.magnificationTextEntry->setText("50");
    emit c.magnificationTextEntry->editingFinished();
    c.toolsPopupMenu->setCurrentIndex(7);
    emit c.toolsPopupMenu->activated(7);
    MeasurementView* view = window->measurementView();
    const QPointF from(view->width() * 0.2, view->height() * 0.5);
    const QPointF to(view->width() * 0.8, view->height() * 0.5);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        mouse(view, QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_TRUE(window->hasUnsavedChanges());

    // Closed with "save".
    window->measurementWindow()->close();
    ASSERT_EQ(question_.asked.size(), 1u);
    ASSERT_TRUE(spinUntil([&] { return controller_->measurementWindows().count() == 0; }));

    // The file carries the line in the measuring colour, its size unchanged.
    const QImage measured(path);
    ASSERT_EQ(measured.size(), original.size());
    // A point of the line away from its result text.
    const QColor drawn = measured.pixelColor(QPoint(350, 480));
    EXPECT_NEAR(drawn.red(), 204, 8);
    EXPECT_LT(drawn.green(), 16);
    EXPECT_LT(drawn.blue(), 16);
    EXPECT_EQ(measured.pixelColor(QPoint(640, 100)), original.pixelColor(QPoint(640, 100)));
    // Its thumbnail was made again from the measured picture.
    const QByteArray newThumbnail = bytesOf(thumbnail);
    EXPECT_NE(newThumbnail, originalThumbnail);
    EXPECT_EQ(QImage::fromData(newThumbnail).size(), QSize(80, 60));
    // Its record holds the typed magnification, in the file too once it is written.
    const QString library =
        controller_->camera().imageClipsDataManager()->libraryCompleteFilenameString();
    QVariantList records;
    EXPECT_TRUE(spinUntil([&] {
        const auto root = plist::readFile(library);
        records = root ? root->toList() : QVariantList();
        return records.size() == 1 && records[0].toMap().value("Magnification").toFloat() == 50.0f;
    }));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toMap().value("ImageFilename").toString(), path);
}

TEST_F(MeasurementEndToEnd, TheQuitClosesTheWindowsAndWaitsForOneWithChanges) {
    const QString path = snapshot();
    ASSERT_FALSE(path.isEmpty());
    question_.saveAtOnce = false;
    const QString album = processState().currentAlbumFolder.get();
    const QString other = QDir(album).filePath("other.png");
    ASSERT_TRUE(QFile::copy(path, other));
    controller_->openThisMeasurementImage(path);
    controller_->openThisMeasurementImage(other);
    ASSERT_EQ(controller_->measurementWindows().count(), 2u);
    MeasurementController* changed = front();
    changed->measurementView()->model().setDrawTimestamp(true);

    controller_->requestTermination();
    EXPECT_EQ(controller_->measurementWindows().count(), 1u);
    EXPECT_TRUE(controller_->terminationPending());
    EXPECT_FALSE(controller_->terminated());
    ASSERT_EQ(question_.asked, std::vector<MeasurementController*>{changed});

    // Answered with "do not save": the window goes and the quit completes.
    changed->discardChangesAndClose();
    ASSERT_TRUE(spinUntil([&] { return controller_->terminated(); }));
    EXPECT_EQ(controller_->measurementWindows().count(), 0u);
}
