#pragma once

#include <QImage>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QUrl>
#include <QVideoFrame>
#include <QWidget>

class QMediaPlayer;

class QVideoFrame;
class QVideoSink;

namespace kelvarion {

class NotificationCenter;

// The player's picture: the newest decoded frame, fitted into the view at its ratio on black.
// Thread: main.
class MoviePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit MoviePreviewView(QWidget* parent);

    // Made into a picture only when painted: repaints merge, so most frames never are.
    void setFrame(const QVideoFrame& frame);
    const QVideoFrame& frame() const { return frame_; }
    // Shown in place of the picture when the movie cannot be played; empty: none.
    void setMessage(const QString& message);
    const QString& message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoFrame frame_;
    QString message_;
};

// The movie preview: a borderless panel laid over the live view of the main window, in which
// Qt Multimedia plays a movie into a video sink, with a comment pane in its upper left corner
// and a close control. The close control posts "Release This Window Notification" with
// "moviePreview-closed"; the owner then reads the comment and closes the preview.
// Thread: main.
class MoviePreviewController : public QObject {
    Q_OBJECT
public:
    static constexpr char kClosedTag[] = "moviePreview-closed";

    explicit MoviePreviewController(NotificationCenter* center = nullptr,
                                    QObject* parent = nullptr);
    ~MoviePreviewController() override;

    // The preview lies over the view's frame (in the window's coordinates) in the window.
    void updateMainWindowRect(QWidget* mainWindow, const QRect& drawViewFrame);
    void setCommentText(const QString& comment);
    QString commentText() const;
    void playThisMovie(const QUrl& url);
    void closeMoviePreview();
    void closeMoviePreviewComment();
    // The close control.
    void closeMoviePreviewWindow();

    QWidget* moviePreviewWindow() const { return moviePreviewWindow_.data(); }
    QPlainTextEdit* previewMovieCommentEntry() const { return commentEntry_.data(); }
    QPushButton* closeButton() const { return closeButton_.data(); }
    MoviePreviewView* moviePreviewView() const { return view_.data(); }
    QMediaPlayer* moviePlayer() const { return player_; }
    QVideoSink* videoSink() const { return sink_; }

signals:
    // A decoded frame reached the view.
    void frameShown();
    // The player could not play the movie.
    void playbackFailed(const QString& errorText);

private:
    void frameArrived(const QVideoFrame& frame);
    void failed(const QString& text);

    NotificationCenter& center_;
    QPointer<QWidget> moviePreviewWindow_;
    QPointer<MoviePreviewView> view_;
    QPointer<QWidget> commentsWindow_;
    QPointer<QPlainTextEdit> commentEntry_;
    QPointer<QPushButton> closeButton_;
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
};

} // namespace kelvarion
