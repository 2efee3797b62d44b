/*
 * Plays a movie in a panel that can be moved into another window, with a comment entry and a close
 * button over the picture. The player writes into a video sink, whose frames pass through
 * frameArrived to the view and are converted and scaled at paint time; both failure signals end in
 * failed, which puts a message in place of the picture. updateMainWindowRect makes the panel
 * appear, playThisMovie starts the playback. The panel may die with its parent window, so its
 * widgets are held in QPointers.
 */
#include "library/clips/movie_preview_controller.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace kelvarion {

namespace {
constexpr QSize kCommentsSize{240, 64};
} // namespace

MoviePreviewView::MoviePreviewView(QWidget* parent)
    : QWidget(parent) {
    // Qt does not clear the background of such a widget, so paintEvent must cover all of it; its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MoviePreviewView::setFrame(const QVideoFrame& frame) {
    frame_ = frame;
    update();
}

void MoviePreviewView::setMessage(const QString& message) {
    message_ = message;
    update();
}

void MoviePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // A message wins over a frame still held, so a failed movie shows no stale picture.
    if (!message_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                         message_);
        return;
    }
    const QImage image = frame_.isValid() ? frame_.toImage() : QImage();
    if (image.isNull())
        return;
    // 1920x1080 in an 800x600 view becomes 800x450, which leaves 75-pixel black bars above and
    // below.
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

MoviePreviewController::MoviePreviewController(NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , center_(center ? *center : NotificationCenter::defaultCenter())
    , moviePreviewWindow_(new QWidget(nullptr))
    , player_(new QMediaPlayer(this))
    , sink_(new QVideoSink(this)) {
    QWidget* window = moviePreviewWindow_;
    window->setObjectName(QStringLiteral("KelvaronMoviePreviewWindow"));
    view_ = new MoviePreviewView(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    // The comment pane and the close button are children of the panel but not in its layout, so
    // they float over the picture and updateMainWindowRect has to place them.
    commentsWindow_ = new QWidget(window);
    commentsWindow_->setObjectName(QStringLiteral("KelvaronMoviePreviewCommentsWindow"));
    commentsWindow_->setAttribute(Qt::WA_TranslucentBackground);
    commentsWindow_->resize(kCommentsSize);
    commentEntry_ = new QPlainTextEdit(commentsWindow_);
    commentEntry_->setFrameShape(QFrame::NoFrame);
    QPalette palette = commentEntry_->palette();
    palette.setColor(QPalette::Base, QColor::fromRgbF(1, 1, 1, 0.7f));
    palette.setColor(QPalette::Text, Qt::black);
    commentEntry_->setPalette(palette);
    commentEntry_->setPlaceholderText(localizedString(QStringLiteral("Movie Comment")));
    auto* commentsLayout = new QVBoxLayout(commentsWindow_);
    commentsLayout->setContentsMargins(0, 0, 0, 0);
    commentsLayout->addWidget(commentEntry_);

    closeButton_ = new QPushButton(localizedString(QStringLiteral("Close Movie Preview")), window);
    closeButton_->adjustSize();
    connect(closeButton_, &QPushButton::clicked, this,
            &MoviePreviewController::closeMoviePreviewWindow);

    player_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &MoviePreviewController::frameArrived);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError)
                    failed(text);
            });
    // A file the backend cannot read may end as invalid media without an error.
    connect(player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia)
                    failed(player_->errorString().isEmpty()
                               ? QFileInfo(player_->source().toLocalFile()).fileName()
                               : player_->errorString());
            });
}

MoviePreviewController::~MoviePreviewController() {
    // The player is a child of this object and still alive here. The panel is not a child: it is
    // parentless or belongs to the main window, whose destruction clears the pointer and makes the
    // delete a no-op.
    closeMoviePreview();
    delete moviePreviewWindow_.data();
}

void MoviePreviewController::updateMainWindowRect(QWidget* mainWindow, const QRect& drawViewFrame) {
    QWidget* window = moviePreviewWindow_;
    if (!window)
        return;
    // setParent hides the widget and moves it to the new parent's origin, so the geometry and
    // show() have to follow.
    if (mainWindow && window->parentWidget() != mainWindow)
        window->setParent(mainWindow);
    window->setGeometry(drawViewFrame);
    // The comments keep their size in the preview's upper left corner, the close control in
    // its upper right.
    commentsWindow_->setGeometry(QRect(QPoint(0, 0), kCommentsSize));
    commentsWindow_->raise();
    // With a view 800 wide and a button 150 wide, x is 646. In a view too narrow for the button x
    // stays 0, and the button, raised last, lies over the comments.
    closeButton_->move(std::max(0, drawViewFrame.width() - closeButton_->width() - 4), 4);
    closeButton_->raise();
    window->show();
    window->raise();
}

void MoviePreviewController::setCommentText(const QString& comment) {
    if (commentEntry_)
        commentEntry_->setPlainText(comment);
}

QString MoviePreviewController::commentText() const {
    return commentEntry_ ? commentEntry_->toPlainText() : QString();
}

void MoviePreviewController::playThisMovie(const QUrl& url) {
    if (commentEntry_)
        commentEntry_->setFocus();
    // Cleared before the source is set: a failure reported while loading would otherwise be wiped,
    // and failed ignores errors as long as a message stands.
    if (view_)
        view_->setMessage(QString());
    player_->setSource(url);
    player_->play();
}

void MoviePreviewController::closeMoviePreview() {
    if (!player_)
        return;
    player_->pause();
    player_->stop();
    // The empty source makes the player let go of the movie file.
    player_->setSource(QUrl());
}

void MoviePreviewController::closeMoviePreviewComment() {
    if (commentsWindow_)
        commentsWindow_->hide();
}

void MoviePreviewController::closeMoviePreviewWindow() {
    center_.post(QString::fromLatin1(names::kReleaseThisWindow), QString::fromLatin1(kClosedTag));
}

void MoviePreviewController::failed(const QString& text) {
    if (view_ && !view_->message().isEmpty())
        return; // told once
    if (view_)
        view_->setMessage(localizedFormat(QStringLiteral("Movie Preview Failed"), text));
    emit playbackFailed(text);
}

void MoviePreviewController::frameArrived(const QVideoFrame& frame) {
    // An invalid frame is dropped, so the last valid picture stays in the view.
    if (!frame.isValid() || !view_)
        return;
    view_->setFrame(frame);
    emit frameShown();
}

} // namespace kelvarion
