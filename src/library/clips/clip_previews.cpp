/*
 * Shows a picture clip in the live view, or a movie clip in its own preview, and keeps the comment
 * typed there. previewClip sets up the picture side; an empty path or previewTeardown takes it
 * down by storing the comment, clearing the flag and restoring the camera's settings, in that
 * order. previewMovieClip and closeMoviePreviewWindow are the same pair for movies. setPreviewing
 * takes both flags, so each side passes the other's through unchanged. A picture's comment leaves
 * as a notification, a movie's goes straight into its library.
 */
#include "library/clips/clip_previews.h"

#include "library/clips/movie_preview_controller.h"
#include "library/clips/preview_comment_controller.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/color_adjustment_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <QUrl>

namespace kelvarion {

namespace {
constexpr double kPreviewCommentOpacity = 0.1;

QString key(const char* name) {
    return QString::fromLatin1(name);
}
} // namespace

ClipPreviews::ClipPreviews(ThumbnailGridController& grids, Hooks hooks, NotificationCenter* center,
                           QObject* parent)
    : QObject(parent)
    , grids_(grids)
    , hooks_(std::move(hooks))
    , center_(center ? *center : NotificationCenter::defaultCenter())
    , commentController_(std::make_unique<PreviewCommentController>(
          QRect(), QRect(), kPreviewCommentOpacity, &center_)) {
}

// Defined here, where the controllers' types are complete, as their unique_ptr members need for
// deletion.
ClipPreviews::~ClipPreviews() = default;

void ClipPreviews::setMainWindow(const Window& window) {
    window_ = window.window;
    liveView_ = window.liveView;
    statusMessageText_ = window.statusMessageText;
    resolutionText_ = window.resolutionText;
    // A second call replaces the buttons instead of adding to them. They are held as QPointers, so
    // one deleted later is skipped by setCaptureButtonsEnabled.
    captureButtons_.clear();
    for (QWidget* button : window.captureButtons)
        captureButtons_.append(button);
}

// In screen coordinates, for the comment overlay, which is placed against the main window's frame
// on the screen.
QRect ClipPreviews::liveViewFrameGlobal() const {
    if (!liveView_)
        return {};
    return {liveView_->mapToGlobal(QPoint(0, 0)), liveView_->size()};
}

QRect ClipPreviews::liveViewFrameInWindow() const {
    if (!liveView_ || !window_)
        return {};
    // mapTo needs window_ to be an ancestor of the live view.
    return {liveView_->mapTo(window_, QPoint(0, 0)), liveView_->size()};
}

void ClipPreviews::setCaptureButtonsEnabled(bool enabled) {
    for (const QPointer<QWidget>& button : captureButtons_)
        if (button)
            button->setEnabled(enabled);
}

void ClipPreviews::setPreviewing(bool imageClip, bool movieClip) {
    // Without a change no signal goes out, so a repeated teardown is silent. The fields are set
    // before the emit, and a slot that asks for them sees the new state.
    if (imageClip == previewingImageClip_ && movieClip == previewingMovieClip_)
        return;
    previewingImageClip_ = imageClip;
    previewingMovieClip_ = movieClip;
    emit previewingChanged(imageClip, movieClip);
}

// Has to follow a move or resize of the main window: the overlay gets screen coordinates, the
// movie preview coordinates within the window.
void ClipPreviews::updateGeometry() {
    commentController_->updateApplicationMainWindowRect(
        window_ ? window_->frameGeometry() : QRect(), liveViewFrameGlobal());
    if (moviePreview_ && previewingMovieClip_)
        moviePreview_->updateMainWindowRect(window_, liveViewFrameInWindow());
}

// ---- Picture preview

void ClipPreviews::previewClip(const QVariant& object) {
    // This test comes before the one for an empty path, so during a recording this method neither
    // starts nor ends a preview. previewTeardown has no such test.
    if (hooks_.movieRecording && hooks_.movieRecording())
        return;
    const QString path = object.toString();
    if (path.isEmpty()) {
        removePreviewCommentTextField();
        setPreviewing(false, previewingMovieClip_);
        resetPrePreviewSettings();
        return;
    }
    // Read before setPreviewing turns the flag on; further down it tells whether the resolution
    // text is still the camera's.
    const bool alreadyPreviewing = previewingImageClip_;
    if (alreadyPreviewing)
        removePreviewCommentTextField();
    setPreviewing(true, previewingMovieClip_);
    ColorAdjustmentController* colors = hooks_.colorAdjustment ? hooks_.colorAdjustment() : nullptr;
    if (colors && liveView_) {
        // The picture is shown as it was taken, without the live colour adjustment.
        QTimer::singleShot(0, liveView_.data(),
                           [view = liveView_, filters = colors->defaultColorSettings()] {
                               if (view)
                                   view->setContentFilters(filters);
                           });
    }
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return;
    if (hooks_.setNativeMicroscopeResolution)
        hooks_.setNativeMicroscopeResolution(picture.size());
    if (liveView_)
        liveView_->setPreviewImage(picture);
    if (statusMessageText_)
        statusMessageText_->setText(
            localizedFormat(QStringLiteral("Preview Filename"), QFileInfo(path).fileName()));
    // They stay off until resetPrePreviewSettings finds the microscope connected.
    setCaptureButtonsEnabled(false);
    if (resolutionText_) {
        // The camera's text, kept once: a preview that follows another keeps the first one's.
        if (!alreadyPreviewing || !previewPrevResolutionText_)
            previewPrevResolutionText_ = resolutionText_->text();
        resolutionText_->setText(
            QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
    }
    addPreviewCommentTextField(path);
}

void ClipPreviews::addPreviewCommentTextField(const QString& path) {
    // Set before the early returns, since removePreviewCommentTextField names the picture by it.
    previewCompleteFilename_ = path;
    // During the start-up load there is no picture library yet: no record, no overlay.
    ImageClipsDataManager* library = hooks_.imageLibrary ? hooks_.imageLibrary() : nullptr;
    if (!library)
        return;
    std::optional<QVariantMap> record = library->imageDataForFilename(path);
    if (!record)
        record = library->imageDataForFilenameUpdatePath(path);
    // An unknown picture gets a new record with an empty comment and no overlay this time; a later
    // preview can find the record and show it.
    if (!record) {
        library->addNewImageData({path, QString(), QVariant::fromValue(1.0f),
                                  QVariant::fromValue(0.0f), 0, QString(), QString()});
        return;
    }
    // This is the text that removePreviewCommentTextField later compares with, to tell whether the
    // user changed anything.
    previewTextString_ = record->value(key(names::kTextComment)).toString();
    // Placed before it is shown, so that it does not appear at an outdated position.
    commentController_->updateApplicationMainWindowRect(
        window_ ? window_->frameGeometry() : QRect(), liveViewFrameGlobal());
    commentController_->setCommentTextFieldEditable(true);
    commentController_->showAbove(window_);
    commentController_->setComment(*previewTextString_);
}

void ClipPreviews::removePreviewCommentTextField() {
    const QString current = commentController_->comment().value_or(QString());
    // With "a" loaded and "ab" in the field the comment has changed; with "a" in both it has not.
    // When nothing was ever loaded, any text counts as a change.
    const bool changed = previewTextString_ ? *previewTextString_ != current : !current.isEmpty();
    // Text left in an overlay that is not on screen is not posted.
    if (changed && commentController_->isVisible()) {
        // The posted text becomes the new basis, so calling this again without further typing
        // posts nothing.
        previewTextString_ = current;
        center_.post(key(names::kUpdateMeasurementData),
                     QVariantMap{{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
                                 {key(names::kMeasurementCommentData), current},
                                 {key(names::kMeasurementFilename), previewCompleteFilename_}});
    }
    commentController_->closeOverlay();
}

void ClipPreviews::resetPrePreviewSettings() {
    ColorAdjustmentController* colors = hooks_.colorAdjustment ? hooks_.colorAdjustment() : nullptr;
    if (colors && liveView_) {
        // Unlike in previewClip, the colour settings are read when the timer fires, so an
        // adjustment made in between counts; hence the controller is guarded as well as the view.
        QTimer::singleShot(
            0, liveView_.data(),
            [view = liveView_, colours = QPointer<ColorAdjustmentController>(colors)] {
                if (view && colours)
                    view->setContentFilters(colours->colorSettings());
            });
    }
    if (liveView_)
        liveView_->setPreviewImage(QImage());
    if (statusMessageText_)
        statusMessageText_->setText(QString());
    // Without a microscope the buttons keep the disabled state previewClip gave them.
    if (hooks_.microscopeConnected && hooks_.microscopeConnected())
        setCaptureButtonsEnabled(true);
    // A default QSize is -1 by -1 and therefore invalid: without the hook, the native resolution
    // is left alone below.
    const QSize cameraSize =
        hooks_.getFirstVideoChannelSize ? hooks_.getFirstVideoChannelSize() : QSize();
    if (hooks_.setNativeMicroscopeResolution && cameraSize.isValid())
        hooks_.setNativeMicroscopeResolution(cameraSize);
    // The text the preview replaced goes back once; later it would be stale.
    if (previewPrevResolutionText_) {
        if (resolutionText_)
            resolutionText_->setText(*previewPrevResolutionText_);
        // Once this is reset, a further teardown takes the other branch and has the text made from
        // the camera's size.
        previewPrevResolutionText_.reset();
    } else if (hooks_.setActualImageResolutionText && cameraSize.isValid()) {
        hooks_.setActualImageResolutionText(cameraSize);
    }
}

void ClipPreviews::previewTeardown() {
    // The comment goes out first, before listeners of previewingChanged hear that the preview has
    // ended.
    removePreviewCommentTextField();
    setPreviewing(false, previewingMovieClip_);
    resetPrePreviewSettings();
}

// ---- Movie preview

void ClipPreviews::previewMovieClip() {
    KelvarionMovieClipsMatrix* movies = grids_.movieClipsMatrix();
    const QList<GridCell> selected = movies ? movies->model().selectedCells() : QList<GridCell>();
    previewMovieCompleteFilename_ =
        selected.isEmpty()
            ? QString()
            : movies->model().getFilenameAtRow(selected.first().row, selected.first().column);
    // A missing grid gives an empty selection and so an empty name, which is why movies can be
    // used below without another test.
    if (previewMovieCompleteFilename_.isEmpty() ||
        (hooks_.movieRecording && hooks_.movieRecording()))
        return;
    const QUrl url = QUrl::fromLocalFile(previewMovieCompleteFilename_);
    if (!url.isValid())
        return;
    if (!moviePreview_)
        moviePreview_ = std::make_unique<MoviePreviewController>(&center_);
    movies->setPreviewOpened(true);
    setPreviewing(previewingImageClip_, true);
    // Relies on previewMovieCompleteFilename_ and moviePreview_ being set above: the first finds
    // the record, the second receives its comment.
    addMoviePreviewCommentTextField();
    moviePreview_->updateMainWindowRect(window_, liveViewFrameInWindow());
    moviePreview_->playThisMovie(url);
}

void ClipPreviews::addMoviePreviewCommentTextField() {
    MovieClipsDataManager* library = hooks_.movieLibrary ? hooks_.movieLibrary() : nullptr;
    const std::optional<QVariantMap> record =
        library ? library->movieDataForFilename(previewMovieCompleteFilename_) : std::nullopt;
    // Without a library or a record the comment is set to empty, so the text of an earlier movie
    // does not linger.
    previewMovieTextString_ =
        record ? record->value(key(names::kTextComment)).toString() : QString();
    if (moviePreview_)
        moviePreview_->setCommentText(previewMovieTextString_);
}

void ClipPreviews::updateMoviePreviewComment(const QString& comment) {
    MovieClipsDataManager* library = hooks_.movieLibrary ? hooks_.movieLibrary() : nullptr;
    if (!library || previewMovieCompleteFilename_.isEmpty())
        return;
    const std::optional<QVariantMap> record =
        library->movieDataForFilename(previewMovieCompleteFilename_);
    // The product ID is carried over from the old record, so the update passes it on along with
    // the new comment. A movie without a record gets one, even when the comment is empty.
    if (record) {
        library->updateDataForFilename(
            previewMovieCompleteFilename_,
            QVariantMap{{key(names::kMovieFilename), previewMovieCompleteFilename_},
                        {key(names::kProductID), record->value(key(names::kProductID))},
                        {key(names::kTextComment), comment}});
    } else {
        library->addNewMovieData({previewMovieCompleteFilename_, QString(), comment});
    }
}

void ClipPreviews::closeMoviePreviewWindow() {
    if (!moviePreview_)
        return;
    // The comment has to be read while the controller exists; reset() below destroys it.
    updateMoviePreviewComment(moviePreview_->commentText());
    moviePreview_->closeMoviePreviewComment();
    moviePreview_->closeMoviePreview();
    moviePreview_.reset();
    if (KelvarionMovieClipsMatrix* movies = grids_.movieClipsMatrix())
        movies->setPreviewOpened(false);
    setPreviewing(previewingImageClip_, false);
}

bool ClipPreviews::releaseThisWindow(const QString& tag) {
    // Other tags give false and change nothing. The matching tag gives true even when no movie
    // preview is left, as closeMoviePreviewWindow then returns at once.
    if (tag != QLatin1String(MoviePreviewController::kClosedTag))
        return false;
    closeMoviePreviewWindow();
    return true;
}

} // namespace kelvarion
