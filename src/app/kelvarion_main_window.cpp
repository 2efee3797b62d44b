#include "app/kelvarion_main_window.h"

#include "app/elided_label.h"
#include "app/main_menu.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvarion {

namespace {

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// The smallest the live view's area and a capture button may be: the window shrinks to a
// screen scaled twice over without losing its buttons.
constexpr QSize kMinimumLiveViewArea(160, 120);
constexpr int kMinimumButtonWidth = 40;

QLabel* plainLabel(QWidget* parent) {
    // Camera names and other device text are shown as they are, never as markup; a long text
    // ends in "…" rather than widening the window.
    return new ElidedLabel(parent);
}

QScrollArea* gridScrollArea(QWidget* grid, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(grid);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setMinimumHeight(ClipsMatrix::kCellHeight + 8);
    // The grid's ground beyond its last row.
    QPalette palette = area->viewport()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.813f, 0.813f, 0.813f));
    area->viewport()->setPalette(palette);
    area->viewport()->setAutoFillBackground(true);
    return area;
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
    // No layout inside: the window handling owns the live view's geometry. The bands beside a
    // picture of another ratio than the area's are black, as the picture's own surround.
    liveViewArea_ = new QWidget(central);
    liveViewArea_->setObjectName(QStringLiteral("liveViewArea"));
    liveViewArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    liveViewArea_->setMinimumSize(kMinimumLiveViewArea);
    QPalette black = liveViewArea_->palette();
    black.setColor(QPalette::Window, Qt::black);
    liveViewArea_->setPalette(black);
    liveViewArea_->setAutoFillBackground(true);
    liveViewArea_->installEventFilter(this);
    microscopeDrawView_ = new KelvarionDrawView(liveViewArea_);
    microscopeDrawView_->setGeometry(0, 0, 640, 480);
    left->addWidget(liveViewArea_, 1);

    auto* bar = new QWidget(central);
    bar->setObjectName(QStringLiteral("buttonBar"));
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
                                captureRealTimeVideoButton_, captureTimeLapseButton_}) {
        // Narrower than their text when the window is: they stay in it.
        button->setMinimumWidth(kMinimumButtonWidth);
        button->setToolTip(button->text());
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    barLayout->addLayout(buttons);
    auto* texts = new QHBoxLayout;
    texts->setSpacing(8);
    statusMessageText_ = plainLabel(bar);
    texts->addWidget(statusMessageText_, 3);
    qtVideoDriverName_ = plainLabel(bar);
    qtActualImageResolutionText_ = plainLabel(bar);
    realtimeMagnificationText_ = plainLabel(bar);
    digitalZoomText_ = plainLabel(bar);
    for (QLabel* label : {qtVideoDriverName_, qtActualImageResolutionText_,
                          realtimeMagnificationText_, digitalZoomText_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        texts->addWidget(label, 1);
    }
    barLayout->addLayout(texts);
    left->addWidget(bar);
    columns->addLayout(left, 1);

    // The thumbnail tabs: the pictures of the current album under its popup, and the movies.
    auto* side = new QWidget(central);
    side->setObjectName(QStringLiteral("thumbnailColumn"));
    side->setFixedWidth(kSideColumnWidth);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(2, 2, 2, 2);
    thumbnailTabs_ = new QTabWidget(side);
    thumbnailTabs_->setObjectName(QStringLiteral("thumbnailTabs"));
    thumbnailTabs_->setDocumentMode(true);
    auto* picturesTab = new QWidget(thumbnailTabs_);
    auto* picturesLayout = new QVBoxLayout(picturesTab);
    picturesLayout->setContentsMargins(0, 4, 0, 0);
    picturesLayout->setSpacing(4);
    pictureAlbumPopupButton_ = new QComboBox(picturesTab);
    pictureAlbumPopupButton_->setObjectName(QStringLiteral("pictureAlbumPopupButton"));
    pictureAlbumPopupButton_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pictureAlbumPopupButton_->setMinimumContentsLength(8);
    picturesLayout->addWidget(pictureAlbumPopupButton_);
    snapshotClipsMatrix_ = new KelvarionSnapshotClipsMatrix;
    picturesLayout->addWidget(gridScrollArea(snapshotClipsMatrix_, picturesTab), 1);
    thumbnailTabs_->addTab(picturesTab, text("Pictures"));
    movieClipsMatrix_ = new KelvarionMovieClipsMatrix;
    thumbnailTabs_->addTab(gridScrollArea(movieClipsMatrix_, thumbnailTabs_), text("Movies"));
    connect(thumbnailTabs_, &QTabWidget::currentChanged, this,
            &KelvarionMainWindow::thumbnailTabChanged);
    sideLayout->addWidget(thumbnailTabs_);
    columns->addWidget(side);
    setCentralWidget(central);

    mainMenu_ = new MainMenu(this);
    mainMenu_->attachTo(menuBar());
    connect(mainMenu_->quitAction(), &QAction::triggered, this,
            &KelvarionMainWindow::quitRequested);

    // The live view at 640 x 480 with the grid column and the button bar.
    resize(640 + kSideColumnWidth, 480 + kBottomBarHeight + menuBarOffset());
    resize(size().boundedTo(screenRoom()));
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

QSize KelvarionMainWindow::screenRoom() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QSize frame = frameGeometry().size() - geometry().size();
    // Before the window manager has framed the window, room for a title bar and borders.
    if (frame.width() <= 0 && frame.height() <= 0)
        frame = kFrameAllowance;
    return screen->availableGeometry().size() - frame;
}

QSize KelvarionMainWindow::fittingScreen(const QSize& wanted) const {
    const QSize room = screenRoom() - QSize(0, menuBarOffset());
    if (room.isEmpty() || (wanted.width() <= room.width() && wanted.height() <= room.height()))
        return wanted;
    if (!willResize_)
        return wanted.boundedTo(room);
    // The widest window whose height, following its width, fits the screen.
    int narrow = std::min(minimumSizeHint().width(), room.width());
    int wide = std::min(wanted.width(), room.width());
    QSize best = willResize_(QSize(narrow, wanted.height()));
    while (narrow <= wide) {
        const int middle = (narrow + wide) / 2;
        const QSize tried = willResize_(QSize(middle, wanted.height()));
        if (tried.height() <= room.height()) {
            best = tried;
            narrow = middle + 1;
        } else {
            wide = middle - 1;
        }
    }
    return best.boundedTo(room);
}

void KelvarionMainWindow::resizeToDelegateSize(const QSize& size) {
    // A screen scaled twice over is smaller than the camera's window: the window stays on it.
    resize(fittingScreen(size) + QSize(0, menuBarOffset()));
}

void KelvarionMainWindow::setWillResize(std::function<QSize(const QSize&)> willResize) {
    willResize_ = std::move(willResize);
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
    // The grids take Delete wherever the focus is in the window, as a key equivalent.
    ClipsMatrix* grid = thumbnailTabs_->currentIndex() == 0
                            ? static_cast<ClipsMatrix*>(snapshotClipsMatrix_)
                            : static_cast<ClipsMatrix*>(movieClipsMatrix_);
    if (grid->performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void KelvarionMainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    emit moved();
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
