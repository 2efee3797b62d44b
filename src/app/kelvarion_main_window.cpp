#include "app/kelvarion_main_window.h"

#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvarion {

namespace {
// A user's resize counts as done once the window system has sent no new size for this long.
constexpr int kResizeSettleMs = 250;

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Camera names and other device text are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

KelvarionMainWindow::KelvarionMainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(text("Kelvarion"));

    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    // No layout inside: the window handling owns the live view's geometry.
    liveViewArea_ = new QWidget(central);
    liveViewArea_->setObjectName(QStringLiteral("liveViewArea"));
    liveViewArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    liveViewArea_->setMinimumSize(160, 120);
    liveViewArea_->installEventFilter(this);
    microscopeDrawView_ = new KelvarionDrawView(liveViewArea_);
    microscopeDrawView_->setGeometry(0, 0, 640, 480);
    left->addWidget(liveViewArea_, 1);

    auto* bar = new QWidget(central);
    bar->setFixedHeight(kBottomBarHeight);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 6, 2);
    barLayout->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    toggleFullScreenButton_ = new QPushButton(text("Full Screen"), bar);
    toggleLEDButton_ = new QPushButton(text("Lighting"), bar);
    snapshotButton_ = new QPushButton(text("Snapshot"), bar);
    captureRealTimeVideoButton_ = new QPushButton(text("Real-time Movie"), bar);
    captureTimeLapseButton_ = new QPushButton(text("Time-lapse Movie"), bar);
    for (QPushButton* button : {toggleFullScreenButton_, toggleLEDButton_, snapshotButton_,
                                captureRealTimeVideoButton_, captureTimeLapseButton_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    qtVideoDriverName_ = plainLabel(bar);
    qtActualImageResolutionText_ = plainLabel(bar);
    realtimeMagnificationText_ = plainLabel(bar);
    digitalZoomText_ = plainLabel(bar);
    for (QLabel* label : {qtVideoDriverName_, qtActualImageResolutionText_,
                          realtimeMagnificationText_, digitalZoomText_})
        buttons->addWidget(label);
    barLayout->addLayout(buttons);
    statusMessageText_ = plainLabel(bar);
    barLayout->addWidget(statusMessageText_);
    left->addWidget(bar);
    columns->addLayout(left, 1);

    // The picture and movie grids go here.
    auto* side = new QWidget(central);
    side->setObjectName(QStringLiteral("thumbnailColumn"));
    side->setFixedWidth(kSideColumnWidth);
    columns->addWidget(side);
    setCentralWidget(central);

    QMenu* fileMenu = menuBar()->addMenu(text("File"));
    preferencesAction_ = fileMenu->addAction(text("Preferences…"));
    preferencesAction_->setShortcut(QKeySequence::Preferences);
    preferencesAction_->setMenuRole(QAction::PreferencesRole);
    fileMenu->addSeparator();
    quitAction_ = fileMenu->addAction(text("Quit Kelvarion"));
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    connect(quitAction_, &QAction::triggered, this, &KelvarionMainWindow::quitRequested);

    viewMenu_ = menuBar()->addMenu(text("View"));
    zoomInAction_ = viewMenu_->addAction(text("Zoom In"));
    zoomInAction_->setData(kZoomInTag);
    zoomInAction_->setShortcut(QKeySequence::ZoomIn);
    zoomOutAction_ = viewMenu_->addAction(text("Zoom Out"));
    zoomOutAction_->setData(kZoomOutTag);
    zoomOutAction_->setShortcut(QKeySequence::ZoomOut);
    viewMenu_->addSeparator();
    liveTimeStampAction_ = viewMenu_->addAction(text("Live Time Stamp"));
    fullScreenAction_ = viewMenu_->addAction(text("Full Screen"));
    fullScreenAction_->setShortcut(QKeySequence::FullScreen);
    viewMenu_->addSeparator();
    fontPanelAction_ = viewMenu_->addAction(text("Show Fonts"));
    colorsAction_ = viewMenu_->addAction(text("Colors…"));
    viewMenu_->addSeparator();
    liveMeasurementAction_ = viewMenu_->addAction(text("Live Measurement…"));

    captureMenu_ = menuBar()->addMenu(text("Capture"));
    capturePictureAction_ = captureMenu_->addAction(text("Capture Picture"));
    captureRealTimeMovieAction_ = captureMenu_->addAction(text("Capture Real-time Movie"));
    captureTimeLapseMovieAction_ = captureMenu_->addAction(text("Capture Time-lapse Movie"));
    captureMenu_->addSeparator();
    freezeAction_ = captureMenu_->addAction(text("Freeze"));

    controlResolutionMenu_ = menuBar()->addMenu(text("Camera"));

    resizeSettled_ = new QTimer(this);
    resizeSettled_->setSingleShot(true);
    resizeSettled_->setInterval(kResizeSettleMs);
    connect(resizeSettled_, &QTimer::timeout, this, &KelvarionMainWindow::applyWillResize);

    // The live view at 640 x 480 with the grid column and the button bar.
    resize(640 + kSideColumnWidth, 480 + kBottomBarHeight + menuBarOffset());
}

KelvarionMainWindow::~KelvarionMainWindow() = default;

void KelvarionMainWindow::centerOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

int KelvarionMainWindow::menuBarOffset() const {
    QMenuBar* bar = menuBar();
    return bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
}

QSize KelvarionMainWindow::delegateSize() const {
    return size() - QSize(0, menuBarOffset());
}

void KelvarionMainWindow::resizeToDelegateSize(const QSize& size) {
    requestedSize_ = size + QSize(0, menuBarOffset());
    resize(requestedSize_);
}

void KelvarionMainWindow::setWillResize(std::function<QSize(const QSize&)> willResize) {
    willResize_ = std::move(willResize);
}

void KelvarionMainWindow::applyWillResize() {
    if (!willResize_ || isMaximized() || isFullScreen())
        return;
    const QSize wanted = willResize_(delegateSize());
    if (wanted.isEmpty() || wanted == delegateSize() ||
        wanted + QSize(0, menuBarOffset()) == requestedSize_)
        return;
    resizeToDelegateSize(wanted);
}

void KelvarionMainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

void KelvarionMainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(names::kStopRecordingMovie));
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void KelvarionMainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    emit moved();
}

void KelvarionMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (event->size() != requestedSize_ && willResize_)
        resizeSettled_->start();
}

bool KelvarionMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == liveViewArea_ && event->type() == QEvent::Resize) {
        // Away in full screen the view is not the area's to size.
        if (microscopeDrawView_->parentWidget() == liveViewArea_)
            microscopeDrawView_->setGeometry(0, 0, liveViewArea_->width(), liveViewArea_->height());
        emit liveViewAreaResized();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kelvarion
