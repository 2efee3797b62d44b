/*
 * Opens pictures in measurement windows, owns those windows until they report closing, and passes
 * notification data on to the part of the application concerned. Incoming objects are first
 * resolved, a window by comparing pointers against the list and an action by its string, and
 * whatever doesn't resolve is dropped silently. The list of open windows is the shared state:
 * opening appends to it, releasing removes from it, and an empty list takes the magnifier down.
 * Windows and the magnifier can report their closing from within their own code, so they are first
 * taken out of their owning pointers and then deleted through the event loop.
 */
#include "measurement/measurement_router.h"

#include "library/image_clips_data_manager.h"
#include "measurement/calibration_window_access.h"
#include "measurement/live_magnification_level.h"
#include "measurement/live_overlay_access.h"
#include "measurement/magnifying_glass_controller.h"
#include "measurement/magnifying_glass_view.h"
#include "measurement/measurement_window_rules.h"
#include "measurement/picture_grid_access.h"
#include "measurement/routed_measurement_window.h"
#include "platform/archive_codec.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/text_format.h"

#include <QFileInfo>
#include <QWidget>
#include <QtEndian>

#include <optional>

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QColor toColor(const RgbaColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// Only the live overlay of the camera in use, device 1, has tags.
QString liveOverlayTag(const char* format) {
    return formatTextWith(QString::fromLatin1(format), 1);
}

// A value of a notification dictionary that must be a number.
std::optional<float> numberIn(const QVariantMap& data, const char* name) {
    // A QVariant would convert a string such as "2.5" to a float without complaint, so strings are
    // turned away by type. A missing key gives an invalid variant and ends as nullopt too, which
    // lets callers tell no value from a real 0.
    const QVariant value = data.value(key(name));
    bool ok = false;
    const float number = value.toFloat(&ok);
    if (!value.isValid() || !ok || value.typeId() == QMetaType::QString)
        return std::nullopt;
    return number;
}

} // namespace

// center_ reads the member services_, not the parameter, which has been moved from by then. This
// relies on services_ being declared before center_ in the class.
MeasurementRouter::MeasurementRouter(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , center_(services_.center ? services_.center : &NotificationCenter::defaultCenter()) {
}

// Defined here and not in the header because the owning pointers need the complete window and
// magnifier types to delete them, and the header only declares those types.
MeasurementRouter::~MeasurementRouter() = default;

// Compares addresses only and doesn't call into the object it was given. The returned pointer is
// still owned by the list.
RoutedMeasurementWindow* MeasurementRouter::windowOf(const QVariant& object) const {
    // Only a window of the list is ever called: a stale or foreign object finds none.
    QObject* controller = object.value<QObject*>();
    if (!controller)
        return nullptr;
    for (const auto& window : openedMeasurementWindows_)
        if (window->notificationObject() == controller)
            return window.get();
    return nullptr;
}

// ---- Opening and releasing

void MeasurementRouter::openThisMeasurementImage(const QString& path) {
    // Windows are matched by file name without the folder: with /a/x.png open, a request for
    // /b/x.png brings the window of /a/x.png forward and opens nothing new. The library lookup
    // further down uses the full path.
    const QString fileName = QFileInfo(path).fileName();
    for (const auto& open : openedMeasurementWindows_) {
        if (open->imageFilename() == fileName) {
            open->showWindow();
            return;
        }
    }
    std::unique_ptr<RoutedMeasurementWindow> window =
        services_.makeWindow ? services_.makeWindow() : nullptr;
    if (!window)
        return;
    window->centerWindow();
    ImageClipsDataManager* library = services_.imageLibrary ? services_.imageLibrary() : nullptr;
    const std::optional<QVariantMap> record =
        library ? library->imageDataForFilename(path) : std::nullopt;
    const PictureRecordValues values =
        record ? pictureRecordValues(*record) : PictureRecordValues{};
    const int camera = services_.cameraProductId ? services_.cameraProductId() : 0;
    // The product ID stored with the picture wins over the connected camera. A record with 5 and a
    // camera with 9 gives 5; a record with 0, or no record, gives 9.
    window->makeUIAdjustements(record && values.productId != 0 ? values.productId : camera);
    window->showWindow();

    const ProcessState& state = processState();
    window->setFontName(state.fontNameSetting.get());
    window->setTextColor(toColor(state.textLabelColor.get()));
    window->setTimeStampColor(toColor(state.timeStampColor.get()));
    window->setDrawingToolsColor(toColor(state.drawingToolsColor.get()));
    window->setMeasurementToolsColor(toColor(state.measurementToolsColor.get()));
    window->setMeasurementTextColor(toColor(state.measurementTextColor.get()));
    window->setGridLineColor(toColor(state.gridLineColor.get()));
    window->setTextLabelPosition({0, 30});
    window->setTextLabelSecondPosition({0, 60});
    window->setTextCommentPosition({0, 90});

    window->openThisImageFile(path);
    // The zoom of 1 stands for a picture without a record; a record replaces it just below. A
    // magnification is set only if the record carries one, otherwise the window keeps the value it
    // has.
    window->setDigitalZoom(1.0f);
    if (record) {
        window->setDigitalZoom(values.digitalZoom);
        if (values.magnification) {
            window->setMagnification(*values.magnification);
            window->setAdjustedMagnification(*values.magnification, false);
        }
        window->setTextComment(values.comment);
        window->setProuctID(values.productId);
    } else {
        window->setTextComment(std::nullopt);
        window->setProuctID(camera);
    }
    window->createTextCommentController();
    window->setCalibrationSettings(services_.calibrationSettings);

    // The plain pointer is taken before the move, which leaves window null. The window joins the
    // list before windowOpened is emitted, so a slot already finds it in windows() and count().
    RoutedMeasurementWindow* opened = window.get();
    openedMeasurementWindows_.push_back(std::move(window));
    emit windowOpened(opened);
    opened->makeKeyAndOrderFront();
    // The request is asked for first, so that call is made whether or not the calibration window
    // exists. The name is passed on only when both answers are true.
    if (calibration_ && calibration_->takeCalibrationImageRequest() &&
        calibration_->calibrationWindowExists())
        calibration_->setCalibrationImageName(fileName);
    opened->removeLoadingIndicatorAfterDelay();
    opened->focusMeasurementView();
}

// Searches from the newest window back. An object that matches no window removes nothing, yet the
// check for an empty list still runs and the current count is returned.
std::size_t MeasurementRouter::releaseMeasurementWindow(const QVariant& window) {
    QObject* controller = window.value<QObject*>();
    for (auto it = openedMeasurementWindows_.rbegin(); it != openedMeasurementWindows_.rend();
         ++it) {
        if (!controller || (*it)->notificationObject() != controller)
            continue;
        // Ownership is given up before the erase, so erasing destroys only an empty pointer and
        // not a window that is still running its closing code.
        RoutedMeasurementWindow* released = it->release();
        // A reverse iterator's base() points one element further on, hence the step before it. In
        // a list of three with a match at the last, it.base() is end() and std::next(it).base() is
        // the element at index 2.
        openedMeasurementWindows_.erase(std::next(it).base());
        emit windowReleased(released);
        // The release comes from inside the window's own closing.
        released->notificationObject()->deleteLater();
        break;
    }
    if (openedMeasurementWindows_.empty())
        releaseMagnifier();
    return openedMeasurementWindows_.size();
}

void MeasurementRouter::performCloseAll() {
    // Closing can lead back into releaseMeasurementWindow, which erases from the list and would
    // invalidate a loop running over it directly.
    std::vector<RoutedMeasurementWindow*> copy;
    for (const auto& window : openedMeasurementWindows_)
        copy.push_back(window.get());
    // A closing window leaves the list at once but is deleted only later.
    for (RoutedMeasurementWindow* window : copy)
        window->performClose();
}

// ---- Measurement data

void MeasurementRouter::updateMeasurementData(const QVariant& object) {
    // Only a QVariantMap is accepted. The action string then picks one branch, and an action that
    // none of them knows has no effect.
    if (object.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap data = object.toMap();
    const QString action = data.value(key(names::kMeasurementAction)).toString();
    if (action == QLatin1String(names::kUpdateTextComent)) {
        updateTextComment(data);
    } else if (action == QLatin1String(names::kUpdateMagnificationLevel)) {
        updateMagnificationLevel(data);
    } else if (action == QLatin1String(names::kOpenCalibrationManager)) {
        if (calibration_ && data.contains(key(names::kMeasurementFilename)))
            calibration_->openCalibrationManager(
                data.value(key(names::kMeasurementFilename)).toString());
    } else if (action == QLatin1String(names::kUpdateCalibrationUnits)) {
        // Units arrive as a number of some type and are cut to an integer, so 2.7 would become 2.
        // Anything that is not a number is ignored.
        const std::optional<float> units = numberIn(data, names::kMeasurementUnits);
        if (units && calibration_ && calibration_->calibrationManagerIsOpened())
            calibration_->setMeasurementUnitsText(static_cast<int>(*units));
    } else if (action == QLatin1String(names::kUpdateThumbnail)) {
        updateThumbnail(data);
    } else if (action == QLatin1String(names::kUpdateMagnifyingGlassContent)) {
        updateMagnifyingGlassContent(data);
    } else if (action == QLatin1String(names::kUpdateLiveMagnificationLevel)) {
        updateLiveMagnificationLevel(data);
    } else if (action == QLatin1String(names::kCancelCalibration)) {
        for (const auto& window : openedMeasurementWindows_)
            window->setCalibratingDistance(false);
    }
}

void MeasurementRouter::updateTextComment(const QVariantMap& data) {
    const QString commentKey = key(names::kMeasurementCommentData);
    const QString fileKey = key(names::kMeasurementFilename);
    // The keys must be present, but the comment may be empty: an empty string is written and so
    // clears the stored comment, while a missing key changes nothing.
    if (!data.contains(commentKey) || !data.contains(fileKey))
        return;
    ImageClipsDataManager* library = services_.imageLibrary ? services_.imageLibrary() : nullptr;
    if (!library)
        return;
    const QString path = data.value(fileKey).toString();
    const QString comment = data.value(commentKey).toString();
    // The lookup yields a copy, so the changed entry reaches the library only through
    // updateDataForFilename. The whole record is handed back, with its other entries as they were.
    if (std::optional<QVariantMap> record = library->imageDataForFilename(path)) {
        record->insert(key(names::kTextComment), comment);
        library->updateDataForFilename(path, *record);
        return;
    }
    // A picture the library doesn't know yet gets a new record that carries the comment and
    // neutral values: factors of 1, a product ID of 0 and empty strings.
    library->addNewImageData({path, QString(), QVariant::fromValue(1.0f), QVariant::fromValue(1.0f),
                              0, comment, QString()});
}

// Works like updateTextComment, with the magnification as the changed entry. The calibration
// window's text entry follows only when the picture already had a record.
void MeasurementRouter::updateMagnificationLevel(const QVariantMap& data) {
    const std::optional<float> magnification = numberIn(data, names::kMeasurementMagData);
    const QString fileKey = key(names::kMeasurementFilename);
    if (!magnification || !data.contains(fileKey))
        return;
    ImageClipsDataManager* library = services_.imageLibrary ? services_.imageLibrary() : nullptr;
    if (!library)
        return;
    const QString path = data.value(fileKey).toString();
    if (std::optional<QVariantMap> record = library->imageDataForFilename(path)) {
        record->insert(key(names::kMagnification), QVariant::fromValue(*magnification));
        library->updateDataForFilename(path, *record);
        if (calibration_ && calibration_->calibrationWindowExists())
            calibration_->setMagnificationTextEntry(*magnification);
        return;
    }
    library->addNewImageData({path, QString(), QVariant::fromValue(1.0f),
                              QVariant::fromValue(*magnification), 0, QString(), QString()});
}

void MeasurementRouter::updateThumbnail(const QVariantMap& data) {
    const QString fileKey = key(names::kMeasurementFilename);
    const QString thumbnailKey = key(names::kMeasurementThumbnailFilename);
    if (!pictureGrid_ || !data.contains(fileKey) || !data.contains(thumbnailKey))
        return;
    const QString path = data.value(fileKey).toString();
    // Through the next row too: with an odd count the newest picture is alone in that row.
    const int lastRow = pictureGrid_->getNextAvailableRow();
    // The grid is searched row by row over two columns. If the next available row is 2, the cells
    // of rows 0 to 2 are compared, six at most, and the search stops at the first equal path.
    for (int row = 0; row <= lastRow; ++row) {
        for (int column = 0; column < 2; ++column) {
            if (pictureGrid_->getFilenameAtRow(row, column) == path) {
                pictureGrid_->updateChangedImageThumbnailAtRow(row, column,
                                                               data.value(thumbnailKey).toString());
                return;
            }
        }
    }
}

void MeasurementRouter::updateMagnifyingGlassContent(const QVariantMap& data) {
    // A missing entry or an object of another class gives a null view. The null is remembered as
    // well, so an earlier window's view is not offered to the magnifier later on.
    auto* view = qobject_cast<MagnifyingGlassView*>(
        data.value(key(names::kMagnifyingGlassViewID)).value<QObject*>());
    if (!ensureMagnifier())
        return;
    lastMainView_ = view;
    // After the user has closed the magnifier the view is still remembered but no window is shown,
    // so openMagnifyingGlassWindow can pick the view up later.
    if (!autoOpenMagnifyingGlassWindow_)
        return;
    magnifier_->showWindow();
    if (view && magnifier_->contentView() != view)
        magnifier_->setContentView(view);
}

void MeasurementRouter::updateLiveMagnificationLevel(const QVariantMap& data) {
    const std::optional<float> magnification = numberIn(data, names::kMeasurementMagData);
    if (!magnification)
        return;
    const std::optional<float> device = numberIn(data, names::kWindowDeviceNumber);
    // An empty optional is unequal to 1, so a message without a device number doesn't change the
    // live value. The level is still stored in the settings below in that case.
    if (device == 1.0f && services_.setLiveMagnification)
        services_.setLiveMagnification(*magnification);
    if (!services_.settings)
        return;
    // Read back after the setter above has run, so the stored level is the one now in effect and
    // not necessarily the number in the message. Without a getter 0 is stored.
    const float live = services_.liveMagnification ? services_.liveMagnification() : 0.0f;
    const qint32 productId = services_.cameraProductId ? services_.cameraProductId() : 0;
    storeLiveMagnificationLevel(*services_.settings, {live, productId});
}

// ---- Comments

void MeasurementRouter::openMeasurementTextComment(const QVariant& object) {
    RoutedMeasurementWindow* window = windowOf(object);
    if (window && !window->isTextCommentsWindowVisible())
        window->openTextCommentsWindow();
}

// Here the object is a map that names its window under a key, unlike in
// openMeasurementTextComment, where the object itself is the window. Anything but a map converts
// to an empty one and finds no window.
void MeasurementRouter::measurementTextCommentTextFieldAction(const QVariant& object) {
    const QVariantMap data = object.toMap();
    RoutedMeasurementWindow* window = windowOf(data.value(key(names::kMeasurementController)));
    if (!window)
        return;
    const QString action = data.value(key(names::kCommentTextFieldAction)).toString();
    if (action == QLatin1String(names::kAddTextEntryComment))
        window->addTextCommentTextField();
    else if (action == QLatin1String(names::kRemoveTextEntryComment))
        window->removeTextCommentTextField();
}

// ---- Window tags

void MeasurementRouter::releaseThisWindow(const QString& tag) {
    if (tag == QLatin1String(names::kTagCalibrationClosed)) {
        if (!calibration_ || !calibration_->calibrationWindowExists())
            return;
        // Open windows leave their calibrating state before the calibration window is released,
        // the same reset that the cancel action makes.
        for (const auto& window : openedMeasurementWindows_)
            window->setCalibratingDistance(false);
        calibration_->releaseCalibrationWindow();
    } else if (tag == QLatin1String(names::kTagMagnifyingGlassClosed)) {
        if (!magnifier_)
            return;
        // The tag comes from inside the magnifier window's closing.
        magnifier_.release()->deleteLater();
        // Only this branch turns automatic opening off. Until openMagnifyingGlassWindow turns it
        // on again, windows becoming main don't bring the magnifier back.
        autoOpenMagnifyingGlassWindow_ = false;
    } else if (tag == liveOverlayTag(names::kTagLiveOverlayClosedFormat)) {
        // The count changes before it is emitted, so slots receive the new number: closing one of
        // two overlays reports 1. It is kept even while no overlay object is set.
        emit liveOverlayCountChanged(--liveOverlaysActive_);
        if (liveOverlay_)
            liveOverlay_->detachFromMainWindow();
    } else if (tag == liveOverlayTag(names::kTagLiveOverlayOpenFormat)) {
        emit liveOverlayCountChanged(++liveOverlaysActive_);
        if (liveOverlay_)
            liveOverlay_->attachToMainWindow();
    } else if (tag == liveOverlayTag(names::kTagLiveOverlayRefreshFormat)) {
        if (liveOverlay_)
            liveOverlay_->refreshLayout();
    }
}

// ---- Magnifier

bool MeasurementRouter::ensureMagnifier() {
    // Made on first use, and made afresh after a release, with the same notification center as the
    // router.
    if (!magnifier_)
        magnifier_ = std::make_unique<MagnifyingGlassController>(center_);
    return magnifier_ != nullptr;
}

void MeasurementRouter::releaseMagnifier() {
    if (!magnifier_)
        return;
    // Emptying the member first is what makes releaseThisWindow return early on the closing tag.
    // With the flag untouched, the next measurement window can show a magnifier again.
    std::unique_ptr<MagnifyingGlassController> magnifier = std::move(magnifier_);
    // Its closing tag finds no magnifier any more: the choice to show it stays as it was.
    magnifier->closeWindow();
    magnifier.release()->deleteLater();
}

void MeasurementRouter::openMagnifyingGlassWindow() {
    if (!ensureMagnifier())
        return;
    autoOpenMagnifyingGlassWindow_ = true;
    // lastMainView_ turns null by itself when its view is destroyed, so a closed window's view is
    // not handed over. Content the magnifier already has is left in place.
    if (lastMainView_ && !magnifier_->contentView())
        magnifier_->setContentView(lastMainView_);
    magnifier_->showWindow();
}

// ---- Full screen and fonts

bool MeasurementRouter::leaveFullScreen() {
    // One call takes one window out of full screen, in order of opening; with two in full screen a
    // second call is needed for the other.
    for (const auto& window : openedMeasurementWindows_) {
        if (window->measurementViewIsFullScreen()) {
            window->toggleMeasurementFullScreen();
            return true;
        }
    }
    return false;
}

void MeasurementRouter::setFontOfWindowsIn(QWidget* window, const QFont& font) {
    for (const auto& open : openedMeasurementWindows_)
        if (open->window() == window)
            open->setFontAttributes(font);
}

// ---- Page Setup and Print

std::vector<RoutedMeasurementWindow*> MeasurementRouter::keyWindows() const {
    // This local hides the helper function key() within the method. A window without a widget is
    // skipped, so the result can be empty, and page layout and printing then do nothing.
    std::vector<RoutedMeasurementWindow*> key;
    for (const auto& open : openedMeasurementWindows_)
        if (QWidget* window = open->window(); window && window->isActiveWindow())
            key.push_back(open.get());
    return key;
}

void MeasurementRouter::runPageLayoutForKeyWindow() {
    for (RoutedMeasurementWindow* window : keyWindows())
        window->runPageLayoutForImage();
}

void MeasurementRouter::printKeyWindow() {
    for (RoutedMeasurementWindow* window : keyWindows())
        window->printImage();
}

} // namespace kelvarion
