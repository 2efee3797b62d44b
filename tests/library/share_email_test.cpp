/*
 * Drives the sharing of pictures by email from the sheet to the mail composer. A test writes PNG
 * files, has the controller open its sheet on a window, picks a size by its popup index and clicks
 * a button, then runs the event loop until the notification center reports the sheet as released.
 * The base fixture passes a recording composer and checks the messages it received. The derived
 * fixture passes the desktop composer and checks what arrives at a fake portal on a private bus or
 * at a substitute xdg-email on PATH. The sharing folder and PATH are redirected by the fixtures'
 * members before a test body runs.
 */
#include "library/sharing/share_email_controller.h"
#include "library/sharing/share_sheet.h"
#include "platform/mail_composer.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"
#include "support/event_loop.h"
#include "support/fake_mail_portal.h"
#include "support/private_bus.h"
#include "support/recording_mail_composer.h"
#include "support/scoped_env.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvarion;
using namespace kelvarion::testing;

namespace {

// A file that cannot be opened gives an empty array, so the comparison in the test fails instead
// of this helper.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Line breaks on both sides leave an empty line between two captions: "\na.png\n" followed by
// "\nb.png\n".
QString caption(const QString& name) {
    return QLatin1Char('\n') + name + QLatin1Char('\n');
}

// Builds the expected body from the same strings table: the singular sentence for exactly one
// name, otherwise the sentence with the count, then a caption per name in list order. Two names
// give the sentence formatted with 2 and both captions.
QString listBody(const QStringList& names) {
    QString body = names.size() == 1 ? localizedString(QStringLiteral("One Image Attached"))
                                     : localizedFormat(QStringLiteral("Images Attached"),
                                                       qulonglong(names.size()));
    for (const QString& name : names)
        body += caption(name);
    return body;
}

// Pictures in a folder, a private runtime folder for the sharing folder, the main window.
class ShareEmailTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.resize(900, 700);
        window_.show();
    }

    QString picture(const QString& name, QSize size = {200, 100}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(40, 120, 200));
        const QString path = pictures_.filePath(name);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; after a failed save the path is still returned.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Shares the pictures at the size of the popup's index through the sheet and waits for the
    // end of it.
    void share(ShareEmailController& controller, const QStringList& paths, int sizeIndex) {
        // The helper may run twice in one test, and an entry left from the first run would end the
        // wait below at once.
        released_.clear();
        controller.setSelectedImages(paths);
        controller.beginSheet(&window_);
        ShareSheet* sheet = controller.window();
        // A fatal assertion here leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_NE(sheet, nullptr);
        // Index 0 sends the original files, 1 makes copies of 320 by 240 and 3 copies of 640 by
        // 480, as the tests below check.
        sheet->imageSizePopupMenu()->setCurrentIndex(sizeIndex);
        sheet->shareButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return !released_.isEmpty(); }));
        EXPECT_EQ(released_, QStringList{QStringLiteral("shareEmailImages-closed")});
        // The sheet is gone once the release has been announced, so the pointer fetched above must
        // not be used after the wait.
        EXPECT_EQ(controller.window(), nullptr);
    }
    // Searches the descendants of window_ and skips hidden boxes, so an alert that was closed but
    // not yet deleted does not count.
    QMessageBox* alert() const {
        for (QMessageBox* box : window_.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // A folder that does not exist gives an empty list too, so callers need not know whether it
    // was ever created.
    QStringList sharingFolderFiles() const {
        return QDir(TemporaryShareFolder::path()).entryList(QDir::Files, QDir::Name);
    }

    // Member order matters: the folder exists before the variable names it, and in the reverse
    // order of destruction the ScopedEnv goes before the folder does.
    QTemporaryDir runtime_;
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path())};
    QTemporaryDir pictures_;
    NotificationCenter center_;
    QWidget window_;
    QStringList released_;
    // Declared after center_ and released_, which it uses, so it is destroyed before them. Each
    // release is appended, which makes a duplicate visible as a second entry.
    ObserverRegistration registration_{center_, QString::fromLatin1(names::kReleaseThisWindow),
                                       [this](const Notification& n) {
                                           released_.append(n.object.toString());
                                       }};
    RecordingMailComposer recorder_;
};

} // namespace

TEST_F(ShareEmailTest, AtTheirOwnSizeThePicturesThemselvesGoWithACaptionEach) {
    ShareEmailController controller({&recorder_, &center_});
    const QStringList paths{picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png"))};
    // The grid's selection ends at the first cell without a picture.
    share(controller, paths + QStringList{QString(), picture(QStringLiteral("c.png"))}, 0);

    ASSERT_EQ(recorder_.messages.size(), 1u);
    // The two paths ahead of the empty entry arrive unchanged and c.png behind it is dropped.
    // Since the originals are attached, the sharing folder stays empty.
    EXPECT_EQ(recorder_.messages[0].attachments, paths);
    EXPECT_EQ(recorder_.messages[0].body,
              listBody({QStringLiteral("a.png"), QStringLiteral("b.png")}));
    EXPECT_TRUE(recorder_.messages[0].subject.isEmpty());
    EXPECT_TRUE(sharingFolderFiles().isEmpty());
}

TEST_F(ShareEmailTest, CopiesAreJpegsOfTheExportSizeInTheSharingFolderNumberedWhenTaken) {
    ShareEmailController controller({&recorder_, &center_});
    const QString shot = picture(QStringLiteral("shot.png"), {300, 300});
    // The same picture goes twice through one controller, so the second copy finds shot.jpg taken
    // and becomes shot-1.jpg. The steps of share() are written out because the state right after
    // the click has to be checked.
    for (int round = 0; round < 2; ++round) {
        released_.clear();
        controller.setSelectedImages({shot});
        controller.beginSheet(&window_);
        ShareSheet* sheet = controller.window();
        sheet->imageSizePopupMenu()->setCurrentIndex(3);
        sheet->shareButton()->click();
        // The copies are made while the sheet shows its progress and takes no answer.
        EXPECT_TRUE(sheet->progressIndicator()->isVisible());
        EXPECT_FALSE(sheet->shareButton()->isEnabled());
        EXPECT_FALSE(sheet->cancelButton()->isEnabled());
        ASSERT_TRUE(runEventsUntil([&] { return !released_.isEmpty(); }));
    }

    const QString folder = TemporaryShareFolder::path();
    ASSERT_EQ(recorder_.messages.size(), 2u);
    EXPECT_EQ(recorder_.messages[0].attachments, QStringList{folder + QStringLiteral("/shot.jpg")});
    EXPECT_EQ(recorder_.messages[1].attachments,
              QStringList{folder + QStringLiteral("/shot-1.jpg")});
    for (const MailMessage& message : recorder_.messages) {
        // The caption keeps the name of the picture, shot.png, although the attached file is
        // called shot.jpg or shot-1.jpg.
        EXPECT_EQ(message.body, listBody({QStringLiteral("shot.png")}));
        // value(0) gives an empty path when there is no attachment, which fails the checks below,
        // where an index would be out of range. The square source of 300 by 300 still has to give
        // 640 by 480.
        QImageReader copy(message.attachments.value(0));
        EXPECT_EQ(copy.format(), "jpeg");
        EXPECT_EQ(copy.size(), QSize(640, 480));
    }
}

TEST_F(ShareEmailTest, APictureWithoutItsCopyLeavesTheAttachmentsAndTheCaptionsAlike) {
    ShareEmailController controller({&recorder_, &center_});
    // Has a picture's name but bytes that cannot be decoded. It stands between two good pictures
    // to show that the one after it is still copied.
    const QString broken = pictures_.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    LogCapture log;

    share(controller, {picture(QStringLiteral("a.png")), broken, picture(QStringLiteral("c.png"))},
          1);

    const QString folder = TemporaryShareFolder::path();
    ASSERT_EQ(recorder_.messages.size(), 1u);
    EXPECT_EQ(recorder_.messages[0].attachments,
              (QStringList{folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/c.jpg")}));
    // The sentence counts the two copies that were made, not the three pictures selected, and
    // broken.png gets no caption.
    EXPECT_EQ(recorder_.messages[0].body,
              listBody({QStringLiteral("a.png"), QStringLiteral("c.png")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Error creating a resize image for emailing")));

    // With no copy at all there is no message, and the user is told.
    share(controller, {broken}, 1);
    EXPECT_EQ(recorder_.messages.size(), 1u);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText(),
              localizedString(QStringLiteral("No Image Could Be Attached")));
}

TEST_F(ShareEmailTest, CancelSendsNothingAndCopiesNothing) {
    ShareEmailController controller({&recorder_, &center_});
    controller.setSelectedImages({picture(QStringLiteral("a.png"))});
    controller.beginSheet(&window_);
    // At index 0 an empty sharing folder would prove nothing, because no copies are made there.
    controller.window()->imageSizePopupMenu()->setCurrentIndex(2);
    controller.window()->cancelButton()->click();

    // The release happens within the click itself: no events are run between the click and these
    // checks.
    EXPECT_EQ(released_, QStringList{QStringLiteral("shareEmailImages-closed")});
    EXPECT_EQ(controller.window(), nullptr);
    // The condition never holds, so this runs events up to the limit and gives a late message or
    // copy the chance to appear.
    runEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_TRUE(sharingFolderFiles().isEmpty());
}

// The real hand-off: the desktop portal on a private session bus, else the stand-in xdg-email.
class ShareEmailHandOffTest : public ShareEmailTest {
protected:
    void SetUp() override {
        ShareEmailTest::SetUp();
        // A fatal failure in SetUp() makes the framework skip the test body, so no test runs
        // without a bus.
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(QDir().mkpath(bin_));
    }

    // bus_ comes first, so it is set up while PATH is still the machine's own. After that PATH
    // holds bin_ alone, and a lookup through it cannot find an installed xdg-email.
    PrivateBus bus_;
    QString bin_ = pictures_.filePath(QStringLiteral("bin"));
    QString record_ = pictures_.filePath(QStringLiteral("arguments"));
    ScopedEnv path_{"PATH", QFile::encodeName(bin_)};
    DesktopMailComposer composer_{bus_.connect()};
};

TEST_F(ShareEmailHandOffTest, ThePortalGetsTheMessageAndAnOpenFilePerCopy) {
    FakeMailPortal portal(bus_.connect());
    ASSERT_TRUE(portal.registered());
    ShareEmailController controller({&composer_, &center_});
    share(controller, {picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png"))}, 1);
    // The release of the sheet does not end the hand-off. What the portal received is read only
    // when the composer has no request pending.
    ASSERT_TRUE(runEventsUntil([&] { return composer_.pendingCount() == 0; }));

    ASSERT_EQ(portal.mails.size(), 1u);
    const ComposedMail& mail = portal.mails[0];
    EXPECT_EQ(mail.subject, std::nullopt);
    EXPECT_EQ(mail.body, listBody({QStringLiteral("a.png"), QStringLiteral("b.png")}));
    const QString folder = TemporaryShareFolder::path();
    const QStringList copies{folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.jpg")};
    EXPECT_EQ(mail.attachmentPaths, copies);
    ASSERT_EQ(mail.attachmentContents.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Ties the file at each index to the path at the same index. Were both sides empty, the
        // size check below would still fail.
        EXPECT_EQ(mail.attachmentContents[i], readBytes(copies[i]));
        EXPECT_EQ(QImage::fromData(mail.attachmentContents[i]).size(), QSize(320, 240));
    }
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(ShareEmailHandOffTest, WithoutAPortalXdgEmailGetsEachPathAsOneArgument) {
    writeStandInXdgEmail(bin_, record_);
    ShareEmailController controller({&composer_, &center_});
    // Quotes, spaces, a command substitution and letters outside ASCII: a shell on the way, or a
    // wrong encoding, would change these names.
    const QStringList names{QStringLiteral("it's \"one\" $(id).png"),
                            QStringLiteral("Größe – Ölbild.png")};
    const QStringList paths{picture(names[0]), picture(names[1])};
    share(controller, paths, 0);
    ASSERT_TRUE(runEventsUntil([&] { return composer_.pendingCount() == 0; }));

    // The body is one argument in spite of its line breaks, and no subject option is passed for
    // the empty subject.
    EXPECT_EQ(
        recordedArguments(record_),
        (QStringList{QStringLiteral("--utf8"), QStringLiteral("--body"), listBody(names),
                     QStringLiteral("--attach"), paths[0], QStringLiteral("--attach"), paths[1]}));
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(ShareEmailHandOffTest, AFailedHandOffIsToldInTheWarningSheet) {
    const struct {
        const char* name;
        // In the portal case xdg-email would exit with 0, so a silent fallback to it would hide
        // the failure and no warning would come.
        bool portal;
        int xdgEmailExit;
    } cases[] = {{"the portal fails", true, 0}, {"xdg-email fails", false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round, so the second case starts without this portal and has to use
        // xdg-email.
        std::unique_ptr<FakeMailPortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakeMailPortal>(bus_.connect());
            // A portal answers 0 for success, so 2 is a failed request.
            portal->response = 2;
        }
        writeStandInXdgEmail(bin_, record_, c.xdgEmailExit);
        LogCapture log;
        ShareEmailController controller({&composer_, &center_});
        share(controller, {picture(QStringLiteral("a.png"))}, 0);

        ASSERT_TRUE(runEventsUntil([&] { return alert() != nullptr; }));
        EXPECT_EQ(alert()->text(), localizedString(QStringLiteral("Warning")));
        EXPECT_EQ(alert()->informativeText(),
                  localizedString(QStringLiteral("Email Hand-Off Failed")));
        EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("sending email failed: ")));
        // Otherwise alert() could find this box in the next round and end the wait too early.
        alert()->close();
    }
}
