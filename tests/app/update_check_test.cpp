/*
 * Runs the update checker against a loopback HTTP server and compares the alert sheets it shows
 * with expected texts. A test sets the server's answer, makes a checker for that host, then starts
 * a manual check, which reports through a callback and a sheet on the preferences window, or a
 * start-up check, which shows a sheet on the main window just for a newer version. Time-outs run
 * on a virtual clock and opened pages are recorded in a list, so neither real waiting nor a
 * browser is involved. The HTTPS test adds a certificate made on the spot and trusted for part of
 * the test.
 */
#include "app/update_checker.h"
#include "app_test_support.h"
#include "loopback_http_server.h"
#include "platform/plist_codec.h"
#include "platform/scheduler.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>

#include <ostream>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

constexpr char kFeed[] = "/support/kelvarion.xml";

QByteArray feed(const QVariantMap& root, plist::Format format = plist::Format::Xml) {
    return plist::serialize(root, format);
}

// The value is a QVariant so that its type reaches the plist: an integer, a string and a real
// holding the same number give different feeds. The URL entry names another host, so a More Info
// button that followed it would show up in the recorded pages.
QByteArray feedWithQtw(const QVariant& qtw) {
    return feed({{"QTW", qtw}, {"URL", "https://elsewhere.invalid/"}});
}

// The texts of an alert sheet.
struct Shown {
    QString message;
    QString informative;
    QStringList buttons;
    // Compares the button titles in order as well as both texts.
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Shown.
void PrintTo(const Shown& s, std::ostream* out) {
    *out << '"' << s.message.toStdString() << "\" / \"" << s.informative.toStdString() << "\" "
         << s.buttons.join(", ").toStdString();
}

Shown shown(const QMessageBox* alert) {
    Shown s{alert->text(), alert->informativeText(), {}};
    for (const QAbstractButton* button : alert->buttons())
        s.buttons.append(button->text());
    return s;
}

const Shown kNewVersion{"A new version of Kelvarion is available",
                        "A newer version of Kelvarion can be downloaded from its web site.",
                        {"More Info", "Update Later"}};
const Shown kUnreadable{"Warning",
                        "Kelvarion could not check for a newer version. Check the network "
                        "connection and try again later.",
                        {"OK"}};
const Shown kUpToDate{"Kelvarion 1.0.0 is up to date.", "", {"OK"}};

// Gives null when no button has that title; the tests click the result directly, so the title must
// match exactly.
QAbstractButton* button(QMessageBox* alert, const QString& title) {
    for (QAbstractButton* b : alert->buttons())
        if (b->text() == title)
            return b;
    return nullptr;
}

class UpdateCheckTest : public TemporaryHomeTest {
protected:
    // Replaces the checker of an earlier call, while opened_ keeps what was recorded before. The
    // form's {host} and {path} are placeholders for the checker to fill in.
    UpdateChecker& checker(const QString& host, const QString& form = "http://{host}{path}") {
        checker_ =
            std::make_unique<UpdateChecker>(&mainWindow_, scheduler_, UpdateEndpoint{form, host},
                                            [this](const QUrl& url) { opened_.append(url); });
        return *checker_;
    }

    // The manual check's sheet on the preferences window once the fetch is done.
    std::optional<Shown> manualCheck() {
        bool done = false;
        // An empty result means that the callback did not come in time, or that no visible sheet
        // was on the preferences window. The tests expect a sheet here, so either one fails the
        // comparison.
        checker_->manualCheckForUpdates(&preferencesWindow_, [&] { done = true; });
        if (!spinUntil([&] { return done; }))
            return std::nullopt;
        QMessageBox* alert = checker_->openAlert();
        if (!alert || alert->parentWidget() != &preferencesWindow_ || !alert->isVisible())
            return std::nullopt;
        // The texts are copied before the sheet is closed, as the alert may not outlive close().
        const Shown result = shown(alert);
        alert->close();
        return result;
    }
    // The start-up check: the sheet it shows on the main window, if any.
    std::optional<Shown> autoCheck() {
        checker_->autoCheckForUpdates();
        // This check takes no callback, so its end is seen by the count of fetches dropping to
        // zero. A fetch that never ends gives a made-up Shown instead of nullopt, because nullopt
        // is the right answer for a silent check and would hide the hang.
        if (!spinUntil([&] { return checker_->fetchesUnderWay() == 0; }))
            return Shown{"still fetching", {}, {}};
        QMessageBox* alert = checker_->openAlert();
        if (!alert)
            return std::nullopt;
        EXPECT_EQ(alert->parentWidget(), &mainWindow_);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        const Shown result = shown(alert);
        alert->close();
        return result;
    }

    // Members are destroyed in reverse order, so checker_ goes before the scheduler, windows and
    // server declared above it.
    VirtualScheduler scheduler_;
    QWidget mainWindow_;
    QWidget preferencesWindow_;
    LoopbackHttpServer server_;
    std::unique_ptr<UpdateChecker> checker_;
    QList<QUrl> opened_;
};

} // namespace

TEST_F(UpdateCheckTest, EachFeedIsToldByTheManualCheckAndOnlyANewerVersionAtStart) {
    const qint64 installed = installedBuildNumber();
    ASSERT_EQ(installed, 10000); // 1.0.0
    // A body of exactly the cap is read; one byte more is not.
    const QByteArray newer = feedWithQtw(installed + 1);
    // The cap is 65536 bytes. The padding goes between the XML declaration and the root element,
    // where white space is allowed, so the feed grows to that size and still parses to the same
    // version.
    const qsizetype padding = 64 * 1024 - newer.size();
    QByteArray atCap = newer;
    atCap.insert(atCap.indexOf("<plist"), QByteArray(padding, ' '));
    ASSERT_EQ(atCap.size(), 64 * 1024);

    struct Case {
        const char* what;
        LoopbackHttpServer::Answer answer;
        Shown manual;
        bool shownAtStart;
    };
    // With 10000 installed, 10001 is newer and 9999 is not. The string and the real also say 10001
    // but count as unreadable, since the type must be an integer, whereas a feed with no QTW at
    // all counts as up to date.
    const Case cases[] = {
        {"QTW equal", {200, feedWithQtw(installed)}, kUpToDate, false},
        {"QTW one higher", {200, newer}, kNewVersion, true},
        {"QTW lower", {200, feedWithQtw(installed - 1)}, kUpToDate, false},
        {"QTW missing", {200, feed({{"Version", "9.9"}})}, kUpToDate, false},
        {"QTW a string", {200, feedWithQtw(QString::number(installed + 1))}, kUnreadable, false},
        {"QTW a real", {200, feedWithQtw(double(installed + 1))}, kUnreadable, false},
        {"root an array", {200, plist::serialize(QVariantList{installed + 1})}, kUnreadable, false},
        {"malformed",
         {200, "<?xml version=\"1.0\"?><plist><dict><key>QTW</key><integer>9"},
         kUnreadable,
         false},
        {"binary plist",
         {200, feed({{"QTW", installed + 1}}, plist::Format::Binary)},
         kUnreadable,
         false},
        {"HTTP error", {500, newer}, kUnreadable, false},
        {"empty body", {200, ""}, kUnreadable, false},
        {"body at the cap", {200, atCap}, kNewVersion, true},
        {"body over the cap", {200, atCap + " "}, kUnreadable, false},
    };
    checker(server_.hostAndPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.answer(kFeed, c.answer);
        EXPECT_EQ(manualCheck(), std::optional<Shown>(c.manual));
        // Up-to-date and unreadable feeds both stay silent at start; the manual check has just
        // reported them.
        EXPECT_EQ(autoCheck(), c.shownAtStart ? std::optional<Shown>(kNewVersion) : std::nullopt);
    }
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(UpdateCheckTest, MoreInfoOpensTheDownloadPageAndUpdateLaterNothing) {
    server_.answer(kFeed, {200, feedWithQtw(installedBuildNumber() + 1)});
    checker(server_.hostAndPort());
    // Both answers must close the sheet, and the second round needs the first sheet gone to find
    // its own.
    for (const char* answer : {"Update Later", "More Info"}) {
        checker_->autoCheckForUpdates();
        ASSERT_TRUE(spinUntil([&] { return checker_->openAlert() != nullptr; }));
        QMessageBox* alert = checker_->openAlert();
        button(alert, answer)->click();
        EXPECT_TRUE(spinUntil([&] { return checker_->openAlert() == nullptr; })) << answer;
    }
    // The manual check's sheet offers the same.
    bool done = false;
    checker_->manualCheckForUpdates(&preferencesWindow_, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done && checker_->openAlert(); }));
    button(checker_->openAlert(), "More Info")->click();
    const QUrl page("http://" + server_.hostAndPort() + "/download02.php");
    // One page comes from the loop's More Info and one from the manual check's, so Update Later
    // added none. Both are on the server's host, not the one in the feed's URL entry.
    EXPECT_EQ(opened_, (QList<QUrl>{page, page}));
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersTimesOutAfterTenSecondsWhileTheWindowsStayLive) {
    server_.answer(kFeed, LoopbackHttpServer::Answer::hanging());
    checker(server_.hostAndPort());
    bool done = false;
    checker_->manualCheckForUpdates(&preferencesWindow_, [&] { done = true; });
    checker_->autoCheckForUpdates();
    // Both requests must have reached the server before the virtual clock moves, so that the
    // time-out meets two fetches under way.
    ASSERT_TRUE(spinUntil([&] { return server_.requests().size() == 2; }));
    // The event loop goes on meanwhile.
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    EXPECT_TRUE(spinUntil([&] { return served; }));

    // One millisecond short of ten seconds both fetches must still be running; the next
    // millisecond ends them. The results are checked straight after advance(), with no turn of the
    // event loop between.
    scheduler_.advance(9999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(checker_->fetchesUnderWay(), 2u);
    scheduler_.advance(1ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(checker_->fetchesUnderWay(), 0u);
    ASSERT_TRUE(checker_->openAlert());
    EXPECT_EQ(shown(checker_->openAlert()), kUnreadable);
    // Two fetches failed together, yet the sheet belongs to the manual check.
    EXPECT_EQ(checker_->openAlert()->parentWidget(), &preferencesWindow_);
    checker_->openAlert()->close();
    // The start-up check gives up silently.
    QCoreApplication::processEvents();
    EXPECT_EQ(checker_->openAlert(), nullptr);
}

TEST_F(UpdateCheckTest, ABodyOverTheCapEndsTheFetchWithoutWaitingForTheRest) {
    // 80 KiB of white space puts the body past the 64 KiB cap, although the feed itself names a
    // newer version. Accepting it would therefore show the new-version sheet instead of the
    // warning.
    QByteArray large = feedWithQtw(installedBuildNumber() + 1);
    large.insert(large.indexOf("<plist"), QByteArray(80 * 1024, ' '));
    checker(server_.hostAndPort());
    // A declared length tells the size in the headers; a chunked body shows it just as the data
    // arrives, so the cap has to work both ways.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "declared length");
        server_.answer(kFeed, LoopbackHttpServer::Answer::incomplete(large, chunked));
        // No time passes on the scheduler: the time-out cannot be what ends it.
        EXPECT_EQ(manualCheck(), std::optional<Shown>(kUnreadable));
    }
}

TEST_F(UpdateCheckTest, NoServerIsAnUnreadableFeed) {
    QString host;
    {
        // The inner scope yields an address that was really bound, then destroys the server so
        // that nothing answers there.
        LoopbackHttpServer gone;
        host = gone.hostAndPort();
    }
    checker(host);
    EXPECT_EQ(manualCheck(), std::optional<Shown>(kUnreadable));
    EXPECT_EQ(autoCheck(), std::nullopt);
    // Nor does a URL form that makes no URL fetch anything.
    checker(server_.hostAndPort(), "{host}{path}");
    // The form has no scheme. The server is running this time, so its empty request list shows
    // that nothing was sent.
    EXPECT_EQ(manualCheck(), std::optional<Shown>(kUnreadable));
    EXPECT_TRUE(server_.requests().isEmpty());
}

namespace {

// A self-signed certificate for 127.0.0.1, made by openssl for this run.
std::optional<QSslConfiguration> loopbackTls(const QString& folder) {
    const QString key = folder + "/key.pem";
    const QString cert = folder + "/cert.pem";
    QProcess openssl;
    // The key is left unencrypted so that it can be read without a passphrase, and its curve type
    // has to agree with QSsl::Ec below. The alternative name carries the IP address because host
    // checking compares it with the address connected to.
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1"});
    // Also false when openssl cannot be started, so a machine without it gets nullopt and not a
    // hang.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // This configuration is for the server side, which then asks clients for no certificate; the
    // checker's own verification is unaffected.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// The process trusts the certificate while it lives.
class TrustedCertificate {
public:
    explicit TrustedCertificate(const QSslCertificate& certificate)
        : saved_(QSslConfiguration::defaultConfiguration()) {
        // Works on a copy, so the system's authorities stay trusted beside the new one and saved_
        // can be put back unchanged.
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }

private:
    QSslConfiguration saved_;
};

} // namespace

TEST_F(UpdateCheckTest, HttpsIsTheBuildsSchemeWithCertificateChecksAndNoDowngradingRedirect) {
    const UpdateEndpoint build = UpdateEndpoint::build();
    EXPECT_EQ(build.feedUrl().scheme(), "https");
    EXPECT_EQ(build.feedUrl().path(), kFeed);
    EXPECT_EQ(build.downloadPageUrl().scheme(), "https");
    EXPECT_EQ(build.downloadPageUrl().path(), "/download02.php");

    const std::optional<QSslConfiguration> tls = loopbackTls(homePath());
    ASSERT_TRUE(tls) << "openssl could not make a certificate";
    // The server is given a pointer into tls, which is declared earlier and so outlives it.
    LoopbackHttpServer secure(&*tls);
    const QByteArray newer = feedWithQtw(installedBuildNumber() + 1);
    secure.answer(kFeed, {200, newer});
    checker(secure.hostAndPort(), "https://{host}{path}");
    // Not signed by anyone the system trusts.
    EXPECT_EQ(manualCheck(), std::optional<Shown>(kUnreadable));

    // Stays in force to the end of the test. The redirect check needs it too: without trust the
    // fetch would fail on the certificate and prove nothing about redirects.
    const TrustedCertificate trusted(tls->localCertificate());
    checker(secure.hostAndPort(), "https://{host}{path}");
    EXPECT_EQ(manualCheck(), std::optional<Shown>(kNewVersion));

    // A redirect to plain HTTP is not followed.
    server_.answer("/feed", {200, newer});
    // The plain server holds a valid newer feed, so following the redirect would show the
    // new-version sheet and leave a request in its list.
    secure.answer(
        kFeed, {302, "", {{"Location", "http://" + server_.hostAndPort().toLatin1() + "/feed"}}});
    checker(secure.hostAndPort(), "https://{host}{path}");
    EXPECT_EQ(manualCheck(), std::optional<Shown>(kUnreadable));
    EXPECT_EQ(autoCheck(), std::nullopt);
    EXPECT_TRUE(server_.requests().isEmpty());
}
