#pragma once

#include "measurement/calibrated_window.h"
#include "measurement/comment_overlay.h"
#include "measurement/routed_measurement_window.h"

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarion {

class FullScreenWindow;
class MagnifyingGlassView;
class MailComposer;
class MeasuredPictureExport;
class MeasuredPictureSaving;
class MeasurementView;
class MeasurementWindow;
class NotificationCenter;
class PicturePrinter;
class Scheduler;
class SettingsStore;
class UnsavedChangesQuestion;

// The window controller of one measurement window: one picture file in a MeasurementView with the
// tools, magnification, calibration choice and units, the labels, comment, time stamp, scale bar
// and grid, full screen, and the writing back of a measured picture. It reports through "Update
// Measurement Data Notification" and, when its window closes, "Release Measurement Window
// Notification" with itself; the measurement routing owns it. Its sheets and alerts are
// window-modal and never block. Thread: main.
class MeasurementController : public QObject,
                              public RoutedMeasurementWindow,
                              public CalibratedWindow {
    Q_OBJECT
public:
    struct Services {
        // The loading indicator's and the Esc hint's timers; a scheduler of its own when null.
        Scheduler* scheduler = nullptr;
        NotificationCenter* center = nullptr;
        // The main screen's frame, none without a screen; default the primary screen.
        std::function<std::optional<QRect>()> mainScreenFrame;
        // Makes the comment overlay; without it the window has none.
        CommentOverlayFactory commentOverlay;
        // Asked before a window with unsaved changes closes; without it the window closes.
        UnsavedChangesQuestion* unsavedChanges = nullptr;
        // The application's shared print settings; without them the window prints nothing.
        PicturePrinter* printer = nullptr;
        // Saves the picture under a new name; without it that answer is not offered.
        MeasuredPictureSaving* pictureSaving = nullptr;
        // The e-mail hand-off of the measured picture; without it the window shares nothing.
        MailComposer* mailComposer = nullptr;
        // Where the saved format is remembered; default the standard store.
        SettingsStore* settings = nullptr;
        // Gives the window the application's menu bar; without it the window has none.
        std::function<void(QWidget* window)> addMenuBar;
    };

    MeasurementController();
    explicit MeasurementController(Services services);
    ~MeasurementController() override;

    MeasurementWindow* measurementWindow() const { return window_.get(); }
    MeasurementView* measurementView() const { return measurementView_; }
    MagnifyingGlassView* magnifyingGlassView() const { return magnifyingGlassView_.get(); }

    // RoutedMeasurementWindow
    QObject* notificationObject() override { return this; }
    QString imageFilename() const override { return currentImageFilename_; }
    QWidget* window() const override;
    void centerWindow() override;
    void makeUIAdjustements(int productId) override;
    void showWindow() override;
    void setFontName(const QString& name) override { currentFontName_ = name; }
    void setTextColor(const QColor& color) override;
    void setTimeStampColor(const QColor& color) override;
    void setDrawingToolsColor(const QColor& color) override;
    void setMeasurementToolsColor(const QColor& color) override;
    void setMeasurementTextColor(const QColor& color) override;
    void setGridLineColor(const QColor& color) override;
    void setTextLabelPosition(const QPointF& offset) override;
    void setTextLabelSecondPosition(const QPointF& offset) override;
    void setTextCommentPosition(const QPointF& offset) override;
    void openThisImageFile(const QString& path) override;
    void setDigitalZoom(float zoom) override;
    void setMagnification(float magnification) override;
    void setAdjustedMagnification(float magnification, bool updateCalibration) override;
    void setTextComment(const std::optional<QString>& comment) override;
    void setProuctID(int productId) override;
    void createTextCommentController() override;
    void setCalibrationSettings(const QVariantList* settings) override;
    void makeKeyAndOrderFront() override;
    void removeLoadingIndicatorAfterDelay() override;
    void focusMeasurementView() override;
    bool isTextCommentsWindowVisible() const override;
    void openTextCommentsWindow() override;
    void addTextCommentTextField() override;
    void removeTextCommentTextField() override;
    void setCalibratingDistance(bool calibrating) override;
    bool measurementViewIsFullScreen() const override { return measurementViewIsFullScreen_; }
    void toggleMeasurementFullScreen() override;
    void performClose() override;
    void setFontAttributes(const QFont& font) override;
    void updateDisplayedColors() override;
    // The page-layout sheet with the shared print settings on this window.
    void runPageLayoutForImage() override;
    // The print panel on this window; its OK prints the picture as read from the file, without
    // the measurements, drawings and texts.
    void printImage() override;

    // The picture as read, its path and size; a picture that could not be read is null with
    // size 0 x 0.
    const QImage& measurementImage() const { return measurementImage_; }
    QString imageCompletePath() const { return currentImageCompleFilenamePath_; }
    QSizeF imageSize() const { return {currentImageWidth_, currentImageHeight_}; }
    float currentImageRatio() const { return currentImageRatio_; }
    float getDigitalZoomValue() const override { return currentDigitalZoom_; }
    float inputMagnification() const override { return currentMagnificationLevel_; }
    float calibrationOffset() const { return calibrationSettingAdjustedMagnification_; }
    bool calibrationCurrentlySelected() const { return calibrationCurrentlySelected_; }
    bool calibrationInProgress() const { return calibrationInProgress_; }
    float numberOfMeasuredPixels() const override;
    float currentCalibrationFactor() const override;
    int measurementUnits() const override;
    int getCurrentFontSize() const;
    const std::optional<QString>& textComment() const { return textCommentString_; }
    float gridLinePitch() const { return gridLinePitch_; }
    int gridLinePitchUnit() const { return gridLinePitchUnit_; }
    CommentOverlay* commentOverlay() const { return previewTextCommentController_.get(); }
    QWidget* fullScreenWindow() const;
    // The picture has changes the file does not hold.
    bool hasUnsavedChanges() const;

    // Calibration (the calibration window drives these).
    void setCalibrationMeasurementMode() override;

    // Actions of the window's controls.
    void disableTools();
    void setDrawingMode(int mode);
    void setMeasurementMode(int mode);
    void setLineWidth(int width);
    void updateMagnificationLevel();
    void selectCalibrationSetting();
    void setUnitsOfMeasurement();
    void enableTimeStamp();
    void disableTimeStamp();
    void toggleMeasurementScale();
    void openTextLabelWindow();
    void closeTextLabelWindow(int tag);
    void closeTextCommentsWindow(int tag);
    void toggleGridLines();
    void setGridLineDisplay(int tag);
    void increaseGridLinePitch();
    void decreaseGridLinePitch();
    void setGridLinePitch();
    void closeGridLinePitchWindow(int tag);
    void openMeasurementHelp();

    // Window delegate.
    QSize windowWillResize(const QSize& proposed) const;
    void windowDidResize();
    void windowDidMove();
    void windowDidBecomeMain();
    bool windowShouldClose();
    void windowWillClose();

    // The unsaved-changes sheet's answer: tag 0 keeps the window and its changes (and cancels a
    // pending quit); otherwise the row: 0 discards the changes, 1 writes them back, 2 saves under
    // a new name.
    void closeSaveAsImageWindow(int tag, int row);
    // Answers to the unsaved-changes question; each closes the window unless it says otherwise.
    void discardChangesAndClose();
    // Writes the burned-in picture over its file atomically (PNG or JPEG by the extension, in
    // any case), rewrites its thumbnail in the "tn" folder beside the picture when there is one
    // and posts "UpdateThumbnail" unless the application is quitting. A picture that cannot be
    // written (an unreadable picture, another extension, a failed write) keeps its file, its
    // thumbnail, the window and its changes: the alert tells it and a pending quit is
    // cancelled. False then.
    bool writeChangesBackAndClose();
    bool canSaveUnderNewName() const { return services_.pictureSaving != nullptr; }
    // Through the save panel; the saving closes the window once it is done.
    void saveImageAndClose();
    // While the application quits: the quit is called off (pendingQuitCancelled).
    void cancelPendingQuit();
    // The JPEG quality of writing back, 0 to 1.
    void setJpegQuality(double quality) { jpegQuality_ = quality; }

    // The export of the picture with every overlay burned in: the save-as action (a new file
    // through the save panel), the share action (the e-mail sheet; nothing without a mail
    // hand-off), and the sheet's "save under a new name".
    MeasuredPictureExport& pictureExport() const { return *pictureExport_; }
    void saveModifiedImage();
    void openShareImageWindow();

    // The alert the window shows, if any (tests answer it).
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_ : nullptr; }

signals:
    // The user asked for the magnifier window (its menu action).
    void magnifyingGlassWindowRequested();
    // The pending quit is to be answered no: this window keeps unsaved changes.
    void pendingQuitCancelled();

private:
    void connectControls();
    void placeView();
    void scaleViewToFrame();
    void applyFont();
    void removeLoadingIndicator();
    void showAlert(const QString& titleKey, const QString& informative,
                   std::function<void(bool confirmed)> answer = {}, bool withCancel = false);
    void postMeasurementData(const QVariantMap& data);
    bool calibrationGuardPasses();
    bool magnificationGatePasses();
    void applyChangedMagnificationEntry();
    void selectToolsItem(int index);
    void selectCalibrationItem(int index);
    // Applies item 0 of the calibration popup: no calibration.
    void applyNoCalibration();
    // Applies the calibration of that title; false (and item 0 with a warning) when its offset
    // leaves no positive magnification.
    bool applyCalibrationTitled(const QString& title);
    void applySelectedTool();
    void enterFullScreen();
    void leaveFullScreen();
    // The thumbnail's path once written; none without a "tn" folder beside the picture.
    std::optional<QString> writeThumbnail(const QImage& burnedIn);
    void closeWindowSoon();
    void applyWillResize();

    Services services_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    NotificationCenter* center_ = nullptr;
    std::unique_ptr<MeasurementWindow> window_;
    MeasurementView* measurementView_ = nullptr;
    std::unique_ptr<MagnifyingGlassView> magnifyingGlassView_;
    std::unique_ptr<CommentOverlay> previewTextCommentController_;
    std::unique_ptr<MeasuredPictureExport> pictureExport_;
    QPointer<QMessageBox> alert_;
    std::uint64_t loadingTimer_ = 0;
    // A resize by the user is fitted to the picture's aspect once it has settled.
    std::uint64_t resizeSettledTimer_ = 0;
    QSize requestedSize_;

    const QVariantList* calibrationSettings_ = nullptr;
    QImage measurementImage_;
    QString currentFontName_;
    QString currentImageFilename_;
    QString currentImageCompleFilenamePath_;
    std::optional<QString> textCommentString_;
    float currentImageWidth_ = 640;
    float currentImageHeight_ = 480;
    float currentMagnificationLevel_ = 1.0f;
    float currentDigitalZoom_ = 1.0f;
    float calibrationSettingAdjustedMagnification_ = 0;
    bool calibrationInProgress_ = false;
    bool calibrationCurrentlySelected_ = false;
    // The calibration item in use, which the popup shows after item 1 opened the manager.
    int appliedCalibrationIndex_ = 0;
    bool pictureRead_ = false;
    double jpegQuality_ = 0.9;

    float gridLinePitch_ = 1.0f;
    int gridLinePitchUnit_ = 0;

    std::unique_ptr<FullScreenWindow> fullScreenWindow_;
    QRect measurementViewRect_;
    bool measurementViewIsFullScreen_ = false;
    QSizeF border_{16, 132};
    float currentImageRatio_ = 4.0f / 3.0f;
};

} // namespace kelvarion
