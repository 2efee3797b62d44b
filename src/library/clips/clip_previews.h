#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarion {

class ColorAdjustmentController;
class ImageClipsDataManager;
class KelvarionDrawView;
class MovieClipsDataManager;
class MoviePreviewController;
class NotificationCenter;
class PreviewCommentController;
class ThumbnailGridController;

// The previews of the library in the main window: resting the pointer on a picture cell shows
// the picture in the live view in place of the camera, with its text comment in a band along
// the bottom of the view (a changed comment is stored when the preview ends); a movie is played
// in a panel laid over the live view with a comment pane, whose comment is written to the movie
// library when the panel closes. Thread: main.
class ClipPreviews : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Null until the libraries are open (during the start-up load).
        std::function<ImageClipsDataManager*()> imageLibrary;
        std::function<MovieClipsDataManager*()> movieLibrary;
        std::function<bool()> movieRecording;
        std::function<bool()> microscopeConnected;
        // Null while there is none.
        std::function<ColorAdjustmentController*()> colorAdjustment;
        // The camera side: the native resolution, the camera's video size and the resolution
        // text made from a size.
        std::function<void(const QSize&)> setNativeMicroscopeResolution;
        std::function<QSize()> getFirstVideoChannelSize;
        std::function<void(const QSize&)> setActualImageResolutionText;
    };
    // The main window's parts the previews change.
    struct Window {
        QWidget* window = nullptr;
        KelvarionDrawView* liveView = nullptr;
        QLabel* statusMessageText = nullptr;
        QLabel* resolutionText = nullptr;
        QList<QWidget*> captureButtons;
    };

    ClipPreviews(ThumbnailGridController& grids, Hooks hooks, NotificationCenter* center = nullptr,
                 QObject* parent = nullptr);
    ~ClipPreviews() override;

    void setMainWindow(const Window& window);

    // "Preview Clip Notification": a picture's path, or none when the pointer left.
    void previewClip(const QVariant& object);
    void addPreviewCommentTextField(const QString& path);
    void removePreviewCommentTextField();
    void resetPrePreviewSettings();
    // The context actions' teardown of a picture preview.
    void previewTeardown();
    // The window moved or changed size: the overlay follows the live view.
    void updateGeometry();

    void previewMovieClip();
    void addMoviePreviewCommentTextField();
    void updateMoviePreviewComment(const QString& comment);
    void closeMoviePreviewWindow();
    // "Release This Window Notification": true when the tag was the movie preview's.
    bool releaseThisWindow(const QString& tag);

    bool previewingImageClip() const { return previewingImageClip_; }
    bool previewingMovieClip() const { return previewingMovieClip_; }
    PreviewCommentController& previewCommentController() const { return *commentController_; }
    MoviePreviewController* moviePreviewController() const { return moviePreview_.get(); }

signals:
    // A picture or a movie preview began or ended (menu validation reads them).
    void previewingChanged(bool imageClip, bool movieClip);

private:
    QRect liveViewFrameGlobal() const;
    QRect liveViewFrameInWindow() const;
    void setCaptureButtonsEnabled(bool enabled);
    void setPreviewing(bool imageClip, bool movieClip);

    ThumbnailGridController& grids_;
    Hooks hooks_;
    NotificationCenter& center_;
    QPointer<QWidget> window_;
    QPointer<KelvarionDrawView> liveView_;
    QPointer<QLabel> statusMessageText_;
    QPointer<QLabel> resolutionText_;
    QList<QPointer<QWidget>> captureButtons_;
    std::unique_ptr<PreviewCommentController> commentController_;
    std::unique_ptr<MoviePreviewController> moviePreview_;

    bool previewingImageClip_ = false;
    bool previewingMovieClip_ = false;
    QString previewCompleteFilename_;
    std::optional<QString> previewTextString_;
    QString previewMovieCompleteFilename_;
    QString previewMovieTextString_;
    std::optional<QString> previewPrevResolutionText_;
};

} // namespace kelvarion
