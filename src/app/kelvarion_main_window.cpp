#include "app/kelvarion_main_window.h"

#include "capture/kelvarion_draw_view.h"
#include "platform/strings_table.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvarion {

namespace {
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
    microscopeDrawView_ = new KelvarionDrawView(central);
    microscopeDrawView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    left->addWidget(microscopeDrawView_, 1);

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
    quitAction_ = fileMenu->addAction(text("Quit Kelvarion"));
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    connect(quitAction_, &QAction::triggered, this, &KelvarionMainWindow::quitRequested);
    controlResolutionMenu_ = menuBar()->addMenu(text("Camera"));

    // The live view at 640 x 480 with the grid column and the button bar.
    resize(640 + kSideColumnWidth, 480 + kBottomBarHeight + menuBar()->sizeHint().height());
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

void KelvarionMainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

} // namespace kelvarion
