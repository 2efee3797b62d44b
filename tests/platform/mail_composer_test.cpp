#include "platform/mail_composer.h"
#include "support/event_loop.h"
#include "support/fake_mail_portal.h"
#include "support/private_bus.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace kelvarion;
using namespace kelvarion::testing;

namespace {

// The outcome stays empty until the callback has run, which is how the wait in compose() knows
// that an answer came.
struct Result {
    std::optional<MailOutcome> outcome;
    QString error;
};

// A failed open ends this helper but not the test that called it, as ASSERT_TRUE just returns from
// the function it stands in.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A private bus, a folder for the pictures, and PATH holding only the folder of a stand-in
// xdg-email (when a test writes one).
class MailComposerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(QDir().mkpath(bin_));
    }

    // The fixture owns the portal, so the reference holds until portal_ is reset or a second call
    // replaces it.
    FakeMailPortal& startPortal() {
        portal_ = std::make_unique<FakeMailPortal>(bus_.connect());
        EXPECT_TRUE(portal_->registered());
        return *portal_;
    }

    QString picture(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // The callback writes to a local by reference, so this must not return before the callback has
    // run. The pending count is read after that, to show that the composer has let go of a
    // finished request.
    Result compose(const MailMessage& message) {
        DesktopMailComposer composer(bus_.connect());
        Result result;
        composer.compose(message, nullptr, [&](MailOutcome outcome, const QString& error) {
            result.outcome = outcome;
            result.error = error;
        });
        EXPECT_TRUE(runEventsUntil([&] { return result.outcome.has_value(); }));
        EXPECT_EQ(composer.pendingCount(), 0u);
        return result;
    }

    // The order of these members matters: bin_ and record_ are built from dir_, and path_ from
    // bin_. Destruction runs the other way, so the portal goes before its bus.
    QTemporaryDir dir_;
    QString bin_ = dir_.filePath(QStringLiteral("bin"));
    QString record_ = dir_.filePath(QStringLiteral("arguments"));
    PrivateBus bus_;
    ScopedEnv path_{"PATH", QFile::encodeName(bin_)};
    std::unique_ptr<FakeMailPortal> portal_;
};

} // namespace

TEST_F(MailComposerTest, ThePortalGetsSubjectBodyAndAnOpenFilePerAttachment) {
    FakeMailPortal& portal = startPortal();
    // xdg-email is made available here so that the missing record file at the end proves it was
    // not chosen, rather than not found.
    writeStandInXdgEmail(bin_, record_);
    const QString first = picture(QStringLiteral("a \"quoted\" name.jpg"), "first picture");
    const QString second = picture(QStringLiteral("Größe ü.png"), "second picture");

    const Result result = compose(
        {QStringLiteral("Subject"), QStringLiteral("1 picture\n\"a\".png\n"), {first, second}});

    EXPECT_EQ(result.outcome, MailOutcome::Composed);
    ASSERT_EQ(portal.mails.size(), 1u);
    const ComposedMail& mail = portal.mails.front();
    EXPECT_EQ(mail.subject, QStringLiteral("Subject"));
    EXPECT_EQ(mail.body, QStringLiteral("1 picture\n\"a\".png\n"));
    EXPECT_EQ(mail.attachmentPaths, (QStringList{first, second}));
    EXPECT_EQ(mail.attachmentContents,
              (std::vector<QByteArray>{"first picture", "second picture"}));
    EXPECT_FALSE(QFile::exists(record_)) << "the portal answered: xdg-email must not run";
}

TEST_F(MailComposerTest, WithoutAPortalXdgEmailGetsEveryValueAsOneArgument) {
    writeStandInXdgEmail(bin_, record_);
    const QString first = picture(QStringLiteral("it's a \"b\" $(touch x).png"), "1");
    const QString second = picture(QStringLiteral("Ölbild – naïve.jpg"), "2");
    const QString body = QStringLiteral("two\n'pictures' \"attached\"; $(touch injected) `id`\n");

    // The subject is empty, and the list expected below has no subject option at all. The exact
    // comparison also shows that line feeds, quotes and shell characters neither split nor change
    // an argument.
    const Result result = compose({QString(), body, {first, second}});

    EXPECT_EQ(result.outcome, MailOutcome::Composed) << result.error.toStdString();
    EXPECT_EQ(recordedArguments(record_),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--body"), body,
                           QStringLiteral("--attach"), first, QStringLiteral("--attach"), second}));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("injected"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
}

TEST_F(MailComposerTest, HandOffsThatDoNotReachTheMailProgramAreToldSo) {
    struct Case {
        const char* name;
        std::optional<uint> portalResponse; // none: no portal on the bus
        std::optional<int> xdgEmailExit;    // none: no xdg-email on PATH
        bool fifoAttachment;
        MailOutcome expected;
    };
    // Where the portal answers with an error or a cancel, xdg-email would succeed with exit code
    // 0. Falling back to it would thus give Composed and fail the case. The FIFO case has a portal
    // that would accept, so its failure has to come from the attachment.
    const Case cases[] = {
        {"the portal fails", 2u, 0, false, MailOutcome::Failed},
        {"the user cancels the portal's chooser", 1u, 0, false, MailOutcome::Cancelled},
        {"xdg-email fails", std::nullopt, 4, false, MailOutcome::Failed},
        {"no xdg-email", std::nullopt, std::nullopt, false, MailOutcome::Failed},
        {"a FIFO in place of a picture", 0u, 0, true, MailOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the portal, record and program of the one before; otherwise "no
        // xdg-email" would find the program left by "xdg-email fails".
        portal_.reset();
        QFile::remove(record_);
        QFile::remove(bin_ + QStringLiteral("/xdg-email"));
        // This asks whether a value is present, not whether it is nonzero: a response of 0 still
        // starts a portal, and an exit code of 0 still writes the program.
        if (c.portalResponse)
            startPortal().response = *c.portalResponse;
        if (c.xdgEmailExit)
            writeStandInXdgEmail(bin_, record_, *c.xdgEmailExit);
        QString attachment = dir_.filePath(QStringLiteral("fifo.png"));
        if (c.fifoAttachment)
            ASSERT_EQ(::mkfifo(QFile::encodeName(attachment).constData(), 0600), 0);
        else
            attachment = picture(QStringLiteral("x.png"), "x");

        const Result result = compose({QString(), QStringLiteral("body"), {attachment}});

        EXPECT_EQ(result.outcome, c.expected);
        if (c.expected == MailOutcome::Failed) {
            EXPECT_FALSE(result.error.isEmpty());
        }
        // portal_ is set here because the FIFO case has a portal response.
        if (c.fifoAttachment) {
            EXPECT_TRUE(portal_->mails.empty());
        }
        // An empty optional never equals 4, so the cases without xdg-email skip this.
        if (c.xdgEmailExit == 4) {
            EXPECT_TRUE(result.error.contains(QStringLiteral("code 4")));
        }
        QFile::remove(attachment);
    }
}
