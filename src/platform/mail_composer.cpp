/*
 * Hands a message to the desktop portal over D-Bus, or to xdg-email where the bus cannot carry
 * descriptors or no portal answers. A portal request ends in two stages: the reply to the call
 * confirms it or reports an error, and a later Response signal on the request's path brings the
 * outcome. Requests wait in requests_ under their token and running tools in processes_; whichever
 * event ends one first removes its entry and then calls back, so later events find nothing and the
 * callback runs once at most.
 */
#include "platform/mail_composer.h"

#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kEmailInterface = QStringLiteral("org.freedesktop.portal.Email");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Connect and disconnect look the slot up by this text, so it must match portalResponse's
// parameters; the trailing QDBusMessage carries the path the signal came from.
const char* responseSlot() {
    return SLOT(portalResponse(uint, QVariantMap, QDBusMessage));
}

// What xdg-email's complaint may add to the log.
constexpr qint64 kMaximumErrorText = 4096;

// An open descriptor of the regular file at path, or -1 with the reason in *error. Opened
// without blocking, so that a FIFO planted in place of a picture cannot stall the main thread.
int openAttachment(const QString& path, QString* error) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // Checked on the open descriptor, not the path, so the file tested is the file sent.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1: not a file").arg(path);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking mode is restored by now: the flag belongs to the open file and would travel with
    // the descriptor to the receiver.
    return fd;
}

// The errors that say no portal (or no e-mail interface of it) is there to answer.
bool isNoPortalError(const QString& name) {
    // Timeouts and lost replies count too, so a portal that stays silent leads to xdg-email rather
    // than to a failure.
    static const QStringList names{
        QDBusError::errorString(QDBusError::ServiceUnknown),
        QDBusError::errorString(QDBusError::UnknownObject),
        QDBusError::errorString(QDBusError::UnknownInterface),
        QDBusError::errorString(QDBusError::UnknownMethod),
        QDBusError::errorString(QDBusError::NoReply),
        QDBusError::errorString(QDBusError::Timeout),
        QDBusError::errorString(QDBusError::TimedOut),
        QDBusError::errorString(QDBusError::Disconnected),
        QDBusError::errorString(QDBusError::NoServer),
        QDBusError::errorString(QDBusError::NoNetwork),
    };
    return names.contains(name);
}

} // namespace

DesktopMailComposer::DesktopMailComposer(QDBusConnection bus, QString xdgEmail, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , xdgEmail_(std::move(xdgEmail)) {
    // Without this, Qt cannot marshal the descriptor list inside the options.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
}

DesktopMailComposer::~DesktopMailComposer() {
    for (const auto& [token, request] : requests_)
        for (const QString& path : request.paths)
            watchResponse(path, false);
    // A running xdg-email is left to finish its hand-off: only the call-back is dropped.
    for (const auto& [process, done] : processes_) {
        // The connected lambdas hold this, so they must go before the composer does.
        process->disconnect(this);
        // As a child it would be deleted with the composer, and deleting a running QProcess kills
        // the program.
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
}

QString DesktopMailComposer::portalParentWindow(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // Window id 60817415 becomes x11:3a00007.
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

// A subject Scan, no body and files a and b give --utf8 --subject Scan --attach a --attach b.
QStringList DesktopMailComposer::xdgEmailArguments(const MailMessage& message) {
    QStringList arguments{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body;
    for (const QString& path : message.attachments)
        arguments << QStringLiteral("--attach") << path;
    return arguments;
}

// Queues a failure, starts xdg-email or files a request, and returns without waiting for the
// portal. Attachments are opened before anything is filed, so one unreadable file fails the whole
// message with no request to undo.
void DesktopMailComposer::compose(const MailMessage& message, QWindow* parent, Done done) {
    if (!bus_.isConnected() ||
        !(bus_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        composeThroughXdgEmail(message, std::move(done));
        return;
    }
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const QString& path : message.attachments) {
        QString error;
        const int fd = openAttachment(path, &error);
        if (fd < 0) {
            // Queued, so that done does not run inside compose; descriptors opened so far close
            // with the list.
            QMetaObject::invokeMethod(
                this, [done = std::move(done), error] { done(MailOutcome::Failed, error); },
                Qt::QueuedConnection);
            return;
        }
        QDBusUnixFileDescriptor descriptor;
        // giveFileDescriptor takes the descriptor over instead of duplicating it, so nothing here
        // closes fd.
        descriptor.giveFileDescriptor(fd);
        descriptors.append(descriptor);
    }

    const QString token = QStringLiteral("kelvarion%1").arg(nextToken_++);
    // The portal answers on a path made of our bus name and the token; it is watched before the
    // call, so that an answer sent at once is not missed.
    QString sender = bus_.baseService().mid(1);
    // Bus name :1.42 gives sender 1_42 and, with the first token, the path
    // /org/freedesktop/portal/desktop/request/1_42/kelvarion1.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString foreseen = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
    Request& request = requests_[token];
    request.message = message;
    request.done = std::move(done);
    request.paths.append(foreseen);
    watchResponse(foreseen, true);

    // handle_token asks the portal to answer on the foreseen path.
    QVariantMap options{{QStringLiteral("handle_token"), token}};
    if (!message.subject.isEmpty())
        options.insert(QStringLiteral("subject"), message.subject);
    if (!message.body.isEmpty())
        options.insert(QStringLiteral("body"), message.body);
    if (!descriptors.isEmpty())
        options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(descriptors));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kEmailInterface,
                                                       QStringLiteral("ComposeEmail"));
    call << portalParentWindow(parent) << options;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The token is captured, not the Request: a Response may arrive first and erase the entry.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, token](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                portalCallFinished(token, finished->reply());
            });
}

// A successful reply is no outcome yet: the request stays filed until its Response.
void DesktopMailComposer::portalCallFinished(const QString& token, const QDBusMessage& reply) {
    const auto found = requests_.find(token);
    if (found == requests_.end())
        return; // answered already
    Request& request = found->second;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The portal is there and said no, so its error is final and xdg-email is not tried.
        if (!isNoPortalError(reply.errorName())) {
            finishRequest(token, MailOutcome::Failed,
                          QStringLiteral("%1: %2").arg(reply.errorName(), reply.errorMessage()));
            return;
        }
        for (const QString& path : request.paths)
            watchResponse(path, false);
        // Moved out first, since erase destroys the request they live in.
        MailMessage message = std::move(request.message);
        Done done = std::move(request.done);
        requests_.erase(found);
        composeThroughXdgEmail(message, std::move(done));
        return;
    }
    const QVariantList arguments = reply.arguments();
    const QString handle =
        arguments.isEmpty() ? QString() : qvariant_cast<QDBusObjectPath>(arguments.first()).path();
    // A portal older than handle tokens answers on a path of its own choosing.
    if (!handle.isEmpty() && !request.paths.contains(handle)) {
        request.paths.append(handle);
        watchResponse(handle, true);
    }
}

void DesktopMailComposer::portalResponse(uint response, const QVariantMap&,
                                         const QDBusMessage& signal) {
    // One slot serves the pending requests, told apart by the signal's path. finishRequest erases
    // the entry the loop stands on, so the loop must end right after it.
    for (const auto& [token, request] : requests_) {
        if (!request.paths.contains(signal.path()))
            continue;
        // 0: the mail program has the message; 1: the user cancelled the portal's chooser.
        if (response == 0)
            finishRequest(token, MailOutcome::Composed, {});
        else if (response == 1)
            finishRequest(token, MailOutcome::Cancelled, {});
        else
            finishRequest(token, MailOutcome::Failed,
                          QStringLiteral("the desktop portal answered %1").arg(response));
        return;
    }
}

// Erases the entry before calling done, so done may start another message and pendingCount no
// longer counts this one. An unknown token is ignored.
void DesktopMailComposer::finishRequest(const QString& token, MailOutcome outcome,
                                        const QString& error) {
    const auto found = requests_.find(token);
    if (found == requests_.end())
        return;
    for (const QString& path : found->second.paths)
        watchResponse(path, false);
    Done done = std::move(found->second.done);
    // token may refer to the key erased here, so it must not be read afterwards.
    requests_.erase(found);
    done(outcome, error);
}

// Disconnect undoes a connection when given the same arguments, so both branches must stay alike.
void DesktopMailComposer::watchResponse(const QString& path, bool watch) {
    if (watch)
        bus_.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                     responseSlot());
    else
        bus_.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                        responseSlot());
}

void DesktopMailComposer::composeThroughXdgEmail(const MailMessage& message, Done done) {
    auto* process = new QProcess(this);
    process->setProgram(xdgEmail_);
    process->setArguments(xdgEmailArguments(message));
    // The tool gets no input and its output is dropped; standard error stays piped for the failure
    // text.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    processes_.emplace(process, std::move(done));
    // Ends the hand-off once: the first caller takes the entry, a second finds none. deleteLater,
    // because this runs inside a signal of the process.
    const auto end = [this, process](MailOutcome outcome, const QString& error) {
        const auto found = processes_.find(process);
        if (found == processes_.end())
            return;
        Done finished = std::move(found->second);
        processes_.erase(found);
        process->deleteLater();
        finished(outcome, error);
    };
    connect(process, &QProcess::errorOccurred, this,
            [this, process, end](QProcess::ProcessError e) {
                // Other errors are left to finished: a crash emits both signals, a failed start
                // this one alone.
                if (e == QProcess::FailedToStart)
                    end(MailOutcome::Failed, QStringLiteral("%1 could not be started: %2")
                                                 .arg(xdgEmail_, process->errorString()));
            });
    connect(
        process, &QProcess::finished, this,
        [this, process, end](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0) {
                end(MailOutcome::Composed, {});
                return;
            }
            const QString said =
                QString::fromLocal8Bit(process->readAllStandardError().left(kMaximumErrorText))
                    .trimmed();
            // said goes in last, so a %1 in the tool's words is not taken for a placeholder.
            end(MailOutcome::Failed,
                status == QProcess::NormalExit
                    ? QStringLiteral("%1 ended with code %2: %3").arg(xdgEmail_).arg(code).arg(said)
                    : QStringLiteral("%1 crashed").arg(xdgEmail_));
        });
    process->start();
}

} // namespace kelvarion
