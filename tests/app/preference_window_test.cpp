/*
 * Drives the preferences window through its own checkboxes and buttons and compares what it shows
 * with the process state and the settings store. The folder panel and the update check are
 * replaced by fakes, so a test decides what was chosen and when a check ends. A chosen folder goes
 * from the button through the fake chooser back to the window, which either takes it, storing and
 * announcing it, or refuses it with a warning sheet. The fixture loads the preferences before it
 * builds the window and collects the announcements in a list.
 */
#include "app/folder_chooser.h"
#include "app/preference_controller.h"
#include "app/update_check.h"
#include "app/user_preferences.h"
#include "app_test_support.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace kelvarion;
using namespace kelvarion::test;

namespace {

// Answers each panel at once with the next path given (empty: cancelled).
class FakeFolderChooser final : public FolderChooser {
public:
    // The answer is given inside the call, so a button's click() returns with the choice already
    // handled and the tests need no event loop. Once the list runs out, further panels count as
    // cancelled.
    void chooseFolder(QWidget* window, const QString& startFolder, Chosen chosen) override {
        windows.append(window);
        startFolders.append(startFolder);
        chosen(answers.isEmpty() ? QString() : answers.takeFirst());
    }
    QStringList answers;
    QList<QWidget*> windows;
    QStringList startFolders;
};

// Holds the manual check until the test ends it.
class HeldUpdateCheck final : public UpdateCheck {
public:
    void autoCheckForUpdates() override {}
    void manualCheckForUpdates(QWidget* window, std::function<void()> done) override {
        sheetWindow = window;
        // Keeping the callback leaves the check unfinished, which lets a test look at the window
        // in between. Calling finish() ends it.
        finish = std::move(done);
    }
    QWidget* sheetWindow = nullptr;
    std::function<void()> finish;
};

class PreferenceWindowTest : public TemporaryHomeTest {
protected:
    PreferenceWindowTest() {
        // Defaults are registered and loaded into the process state before the window is built, so
        // that its controls have settings to show.
        prefs_.setDefaultPreferences();
        prefs_.restoreUserPreferences();
        window_ = std::make_unique<PreferenceController>(store_, updates_, chooser_);
        window_->showWindow();
    }
    QString folder(const QString& relative) {
        const QString path = homePath(relative);
        QDir().mkpath(path);
        return path;
    }
    // The warning sheet the window shows, closed once read.
    QString refusalShown() {
        // Finds only a visible, window-modal message box, that is, a sheet on this window. An
        // empty result means nothing was refused.
        for (QMessageBox* alert : window_->findChildren<QMessageBox*>()) {
            if (!alert->isVisible() || alert->windowModality() != Qt::WindowModal)
                continue;
            const QString shown = alert->text() + " | " + alert->informativeText();
            alert->close();
            // Carries out deletions put off until the event loop runs, so a box just closed does
            // not linger among the window's children for the next call.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown;
        }
        return {};
    }

    SettingsStore store_;
    UserPreferences prefs_{store_};
    FakeFolderChooser chooser_;
    HeldUpdateCheck updates_;
    // Declared after the store, chooser and update check it was given, so it is destroyed before
    // them.
    std::unique_ptr<PreferenceController> window_;
    QStringList posted_;
    // Declared after posted_, so the observer ends before the list its callback writes to. The
    // notification's object is a string that tells which folder changed.
    ObserverRegistration observer_{NotificationCenter::defaultCenter(),
                                   names::kChangedPictureMovieLocation,
                                   [this](const Notification& n) {
                                       posted_.append(n.object.toString());
                                   }};
};

} // namespace

TEST_F(PreferenceWindowTest, EachCheckboxShowsItsSettingAndStoresItAtOnce) {
    ProcessState& state = processState();
    // Ties together the three places one setting lives: the checkbox, the stored key and the flag
    // in the process state.
    struct Box {
        QCheckBox* box;
        const char* key;
        std::atomic<bool>* value;
    };
    const Box boxes[] = {
        {window_->snapshotSoundCheckbox(), "SnapshotSound", &state.playSnapshotSound},
        {window_->nativeResolutionWarningCheckbox(), "NativeResolutionWarning",
         &state.nativeResolutionWarningEnabled},
        {window_->autoUpdateCheckbox(), "CheckForAutoUpdates", &state.checkForAutoUpdatesEnabled},
    };
    EXPECT_EQ(window_->windowTitle(), "Kelvarion Preferences");
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.key);
        // The registered defaults: sound off, the other two on.
        EXPECT_EQ(b.box->isChecked(), store_.boolForKey(b.key));
        const bool was = b.box->isChecked();
        b.box->click();
        // Reading the key would also succeed with a registered default; contains() shows that the
        // click really wrote a value.
        EXPECT_TRUE(store_.contains(b.key));
        EXPECT_EQ(store_.boolForKey(b.key), !was);
        EXPECT_EQ(b.value->load(), !was);
        b.box->click();
        EXPECT_EQ(store_.boolForKey(b.key), was);
        EXPECT_EQ(b.value->load(), was);
    }
    // A setting changed elsewhere shows when the window is shown again.
    state.playSnapshotSound = true;
    // The flag was set in the process state only, and the store still says off. A ticked box
    // therefore shows that showWindow() reads the state again.
    window_->showWindow();
    EXPECT_TRUE(window_->snapshotSoundCheckbox()->isChecked());
}

TEST_F(PreferenceWindowTest, ChosenFoldersAreTakenWithTheirSubfoldersAndAnnounced) {
    // The two folders are siblings, so neither lies inside the other and both are accepted.
    const QString movies = folder("Elsewhere/Movies");
    const QString pictures = folder("Elsewhere/Pictures");
    const QString oldMovies = processState().moviesFolder.get();
    const QString oldPictures = processState().picturesRootFolder.get();
    EXPECT_EQ(window_->moviesFolderButton()->text(), "Choose…");
    EXPECT_EQ(window_->moviesFolderTextBox()->text(), oldMovies);
    EXPECT_EQ(window_->picturesFolderTextBox()->text(), oldPictures);

    // Taken in order: the first click gets the movies folder, the second the pictures folder.
    chooser_.answers = {movies, pictures};
    window_->moviesFolderButton()->click();
    window_->picturesFolderButton()->click();
    EXPECT_EQ(chooser_.windows, (QList<QWidget*>{window_.get(), window_.get()}));
    // Each panel opens at the folder in use before the change.
    EXPECT_EQ(chooser_.startFolders, (QStringList{oldMovies, oldPictures}));

    EXPECT_EQ(posted_, (QStringList{"changeMovies", "changePictures"}));
    EXPECT_EQ(processState().moviesFolder.get(), movies);
    EXPECT_EQ(processState().movieThumbnailFolder.get(), movies + "/tn");
    EXPECT_EQ(store_.stringForKey("UploadDirectory"), movies);
    EXPECT_TRUE(QFileInfo(movies + "/tn").isDir());
    EXPECT_EQ(processState().picturesRootFolder.get(), pictures);
    EXPECT_TRUE(QFileInfo(pictures + "/Default").isDir());
    EXPECT_EQ(window_->moviesFolderTextBox()->text(), movies);
    EXPECT_EQ(window_->picturesFolderTextBox()->text(), pictures);
    EXPECT_EQ(refusalShown(), "");

    // A cancelled panel changes nothing.
    window_->moviesFolderButton()->click();
    // The fake has no answers left, so it hands back an empty path for both buttons.
    window_->picturesFolderButton()->click();
    EXPECT_EQ(posted_.size(), 2);
    EXPECT_EQ(processState().moviesFolder.get(), movies);
    EXPECT_EQ(window_->picturesFolderTextBox()->text(), pictures);
}

TEST_F(PreferenceWindowTest, AFolderThatCannotBeWrittenOrNestsWithTheOtherIsRefused) {
    const QString movies = processState().moviesFolder.get();
    const QString pictures = processState().picturesRootFolder.get();
    QFile plainFile(homePath("not-a-folder"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // The link's path differs from the movies folder's, so the overlap can only be found by
    // comparing where the paths really lead.
    const QString link = homePath("link-to-movies");
    ASSERT_TRUE(QFile::link(movies, link));
    const QString readOnly = folder("read-only");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct Case {
        const char* what;
        bool movieFolder;
        QString path;
        const char* reason;
    };
    // Nesting is refused in both directions: movies inside the pictures root, and a pictures root
    // that contains the movies. With movies in Videos/OrvaKest, choosing Videos for the pictures
    // is the second kind.
    const Case cases[] = {
        // Even root cannot make files in /proc.
        {"a folder no file can be made in", true, "/proc", "cannot write into"},
        {"a file", true, plainFile.fileName(), "cannot write into"},
        {"a folder that is gone", false, homePath("gone"), "cannot write into"},
        {"the pictures root", true, pictures, "lies inside"},
        {"an album of the pictures root", true, pictures + "/Default", "lies inside"},
        {"the folder holding the movies", false, QFileInfo(movies).path(), "lies inside"},
        {"the movies folder by a link", false, link, "lies inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        chooser_.answers = {c.path};
        (c.movieFolder ? window_->moviesFolderButton() : window_->picturesFolderButton())->click();
        // Reading the sheet also closes it, so the next case cannot pick up this one's text.
        const QString shown = refusalShown();
        EXPECT_TRUE(shown.startsWith("The folder was not changed | ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.path) && shown.contains(c.reason)) << shown.toStdString();
        EXPECT_TRUE(posted_.isEmpty());
        // A refusal is told to the user in the sheet and leaves no line in the log.
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // Checked after all the cases, so a single refused path that slipped through into the state,
    // the store or the text boxes would show here.
    EXPECT_EQ(processState().moviesFolder.get(), movies);
    EXPECT_EQ(processState().picturesRootFolder.get(), pictures);
    EXPECT_EQ(store_.stringForKey("UploadDirectory"), movies);
    EXPECT_EQ(window_->moviesFolderTextBox()->text(), movies);
    EXPECT_EQ(window_->picturesFolderTextBox()->text(), pictures);
    EXPECT_FALSE(QFileInfo::exists("/proc/tn"));

    // Where the permission bits are obeyed (not for root), a read-only folder is refused too.
    if (::geteuid() != 0) {
        chooser_.answers = {readOnly};
        window_->moviesFolderButton()->click();
        EXPECT_TRUE(refusalShown().contains("cannot write into"));
    }
}

TEST_F(PreferenceWindowTest, TheCheckButtonWaitsForItsCheckAndShowsTheOutcomeOnThisWindow) {
    // The fake holds the check open, so the button must stay disabled until finish() is called,
    // which keeps a second check from being started meanwhile.
    window_->updateButton()->click();
    EXPECT_EQ(updates_.sheetWindow, window_.get());
    EXPECT_FALSE(window_->updateButton()->isEnabled());
    updates_.finish();
    EXPECT_TRUE(window_->updateButton()->isEnabled());
}
