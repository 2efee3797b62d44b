#include "app/kelvarion_main_window.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "liveview/kelvarion_draw_view.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kelvarion;

namespace {
QRect inWindow(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
} // namespace

// A 1920 x 1080 screen at twice the scale leaves about 960 x 500 points for the window: all of it
// must still be on screen.
TEST(MainWindow, ShrinksToFitAScreenScaledTwiceOver) {
    KelvarionMainWindow window;
    // The texts of a camera in use.
    window.qtVideoDriverName()->setText("OrvaGlim Tovan Microscope");
    window.qtActualImageResolutionText()->setText("4160 x 3120");
    window.realtimeMagnificationText()->setText("220.5x");
    window.digitalZoomText()->setText("1.00");
    window.statusMessageText()->setText("Recording real time movie: 00:12:31 of 01:00:00");
    window.show();
    const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(smallest.width(), 720);
    EXPECT_LE(smallest.height(), 420);
    window.resize(smallest.expandedTo(QSize(640, 400)));
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    const QRect inside = window.rect();
    for (QWidget* part : std::initializer_list<QWidget*>{
             window.toggleFullScreenButton(), window.toggleLEDButton(), window.snapshotButton(),
             window.captureRealTimeVideoButton(), window.captureTimeLapseButton(),
             window.statusMessageText(), window.pictureAlbumPopupButton(), window.thumbnailTabs(),
             window.liveViewArea()}) {
        const QRect place = inWindow(part, &window);
        EXPECT_TRUE(inside.contains(place)) << qPrintable(part->objectName());
        EXPECT_GT(place.width(), 20);
        EXPECT_TRUE(part->isVisible());
    }
}

TEST(MainWindow, DeleteGoesToTheGridOfTheTabShown) {
    KelvarionMainWindow window;
    window.show();
    const auto press = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &key);
    };
    press();
    ASSERT_NE(window.snapshotClipsMatrix()->activeSheet(), nullptr);
    EXPECT_TRUE(window.snapshotClipsMatrix()->deleteOperationInProgress());
    window.snapshotClipsMatrix()->activeSheet()->reject();
    window.thumbnailTabs()->setCurrentIndex(1);
    press();
    ASSERT_NE(window.movieClipsMatrix()->activeSheet(), nullptr);
    window.movieClipsMatrix()->activeSheet()->reject();
}

// The camera's window on a screen too small for it (twice the scale): the window keeps the
// camera's width-to-height rule and stays on the screen.
TEST(MainWindow, AskedForMoreThanTheScreenItTakesTheLargestThatFits) {
    KelvarionMainWindow window;
    const QSize room = window.screen()->availableGeometry().size();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
    const auto rule = [](const QSize& proposed) {
        return QSize(proposed.width(), qRound((proposed.width() - 230) / (4.0 / 3.0) + 60));
    };
    window.setWillResize(rule);
    window.resizeToDelegateSize(QSize(room.width() + 600, room.height() + 400));
    const QSize taken = window.delegateSize();
    EXPECT_LE(window.height(), room.height());
    EXPECT_LE(window.width(), room.width());
    EXPECT_EQ(taken, rule(taken));
    // As large as fits, not merely smaller.
    EXPECT_TRUE(window.width() > room.width() - 60 || window.height() > room.height() - 80);
    // A size that fits is taken as it is.
    window.resizeToDelegateSize(rule(QSize(500, 0)));
    EXPECT_EQ(window.delegateSize(), rule(QSize(500, 0)));
}
