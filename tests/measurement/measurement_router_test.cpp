// The measurement routing with fake windows, calibration window, live overlay and picture grid,
// over a real picture library in a temporary pictures folder.
#include "library/image_clips_data_manager.h"
#include "measurement/calibration_window_access.h"
#include "measurement/live_overlay_access.h"
#include "measurement/magnifying_glass_controller.h"
#include "measurement/magnifying_glass_view.h"
#include "measurement/measurement_router.h"
#include "measurement/picture_grid_access.h"
#include "measurement/routed_measurement_window.h"
#include "measurement_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kelvarion;

namespace {

// Wraps a name constant as a QString so that it can serve as a dictionary key, an action value or
// a notification name.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Records every call the routing makes, in order, as "name(arguments)".
class FakeWindow final : public QObject, public RoutedMeasurementWindow {
public:
    // The log and the center are borrowed from the fixture. Both are declared there before the
    // router that owns the windows, so they outlive any window still open when a test ends.
    FakeWindow(QStringList& log, NotificationCenter& center)
        : log_(log)
        , center_(center) {}

    // The window's identity towards the routing: performClose() posts this same pointer, and the
    // tests pass it in when they name a window.
    QObject* notificationObject() override { return this; }
    QString imageFilename() const override { return fileName; }
    QWidget* window() const override { return windowWidget; }
    void centerWindow() override { log_ << "centerWindow"; }
    void makeUIAdjustements(int pid) override {
        // Product IDs are logged in base 16 without a prefix, so 0x9AD reads "9ad" in the expected
        // strings.
        log_ << QString("makeUIAdjustements(%1)").arg(pid, 0, 16);
    }
    void showWindow() override { log_ << "showWindow"; }
    void setFontName(const QString& name) override { log_ << "setFontName(" + name + ")"; }
    // QColor::name() gives "#rrggbb" in lower case, the form the expected colour entries use.
    void setTextColor(const QColor& c) override { log_ << "setTextColor(" + c.name() + ")"; }
    void setTimeStampColor(const QColor& c) override {
        log_ << "setTimeStampColor(" + c.name() + ")";
    }
    void setDrawingToolsColor(const QColor& c) override {
        log_ << "setDrawingToolsColor(" + c.name() + ")";
    }
    void setMeasurementToolsColor(const QColor& c) override {
        log_ << "setMeasurementToolsColor(" + c.name() + ")";
    }
    void setMeasurementTextColor(const QColor& c) override {
        log_ << "setMeasurementTextColor(" + c.name() + ")";
    }
    void setGridLineColor(const QColor& c) override {
        log_ << "setGridLineColor(" + c.name() + ")";
    }
    void setTextLabelPosition(const QPointF& p) override {
        log_ << QString("setTextLabelPosition(%1,%2)").arg(p.x()).arg(p.y());
    }
    void setTextLabelSecondPosition(const QPointF& p) override {
        log_ << QString("setTextLabelSecondPosition(%1,%2)").arg(p.x()).arg(p.y());
    }
    void setTextCommentPosition(const QPointF& p) override {
        log_ << QString("setTextCommentPosition(%1,%2)").arg(p.x()).arg(p.y());
    }
    void openThisImageFile(const QString& path) override {
        // Keeps the part after the last slash, so ".../A/x.png" becomes "x.png". imageFilename()
        // answers with it from here on, and it prefixes the log entries of tests that need to tell
        // several windows apart.
        fileName = path.section('/', -1);
        log_ << "openThisImageFile(" + path + ")";
    }
    void setDigitalZoom(float z) override { log_ << QString("setDigitalZoom(%1)").arg(z); }
    void setMagnification(float m) override { log_ << QString("setMagnification(%1)").arg(m); }
    void setAdjustedMagnification(float m, bool update) override {
        // QString::arg() turns the bool into a number, so false appears as 0.
        log_ << QString("setAdjustedMagnification(%1,%2)").arg(m).arg(update);
    }
    void setTextComment(const std::optional<QString>& c) override {
        // Keeps an absent comment apart from an empty one: no value logs "setTextComment(nil)", an
        // empty string logs "setTextComment()".
        log_ << (c ? "setTextComment(" + *c + ")" : QString("setTextComment(nil)"));
    }
    void setProuctID(int pid) override { log_ << QString("setProuctID(%1)").arg(pid, 0, 16); }
    void createTextCommentController() override { log_ << "createTextCommentController"; }
    void setCalibrationSettings(const QVariantList* list) override {
        // Keeps the address rather than the contents, so that a test can check which list was
        // handed over.
        calibrations = list;
        log_ << "setCalibrationSettings";
    }
    void makeKeyAndOrderFront() override { log_ << "makeKeyAndOrderFront"; }
    void removeLoadingIndicatorAfterDelay() override { log_ << "removeLoadingIndicatorAfterDelay"; }
    void focusMeasurementView() override { log_ << "focusMeasurementView"; }
    bool isTextCommentsWindowVisible() const override { return commentSheetVisible; }
    void openTextCommentsWindow() override { log_ << fileName + ":openTextCommentsWindow"; }
    void addTextCommentTextField() override { log_ << fileName + ":addTextCommentTextField"; }
    void removeTextCommentTextField() override { log_ << fileName + ":removeTextCommentTextField"; }
    void setCalibratingDistance(bool on) override {
        log_ << fileName + QString(":setCalibratingDistance(%1)").arg(on);
    }
    bool measurementViewIsFullScreen() const override { return fullScreen; }
    void toggleMeasurementFullScreen() override {
        fullScreen = !fullScreen;
        log_ << fileName + ":toggleMeasurementFullScreen";
    }
    void performClose() override {
        // The request is logged before the decision below, so a window that refuses to close still
        // shows that it was asked.
        log_ << fileName + ":performClose";
        // With unsaved changes nothing is posted and the window stays in the routing. Otherwise
        // the fixture's observer hands the window to releaseMeasurementWindow() while this call is
        // still running, so the object has to survive until it returns.
        if (!unsavedChanges)
            center_.post(key(names::kReleaseMeasurementWindow),
                         QVariant::fromValue<QObject*>(this));
    }
    void setFontAttributes(const QFont& f) override {
        log_ << fileName + ":setFontAttributes(" + QString::number(f.pixelSize()) + ")";
    }
    void updateDisplayedColors() override { log_ << "updateDisplayedColors"; }
    void runPageLayoutForImage() override { log_ << fileName + ":runPageLayoutForImage"; }
    void printImage() override { log_ << fileName + ":printImage"; }

    // Empty until openThisImageFile() has run.
    QString fileName;
    // Not owned; null unless a test lends the window a widget of its own.
    QWidget* windowWidget = nullptr;
    const QVariantList* calibrations = nullptr;
    bool commentSheetVisible = false;
    bool fullScreen = false;
    bool unsavedChanges = false;

private:
    QStringList& log_;
    NotificationCenter& center_;
};

// Stands in for the calibration window. A test sets the flags by hand, as opening through the fake
// does not change them, and the calls go to a log of their own so that they can be checked apart
// from those of the measurement windows.
class FakeCalibration final : public CalibrationWindowAccess {
public:
    bool calibrationWindowExists() const override { return exists; }
    bool calibrationManagerIsOpened() const override { return opened; }
    void openCalibrationManager(const QString& name) override { log << "open(" + name + ")"; }
    // Answers and clears the request in one step, so a single request is met by one picture: the
    // first call gives true, the next false.
    bool takeCalibrationImageRequest() override { return std::exchange(request, false); }
    void setCalibrationImageName(const QString& name) override { log << "image(" + name + ")"; }
    void setMagnificationTextEntry(float m) override { log << QString("magnification(%1)").arg(m); }
    void setMeasurementUnitsText(int units) override { log << QString("units(%1)").arg(units); }
    void releaseCalibrationWindow() override {
        log << "release";
        // Clears both flags, so that a later closing tag finds no calibration window to release.
        exists = opened = false;
    }
    bool exists = false;
    bool opened = false;
    bool request = false;
    QStringList log;
};

class FakeOverlay final : public LiveOverlayAccess {
public:
    void detachFromMainWindow() override { log << "detach"; }
    void attachToMainWindow() override { log << "attach"; }
    void refreshLayout() override { log << "refresh"; }
    QStringList log;
};

// Cells two to a row, filled in order; the next picture goes into the row of the first empty cell.
class FakeGrid final : public PictureGridAccess {
public:
    // Integer division gives the row of the first empty cell: four files give row 2, which is
    // still empty, and five files also give row 2, which then already holds the fifth file.
    int getNextAvailableRow() const override { return int(files.size()) / 2; }
    QString getFilenameAtRow(int row, int column) const override {
        // Row by row, two cells each: row 1, column 1 is index 3.
        const std::size_t i = std::size_t(row) * 2 + std::size_t(column);
        // A cell past the last file reads as a null string; with five files that is the case for
        // row 2, column 1.
        return i < files.size() ? files[i] : QString();
    }
    void updateChangedImageThumbnailAtRow(int row, int column, const QString& t) override {
        updates << QString("%1,%2:%3").arg(row).arg(column).arg(t);
    }
    std::vector<QString> files;
    QStringList updates;
};

// Builds a router whose services are lambdas over the fixture's members. A test can therefore
// change windowsCanBeMade, cameraProductId or liveMagnification after construction and the router
// meets the new value at its next call. Tests act on the router directly or through a notification
// dictionary, then compare the logs of the fakes.
class Routing : public ::testing::Test {
protected:
    Routing() {
        // The process state is shared by all tests in the process. Resetting it here and in the
        // destructor keeps a setting such as the font name from reaching the next test.
        processState().reset();
        MeasurementRouter::Services services;
        services.makeWindow = [this]() -> std::unique_ptr<RoutedMeasurementWindow> {
            // Lets a test play the case where no window can be made.
            if (!windowsCanBeMade)
                return nullptr;
            auto window = std::make_unique<FakeWindow>(log, center);
            // Ownership goes to the router with the return value; the raw pointer stays behind so
            // that a test can reach the window. It must not be dereferenced once the released
            // window has been deleted.
            made.push_back(window.get());
            return window;
        };
        services.imageLibrary = [this] {
            return &library;
        };
        services.cameraProductId = [this] {
            return cameraProductId;
        };
        // The address of the member is passed, and the windows are expected to receive this very
        // address.
        services.calibrationSettings = &calibrations;
        services.settings = &settings;
        services.liveMagnification = [this] {
            return liveMagnification;
        };
        services.setLiveMagnification = [this](float m) {
            liveMagnification = m;
        };
        services.center = &center;
        // The services are moved in, so the local struct must not be used after this line.
        router = std::make_unique<MeasurementRouter>(std::move(services));
        // The three fakes are passed by address and stay owned by the fixture, which declares them
        // before the router and so destroys them after it.
        router->setCalibrationWindow(&calibration);
        router->setLiveOverlay(&overlay);
        router->setPictureGrid(&grid);
        // The application controller's part: the two release notifications reach the routing.
        observers.emplace_back(
            center, key(names::kReleaseMeasurementWindow),
            [this](const Notification& n) { router->releaseMeasurementWindow(n.object); });
        // The object of this notification is a text tag such as "liveOverlayMeasurement-open_1",
        // not a window pointer as in the one above.
        observers.emplace_back(
            center, key(names::kReleaseThisWindow),
            [this](const Notification& n) { router->releaseThisWindow(n.object.toString()); });
    }
    ~Routing() override {
        // The observers go first: their callbacks use the router, so none may fire while it is
        // being torn down.
        observers.clear();
        router.reset();
        // No event loop runs in these tests, so objects scheduled with deleteLater() are deleted
        // by this call. It has to happen here, while the log and the center that the windows refer
        // to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processState().reset();
    }

    // Composes a path inside the temporary folder; no file is created there.
    QString picture(const QString& album, const QString& name) const {
        return folder.filePath(album + "/" + name);
    }
    // Returns the window made for this call, or null if none was made. Null covers two cases: the
    // picture already has a window, or the factory gave none. The growth of the list of made
    // windows tells whether there is a new one.
    FakeWindow* open(const QString& path) {
        const std::size_t before = made.size();
        router->openThisMeasurementImage(path);
        return made.size() > before ? made.back() : nullptr;
    }
    void post(const QVariantMap& data) { router->updateMeasurementData(data); }
    // A picture without a record gives an empty map, so its values read as invalid instead of
    // stopping the test.
    QVariantMap recordOf(const QString& path) const {
        return library.imageDataForFilename(path).value_or(QVariantMap());
    }
    // The dictionary that reports a window becoming main, with the view the magnifier is to show.
    // The view travels as a QObject pointer inside the QVariant.
    QVariantMap becameMain(MagnifyingGlassView& view) const {
        return {{key(names::kMeasurementAction), key(names::kUpdateMagnifyingGlassContent)},
                {key(names::kMagnifyingGlassViewID), QVariant::fromValue<QObject*>(&view)}};
    }

    // Must stay declared before the library, which takes the folder's path while it is
    // constructed. Being destroyed last, the folder also outlasts the library.
    QTemporaryDir folder;
    NotificationCenter center;
    ImageClipsDataManager library{folder.path()};
    SettingsStore settings;
    QVariantList calibrations;
    FakeCalibration calibration;
    FakeOverlay overlay;
    FakeGrid grid;
    QStringList log;
    // Windows in the order they were made, not owned; entries stay after a release.
    std::vector<FakeWindow*> made;
    bool windowsCanBeMade = true;
    // The camera in use; its ID takes the place of a product ID that a picture's record does not
    // supply.
    int cameraProductId = 0x9E0;
    float liveMagnification = 0;
    std::unique_ptr<MeasurementRouter> router;
    // Declared after the router, so that member destruction too would end the observers before it.
    std::vector<ObserverRegistration> observers;
};

} // namespace

// Compares the complete log, so an added, dropped or swapped call fails the test, not just a wrong
// value.
TEST_F(Routing, APictureWithARecordOpensInTheSetUpOrder) {
    const QString path = picture("A", "x.png");
    // A record is given as a list by position: path, time stamp, digital zoom, magnification,
    // product ID, text comment, device serial number.
    library.addNewImageData({path, "20240828_140509123", 2.0f, 1.5f, 0x9AD, "seen", ""});
    processState().fontNameSetting.set("Helvetica");
    FakeWindow* window = open(path);
    ASSERT_NE(window, nullptr);
    // The zoom is set twice: to 1 once the file is open, then to the 2 of the record. The
    // magnification of 1.5 differs from 1, so it is passed on as well, and the adjusted one
    // follows with its update flag off.
    const QStringList expected{
        "centerWindow",
        "makeUIAdjustements(9ad)",
        "showWindow",
        "setFontName(Helvetica)",
        "setTextColor(#00cc00)",
        "setTimeStampColor(#00cc00)",
        "setDrawingToolsColor(#0000cc)",
        "setMeasurementToolsColor(#cc0000)",
        "setMeasurementTextColor(#cc0000)",
        "setGridLineColor(#cccc00)",
        "setTextLabelPosition(0,30)",
        "setTextLabelSecondPosition(0,60)",
        "setTextCommentPosition(0,90)",
        "openThisImageFile(" + path + ")",
        "setDigitalZoom(1)",
        "setDigitalZoom(2)",
        "setMagnification(1.5)",
        "setAdjustedMagnification(1.5,0)",
        "setTextComment(seen)",
        "setProuctID(9ad)",
        "createTextCommentController",
        "setCalibrationSettings",
        "makeKeyAndOrderFront",
        "removeLoadingIndicatorAfterDelay",
        "focusMeasurementView",
    };
    EXPECT_EQ(log, expected);
    // The application's own list, not a copy.
    EXPECT_EQ(window->calibrations, &calibrations);
    EXPECT_EQ(router->count(), 1u);
}

// The IDs for the UI adjustments and for the window are checked separately because they can
// differ: a record with product 0 gives the camera's 0x9E0 to the first and its own 0 to the
// second.
TEST_F(Routing, ProductIdAndMagnificationComeFromTheRecordOrTheCamera) {
    struct Case {
        const char* name;
        std::optional<QVariantList> record; // without the path
        QString adjustments, windowProductId;
        // Whether setMagnification is expected at all; a magnification of 1.0 or an unusable one
        // gives no such call.
        bool magnification;
    };
    // The last case has a zoom that is not a number, an infinite magnification, a product ID one
    // above 0xFFFF and a number as comment. The camera's ID then serves for the adjustments, the
    // window gets 0, and the comment is nil.
    const Case cases[] = {
        {"no record", std::nullopt, "makeUIAdjustements(9e0)", "setProuctID(9e0)", false},
        {"record of product 0", QVariantList{"", 1.0f, 50.0f, 0, "", ""}, "makeUIAdjustements(9e0)",
         "setProuctID(0)", true},
        {"magnification 1.0", QVariantList{"", 1.0f, 1.0f, 0x611, "", ""},
         "makeUIAdjustements(611)", "setProuctID(611)", false},
        // Read from a file: values out of their range count as absent.
        {"values out of range", QVariantList{"", qQNaN(), qInf(), 0x10000, 7, ""},
         "makeUIAdjustements(9e0)", "setProuctID(0)", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below look for entries anywhere in the log, so what the previous case left
        // there has to go.
        log.clear();
        // A fresh file name per case (p0.png, p1.png and so on) is needed, because a repeated one
        // would just show the earlier window and open() would return null.
        const QString path = picture("A", QString("p%1.png").arg(n++));
        // Joining the two lists puts the path in front of the six values of the case.
        if (c.record)
            library.addNewImageData(QVariantList{path} + *c.record);
        ASSERT_NE(open(path), nullptr);
        EXPECT_TRUE(log.contains(c.adjustments));
        EXPECT_TRUE(log.contains(c.windowProductId));
        // The filter looks for the text inside the entries; "setAdjustedMagnification" does not
        // contain "setMagnification" and so does not count.
        EXPECT_EQ(log.filter("setMagnification").isEmpty(), !c.magnification);
        // One call comes from opening the file and a second from the record, even where the
        // record's zoom is unusable.
        EXPECT_EQ(log.filter("setDigitalZoom").size(), c.record ? 2 : 1);
        // Index 4 is the text comment, one place lower than in a full record because the path is
        // left out here.
        const QVariant comment = c.record ? c.record->at(4) : QVariant();
        // The type decides, not whether the value could be converted: the number 7 counts as no
        // comment, while an empty string is passed on as an empty comment.
        EXPECT_TRUE(log.contains(comment.typeId() == QMetaType::QString
                                     ? "setTextComment(" + comment.toString() + ")"
                                     : QString("setTextComment(nil)")));
    }
}

// Windows are matched by file name alone, so x.png in album B finds the window already opened for
// x.png in album A and merely shows it again.
TEST_F(Routing, APictureOpensOncePerFileNameWhicheverAlbumItIsIn) {
    ASSERT_NE(open(picture("A", "x.png")), nullptr);
    log.clear();
    EXPECT_EQ(open(picture("B", "x.png")), nullptr);
    EXPECT_EQ(log, QStringList{"showWindow"});
    EXPECT_EQ(router->count(), 1u);
    // A window that cannot be made leaves everything as it was.
    windowsCanBeMade = false;
    // A new file name is needed here, as x.png would find its open window and never ask the
    // factory.
    EXPECT_EQ(open(picture("A", "y.png")), nullptr);
    EXPECT_EQ(router->count(), 1u);
}

// The request is used up by the first picture opened, so the second opens as an ordinary one and
// adds nothing to the calibration log.
TEST_F(Routing, ThePictureForCalibrationGoesToTheCalibrationWindow) {
    calibration.exists = true;
    calibration.request = true;
    ASSERT_NE(open(picture("A", "cal.png")), nullptr);
    EXPECT_EQ(calibration.log, QStringList{"image(cal.png)"});
    EXPECT_FALSE(calibration.request);
    ASSERT_NE(open(picture("A", "next.png")), nullptr);
    EXPECT_EQ(calibration.log.size(), 1);
}

TEST_F(Routing, CommentsAndMagnificationsReachTheRecordOrMakeOne) {
    const QString known = picture("A", "known.png");
    const QString unknown = picture("A", "unknown.png");
    library.addNewImageData({known, "20240828_140509123", 1.0f, 20.0f, 0x9E0, "", ""});
    // It is enough for the window to exist for a new magnification to reach it; the opened flag
    // stays false throughout this test.
    calibration.exists = true;

    post({{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
          {key(names::kMeasurementFilename), known},
          {key(names::kMeasurementCommentData), "dust"}});
    EXPECT_EQ(recordOf(known).value(key(names::kTextComment)).toString(), "dust");
    post({{key(names::kMeasurementAction), key(names::kUpdateMagnificationLevel)},
          {key(names::kMeasurementFilename), known},
          {key(names::kMeasurementMagData), QVariant::fromValue(60.0f)}});
    EXPECT_FLOAT_EQ(recordOf(known).value(key(names::kMagnification)).toFloat(), 60.0f);
    EXPECT_EQ(calibration.log, QStringList{"magnification(60)"});
    // Both updates changed the record in place instead of adding one.
    EXPECT_EQ(library.imageClipsData()->size(), 1);

    post({{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
          {key(names::kMeasurementFilename), unknown},
          {key(names::kMeasurementCommentData), "new"}});
    post({{key(names::kMeasurementAction), key(names::kUpdateMagnificationLevel)},
          {key(names::kMeasurementFilename), picture("A", "other.png")},
          {key(names::kMeasurementMagData), QVariant::fromValue(40.0f)}});
    const QVariantList& records = *library.imageClipsData();
    ASSERT_EQ(records.size(), 3);
    // A record made on the way holds defaults around the value that was sent: zoom 1,
    // magnification 1, product 0 and empty texts. The second one differs in having the
    // magnification of 40 and no comment.
    const QVariantList first{unknown, "", 1.0, 1.0, 0, "new", ""};
    const QVariantList second{picture("A", "other.png"), "", 1.0, 40.0, 0, "", ""};
    const char* const keys[] = {names::kImageFilename,     names::kTimeStamp, names::kDigtalZoom,
                                names::kMagnification,     names::kProductID, names::kTextComment,
                                names::kDeviceSerialNumber};
    // Compares as text, so that a float in the record and a double in the expectation both read
    // "1" or "40". Record 0 is the known picture, hence the indices 1 and 2.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(records[1].toMap().value(key(keys[i])).toString(), first[i].toString()) << i;
        EXPECT_EQ(records[2].toMap().value(key(keys[i])).toString(), second[i].toString()) << i;
    }
    // The calibration window hears only of pictures with a record.
    EXPECT_EQ(calibration.log.size(), 1);

    // A dictionary without the key its action needs changes nothing.
    post({{key(names::kMeasurementAction), key(names::kUpdateTextComent)},
          {key(names::kMeasurementFilename), known}});
    // Here the key is present but holds text. QVariant could convert "70" to a number, so the
    // magnification staying at 60 shows that the type matters.
    post({{key(names::kMeasurementAction), key(names::kUpdateMagnificationLevel)},
          {key(names::kMeasurementFilename), known},
          {key(names::kMeasurementMagData), "70"}});
    EXPECT_EQ(recordOf(known).value(key(names::kTextComment)).toString(), "dust");
    EXPECT_FLOAT_EQ(recordOf(known).value(key(names::kMagnification)).toFloat(), 60.0f);
    EXPECT_EQ(library.imageClipsData()->size(), 3);
}

TEST_F(Routing, CalibrationActionsReachTheCalibrationWindowOnlyWhileItIsOpen) {
    FakeWindow* a = open(picture("A", "a.png"));
    FakeWindow* b = open(picture("A", "b.png"));
    ASSERT_TRUE(a && b);
    log.clear();
    post({{key(names::kMeasurementAction), key(names::kOpenCalibrationManager)},
          {key(names::kMeasurementFilename), "a.png"}});
    // Sent while the calibration manager is not open, so it is dropped: the log below holds the
    // open request alone.
    post({{key(names::kMeasurementAction), key(names::kUpdateCalibrationUnits)},
          {key(names::kMeasurementUnits), 2}});
    EXPECT_EQ(calibration.log, QStringList{"open(a.png)"});
    calibration.opened = calibration.exists = true;
    post({{key(names::kMeasurementAction), key(names::kUpdateCalibrationUnits)},
          {key(names::kMeasurementUnits), 2}});
    EXPECT_EQ(calibration.log.last(), "units(2)");

    // Cancelling ends distance calibration in both open windows, in the order they were opened.
    post({{key(names::kMeasurementAction), key(names::kCancelCalibration)}});
    EXPECT_EQ(log,
              (QStringList{"a.png:setCalibratingDistance(0)", "b.png:setCalibratingDistance(0)"}));
    log.clear();
    // The closing tag does the same for the measurement windows and also releases the calibration
    // window, which clears the fake's flags.
    router->releaseThisWindow(key(names::kTagCalibrationClosed));
    EXPECT_EQ(log,
              (QStringList{"a.png:setCalibratingDistance(0)", "b.png:setCalibratingDistance(0)"}));
    EXPECT_EQ(calibration.log.last(), "release");
    // Closed once: a second tag finds no calibration window.
    log.clear();
    router->releaseThisWindow(key(names::kTagCalibrationClosed));
    EXPECT_TRUE(log.isEmpty());
}

// Five pictures fill rows 0 and 1 and one cell of row 2. The next available row is then 2 as well,
// so a search that stopped before that row would miss 4.png.
TEST_F(Routing, ARewrittenThumbnailReachesItsCellTheNewestOfAnOddCountIncluded) {
    for (int i = 0; i < 5; ++i)
        grid.files.push_back(picture("A", QString("%1.png").arg(i)));
    const auto rewritten = [&](const QString& path) {
        post({{key(names::kMeasurementAction), key(names::kUpdateThumbnail)},
              {key(names::kMeasurementFilename), path},
              {key(names::kMeasurementThumbnailFilename), "/tn/t.jpg"}});
    };
    rewritten(picture("A", "4.png")); // alone in row 2, the row the next picture goes into
    rewritten(picture("A", "3.png"));
    // Cells are matched by full path, unlike windows: 3.png is in the grid, but from album A.
    rewritten(picture("B", "3.png")); // not in the grid
    EXPECT_EQ(grid.updates, (QStringList{"2,0:/tn/t.jpg", "1,1:/tn/t.jpg"}));
}

// Covers what happens to the live magnification for device 1 and for another device, in memory and
// in the settings.
TEST_F(Routing, TheLiveMagnificationIsKeptForTheCameraInUse) {
    const auto stored = [&] {
        const QVariantMap pref =
            settings.dictionaryForKey(key(names::pref::kLiveMagnificationLevel));
        // Plain bytes, no archive.
        const QVariant value = pref.value(key(names::kMagLevelPIDFirstDevice));
        EXPECT_EQ(value.typeId(), QMetaType::QByteArray);
        const QByteArray bytes = value.toByteArray();
        EXPECT_EQ(bytes.size(), 8);
        EXPECT_EQ(pref.size(), 1);
        // The eight bytes are a little-endian float followed by a little-endian 32-bit integer:
        // the magnification, then the product ID of the camera.
        return std::pair(qFromLittleEndian<float>(bytes.constData()),
                         qFromLittleEndian<qint32>(bytes.constData() + 4));
    };
    const auto posted = [&](float magnification, int device) {
        post({{key(names::kMeasurementAction), key(names::kUpdateLiveMagnificationLevel)},
              {key(names::kMeasurementMagData), QVariant::fromValue(magnification)},
              {key(names::kWindowDeviceNumber), device}});
    };
    posted(35.5f, 1);
    EXPECT_FLOAT_EQ(liveMagnification, 35.5f);
    EXPECT_EQ(stored(), std::pair(35.5f, 0x9E0));
    cameraProductId = 0x9E1;
    // The 80 of device 2 is not taken over, yet the setting is written again: it now pairs the
    // kept 35.5 with 0x9E1, the ID of the camera in use at that moment.
    posted(80.0f, 2);
    EXPECT_FLOAT_EQ(liveMagnification, 35.5f);
    EXPECT_EQ(stored(), std::pair(35.5f, 0x9E1));
}

TEST_F(Routing, UnknownActionsAndObjectsChangeNothing) {
    const QString known = picture("A", "known.png");
    library.addNewImageData({known, "", 1.0f, 20.0f, 0x9E0, "old", ""});
    ASSERT_NE(open(known), nullptr);
    log.clear();
    // Four objects that must be ignored: a dictionary with an unknown action, one with no action,
    // a valid action name sent as bare text instead of in a dictionary, and an empty variant.
    for (const QVariant& object :
         {QVariant(QVariantMap{{key(names::kMeasurementAction), "RemoveEverything"},
                               {key(names::kMeasurementFilename), known},
                               {key(names::kMeasurementCommentData), "x"}}),
          QVariant(QVariantMap{{key(names::kMeasurementFilename), known}}),
          QVariant(QString(names::kCancelCalibration)), QVariant()})
        router->updateMeasurementData(object);
    // Well-formed overlay tags for device 2, a tag of an unknown window and an empty tag; the
    // overlay belongs to device 1, so none of them may reach it.
    for (const char* tag : {"liveOverlayMeasurement-open_2", "liveOverlayMeasurement-closed_2",
                            "liveOverlayMeasurement-refresh_2", "somewindow-closed", ""})
        router->releaseThisWindow(tag);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(overlay.log.isEmpty());
    EXPECT_EQ(router->whichLiveMeasurementOverlayActive(), 0);
    EXPECT_EQ(recordOf(known).value(key(names::kTextComment)).toString(), "old");
    EXPECT_EQ(library.imageClipsData()->size(), 1);
}

TEST_F(Routing, LiveOverlayTagsCountTheOverlaysOfDeviceOne) {
    std::vector<std::int32_t> counts;
    QObject::connect(router.get(), &MeasurementRouter::liveOverlayCountChanged,
                     [&](std::int32_t count) { counts.push_back(count); });
    // Opening twice, with a refresh between, and closing once gives the counts 1, 2, 1. The
    // refresh reaches the overlay but does not change the count, so it sends no signal.
    router->releaseThisWindow("liveOverlayMeasurement-open_1");
    router->releaseThisWindow("liveOverlayMeasurement-refresh_1");
    router->releaseThisWindow("liveOverlayMeasurement-open_1");
    router->releaseThisWindow("liveOverlayMeasurement-closed_1");
    EXPECT_EQ(overlay.log, (QStringList{"attach", "refresh", "attach", "detach"}));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 1}));
}

TEST_F(Routing, CommentNotificationsReachOnlyTheirOwnOpenWindow) {
    FakeWindow* a = open(picture("A", "a.png"));
    FakeWindow* b = open(picture("A", "b.png"));
    ASSERT_TRUE(a && b);
    log.clear();
    // The sheet of b is already showing, so the request to open it below must not add a second
    // opening to the log.
    b->commentSheetVisible = true;
    QObject stranger;
    // The casts give the list one element type; the last object belongs to no window and must be
    // ignored.
    for (QObject* object : {static_cast<QObject*>(a), static_cast<QObject*>(b), &stranger})
        router->openMeasurementTextComment(QVariant::fromValue(object));
    const auto field = [&](QObject* window, const QString& action) {
        router->measurementTextCommentTextFieldAction(
            QVariantMap{{key(names::kCommentTextFieldAction), action},
                        {key(names::kMeasurementController), QVariant::fromValue(window)}});
    };
    field(b, key(names::kAddTextEntryComment));
    field(a, key(names::kRemoveTextEntryComment));
    // An action that is neither add nor remove, sent to an open window, so that the action alone
    // is the reason nothing happens.
    field(a, "ToggleTextEntryComment");
    field(&stranger, key(names::kAddTextEntryComment));
    EXPECT_EQ(log, (QStringList{"a.png:openTextCommentsWindow", "b.png:addTextCommentTextField",
                                "a.png:removeTextCommentTextField"}));
}

// Closing a window takes it out of the router's list in the middle of the loop. Walking the live
// list by index would skip one: with a gone, b moves to place 0 and place 1 is already c. The log
// shows that all three were asked.
TEST_F(Routing, ClosingAllGoesThroughACopyAndReleasesAtTheWindowsLastPlace) {
    FakeWindow* a = open(picture("A", "a.png"));
    FakeWindow* b = open(picture("A", "b.png"));
    FakeWindow* c = open(picture("A", "c.png"));
    ASSERT_TRUE(a && b && c);
    // This window refuses to close and so is the one left at the end.
    b->unsavedChanges = true;
    std::vector<RoutedMeasurementWindow*> released;
    QObject::connect(router.get(), &MeasurementRouter::windowReleased,
                     [&](RoutedMeasurementWindow* w) { released.push_back(w); });
    // A QPointer turns null when its object is destroyed, which shows the moment of deletion
    // without touching the object.
    QPointer<QObject> gone(a);
    log.clear();
    router->performCloseAll();
    EXPECT_EQ(log, (QStringList{"a.png:performClose", "b.png:performClose", "c.png:performClose"}));
    EXPECT_EQ(released, (std::vector<RoutedMeasurementWindow*>{a, c}));
    ASSERT_EQ(router->count(), 1u);
    EXPECT_EQ(router->windows().front().get(), b);
    // Released from inside its own closing: it goes once that has returned.
    EXPECT_FALSE(gone.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // A release that names no open window changes nothing.
    EXPECT_EQ(router->releaseMeasurementWindow(QVariant::fromValue<QObject*>(a)), 1u);
}

TEST_F(Routing, EscLeavesTheFirstFullScreenWindowAndFontsGoToTheWindowsShownInFront) {
    FakeWindow* a = open(picture("A", "a.png"));
    FakeWindow* b = open(picture("A", "b.png"));
    ASSERT_TRUE(a && b);
    // With no window in full screen, nothing is toggled and the result is false.
    EXPECT_FALSE(router->leaveFullScreen());
    b->fullScreen = true;
    log.clear();
    EXPECT_TRUE(router->leaveFullScreen());
    EXPECT_EQ(log, QStringList{"b.png:toggleMeasurementFullScreen"});
    QWidget front;
    // The window of a stays null, so a does not belong to the widget in front and must not get the
    // font.
    b->windowWidget = &front;
    QFont font;
    font.setPixelSize(19);
    log.clear();
    router->setFontOfWindowsIn(&front, font);
    EXPECT_EQ(log, QStringList{"b.png:setFontAttributes(19)"});
}

// Follows two pieces of state with different lifetimes: the magnifier itself, which goes when the
// user closes it or the last measurement window is released, and the choice to show it, which
// changes when the user closes or reopens it.
TEST_F(Routing, TheMagnifierFollowsTheMainWindowUntilTheUserClosesIt) {
    FakeWindow* a = open(picture("A", "a.png"));
    FakeWindow* b = open(picture("A", "b.png"));
    ASSERT_TRUE(a && b);
    // The views live on the stack, while a Qt parent deletes its children. The magnifier therefore
    // has to give a view back before it is deleted.
    MagnifyingGlassView viewA, viewB;
    EXPECT_EQ(router->magnifyingGlassController(), nullptr);

    // The first window to become main creates the magnifier and shows it at once.
    post(becameMain(viewA));
    MagnifyingGlassController* magnifier = router->magnifyingGlassController();
    ASSERT_NE(magnifier, nullptr);
    EXPECT_TRUE(magnifier->window()->isVisible());
    EXPECT_EQ(magnifier->contentView(), &viewA);
    // The same controller is kept and its content exchanged, which is why the pointer fetched
    // above is used again.
    post(becameMain(viewB));
    EXPECT_EQ(magnifier->contentView(), &viewB);
    EXPECT_EQ(viewA.parentWidget(), nullptr); // back with its window, not the magnifier's

    // The user closes the magnifier: windows that become main no longer bring it back.
    magnifier->window()->close();
    EXPECT_EQ(router->magnifyingGlassController(), nullptr);
    EXPECT_FALSE(router->autoOpenMagnifyingGlassWindow());
    post(becameMain(viewA));
    // A new magnifier is made and given the view, but it stays hidden because the choice to show
    // it is now off. The pointer from before the closing is out of date, so the router is asked
    // again.
    ASSERT_NE(router->magnifyingGlassController(), nullptr);
    EXPECT_FALSE(router->magnifyingGlassController()->window()->isVisible());
    // The menu action does, with the window that became main last.
    router->openMagnifyingGlassWindow();
    EXPECT_TRUE(router->autoOpenMagnifyingGlassWindow());
    EXPECT_TRUE(router->magnifyingGlassController()->window()->isVisible());
    EXPECT_EQ(router->magnifyingGlassController()->contentView(), &viewA);

    // The last window's release takes the magnifier along but not the choice to show it.
    router->releaseMeasurementWindow(QVariant::fromValue<QObject*>(a));
    // Window b is still open, so the magnifier stays.
    EXPECT_NE(router->magnifyingGlassController(), nullptr);
    router->releaseMeasurementWindow(QVariant::fromValue<QObject*>(b));
    EXPECT_EQ(router->magnifyingGlassController(), nullptr);
    EXPECT_TRUE(router->autoOpenMagnifyingGlassWindow());
    // Runs the pending deletions while the views are still in scope, so that the check below holds
    // after the magnifier is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The views outlive the magnifier that showed them.
    EXPECT_EQ(viewA.parentWidget(), nullptr);
}
