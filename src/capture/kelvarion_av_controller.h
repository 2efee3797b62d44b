#pragma once

#include "capture/capture_device.h"
#include "capture/capture_recorder.h"
#include "capture/capture_session.h"
#include "capture/capture_system.h"
#include "capture/color_filter_chain.h"
#include "capture/frame_mailbox.h"
#include "capture/frame_sink.h"
#include "capture/kelvarion_time_stamp.h"
#include "capture/still_image_output.h"
#include "capture/video_data_output.h"
#include "capture/video_format.h"
#include "platform/notification_center.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarion {

// The capture engine of the camera being shown: chooses the capture device for a USB device
// record, builds the capture session, lists and switches the camera's video formats, and runs the
// frame path (live frames to the live view's frame sink, the movie side and stills; stills and
// frozen frames). Closing stops the stream, joins the capture queue and cancels pending stills,
// so no frame or still reaches the controller, the sink or the movie side afterwards.
// Work it hands to the main thread is queued with the controller as context and does nothing
// once it is closed. Thread: main; captureOutput() runs on the capture queue, still completions
// on the system's still-completion queue.
class KelvarionAVController final : public QObject, private VideoDataOutputDelegate {
public:
    // initWithDevice:currentAVIndex: with the USB device record ("QeltUSBLocationID",
    // "QeltVendorID", "QeltProductID") and the capture-device index to pass over in the partial
    // match (-1 at start-up). The system must outlive the controller.
    KelvarionAVController(const QVariantMap& deviceRecord, qint64 currentAVIndex,
                          CaptureSystem& system);
    ~KelvarionAVController() override; // closeVideoDevice() when the owner has not
    KelvarionAVController(const KelvarionAVController&) = delete;
    KelvarionAVController& operator=(const KelvarionAVController&) = delete;

    // Position of the chosen device in the device list at creation; -1 when none was chosen.
    qint64 currentVideoDeviceIndex() const { return currentVideoDeviceIndex_; }
    std::int32_t pid() const { return pid_; }

    void shutDown();
    void closeVideoDevice();
    bool isClosed() const { return closed_; }

    // The video formats the frame path can decode, with their positions in all of the device's
    // formats; nothing without a selected device or without a format to show, an empty list when
    // the product filter hides them all.
    std::optional<std::vector<VideoFormat>> getVideoFormats() const;
    // The active format, without a position; nothing without one.
    std::optional<VideoFormat> getCurrentFormat() const;
    // Activates the selected device's format at this position; a position outside the list, or
    // of a format that cannot be shown, does nothing.
    void changeVideoFormat(qint64 index);

    void refreshDevices();
    const std::vector<CaptureDevicePtr>& videoDevices() const { return videoDevices_; }
    CaptureDevicePtr selectedVideoDevice() const { return selectedDevice_; }
    void setSelectedVideoDevice(CaptureDevicePtr device);
    std::optional<CaptureDeviceFormat> videoDeviceFormat() const;
    void setVideoDeviceFormat(int formatIndex);

    // Recording: forwarded to the movie side, when there is one.
    void setRecordingRealTime(const QVariantMap& settings);
    void setRecordingTimeLapse(const QVariantMap& settings);
    void stopRecordingNow();
    CaptureRecorder* recorder() const { return recorder_.get(); }

    // Frame path.
    // A still of the next frame, posted as "Kelvarion Image Captured Notification" (a QImage,
    // colour-adjusted once colour adjustment has been opened) on the still-completion queue;
    // while the sink shows the frame this controller froze, a still of that frame.
    void captureImage();
    // A still of the next frame, unadjusted, given to the sink's setFreezeImage().
    void freezeImage();
    // apply: the colour sheet is open, and the sink's content filters follow it per frame. Once
    // the sheet's published chain is given, frames, stills and movie frames pass through it.
    void setApplyColorAdjustment(bool apply, std::shared_ptr<const PublishedColorChain> colorChain);
    bool applyColorAdjustment() const { return applyColorAdjustment_; }
    // Gives the live view's sink the frames (through its mailbox) and starts the session. Once,
    // right after creation; null: frames go to the movie side and stills only.
    void setMicroscopeView(FrameSink* sink);
    void setDrawLiveTimeStamp(bool draw) { drawLiveTimeStamp_ = draw; }
    bool drawLiveTimeStamp() const { return drawLiveTimeStamp_; }

    // For the movie side.
    StillImageOutput* stillImageOutput() const { return stillImageOutput_.get(); }
    VideoDataOutput* videoDataOutput() const { return videoDataOutput_.get(); }
    CaptureSession* session() const { return session_.get(); }
    // The chain frames pass through; nullptr until colour adjustment has been opened.
    ColorFilterChainPtr colorChain() const;
    const DateFormatter& timeStampFormatter() const { return timeStampFormatter_; }

    static constexpr char kCaptureQueueSuffix[] = ".CaptureDispatchQueue";

private:
    bool captureOutput(VideoDataOutput& output, SampleBuffer& sample) override;
    void observe(const char* name, std::function<void(const Notification&)> handler);
    // Runs the task on the main thread unless the controller is closed or gone by then.
    void onMain(std::function<void()> task);
    void startWithADecodableFormat();

    CaptureSystem& system_;
    const CaptureSystem::MainQueue mainQueue_;
    std::vector<CaptureDevicePtr> videoDevices_;
    CaptureDevicePtr selectedDevice_; // the device of the session's input
    std::unique_ptr<CaptureSession> session_;
    std::vector<ObserverRegistration> observers_;
    std::shared_ptr<VideoDataOutput> videoDataOutput_;
    std::unique_ptr<StillImageOutput> stillImageOutput_;
    std::unique_ptr<CaptureRecorder> recorder_;
    std::atomic<bool> applyColorAdjustment_{false};
    std::atomic<bool> drawLiveTimeStamp_{false};
    // The sheet's chain as the capture queue reads it; every source ever given stays owned here
    // so the pointer is valid for the controller's life.
    std::atomic<const PublishedColorChain*> colorChain_{nullptr};
    std::vector<std::shared_ptr<const PublishedColorChain>> colorChainOwners_; // main thread
    // The live view (its frame sink) while its object exists (main thread), and its mailbox,
    // which the capture queue posts to.
    FrameSink* liveDrawView() const { return drawViewObject_ ? drawView_ : nullptr; }
    FrameSink* drawView_ = nullptr;
    QPointer<QObject> drawViewObject_;
    std::shared_ptr<FrameMailbox> frameMailbox_;
    // The still of the frame last frozen, and the picture the sink was given for it (main
    // thread): a snapshot saves it while the sink still shows that picture.
    std::shared_ptr<const StillImage> frozenStill_;
    QImage frozenImage_;
    qint64 currentVideoDeviceIndex_ = -1;
    std::int32_t pid_ = 0;
    KelvarionTimeStamp kelvarionTimeStamp_;
    DateFormatter timeStampFormatter_;
    bool closed_ = false;
};

} // namespace kelvarion
