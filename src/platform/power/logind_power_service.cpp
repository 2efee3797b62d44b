/*
 * Tells one registered client about system sleep and wake, using logind's PrepareForSleep signal
 * and inhibitor locks held as file descriptors. Registering connects the signal, takes the locks
 * and stores the callback last. A coming sleep then reaches the callback and waits until
 * allowPowerChange() closes the sleep lock; the wake signal takes that lock again before the
 * client hears of it. Deregistering undoes whatever part of this is in place, so it also serves as
 * the cleanup for a failed registration and for destruction.
 */
#include "platform/power/logind_power_service.h"

#include "platform/system_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace kelvarion {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 2000;
} // namespace

LogindPowerService::LogindPowerService(QObject* parent)
    : QObject(parent) {
}

LogindPowerService::~LogindPowerService() {
    deregisterForSystemPower();
}

// Blocks the calling thread for up to kCallTimeoutMs. The caller owns the returned descriptor and
// gives it back through release(). The duplicate is close-on-exec, as a child process that
// inherited it would keep the lock alive.
int LogindPowerService::takeInhibitor(const char* what, const char* why, const char* mode) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QString::fromLatin1(what) << QStringLiteral("Kelvarion") << QString::fromLatin1(why)
         << QString::fromLatin1(mode);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid() || !reply.value().isValid()) {
        systemLogFormat("logind refused the %@ inhibitor: %@", QString::fromLatin1(what),
                        reply.error().message());
        return -1;
    }
    // The descriptor object closes its copy when it goes; keep one of our own.
    return ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void LogindPowerService::release(int& fd) {
    if (fd >= 0)
        ::close(fd);
    // Makes a second release do nothing; closing the old number again could hit an unrelated file
    // opened since.
    fd = -1;
}

bool LogindPowerService::registerForSystemPower(Callback callback) {
    // Registering twice would otherwise connect the slot twice and leak the first locks.
    deregisterForSystemPower();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    if (!bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(prepareForSleep(bool))))
        return false;
    // Set before the lock is requested, so that the deregistration on failure also disconnects the
    // signal.
    connected_ = true;
    sleepInhibitor_ = takeInhibitor("sleep", "Closing the microscope before sleep", "delay");
    if (sleepInhibitor_ < 0) {
        deregisterForSystemPower();
        return false;
    }
    // Without it idle sleep still comes: worth a log line, not a failed registration.
    idleInhibitor_ = takeInhibitor("idle", "Showing live microscope video", "block");
    callback_ = std::move(callback);
    return true;
}

void LogindPowerService::deregisterForSystemPower() {
    if (connected_)
        QDBusConnection::systemBus().disconnect(kService, kPath, kManager,
                                                QStringLiteral("PrepareForSleep"), this,
                                                SLOT(prepareForSleep(bool)));
    connected_ = false;
    callback_ = nullptr;
    release(sleepInhibitor_);
    release(idleInhibitor_);
}

void LogindPowerService::allowPowerChange(std::intptr_t) {
    release(sleepInhibitor_);
}

void LogindPowerService::cancelPowerChange(std::intptr_t) {
}

void LogindPowerService::prepareForSleep(bool start) {
    if (!callback_)
        return;
    // The callback may deregister us: call a copy.
    Callback callback = callback_;
    if (start) {
        callback(Message::SystemWillSleep, 0);
        return;
    }
    // Still held if the client never called allowPowerChange(); taking another would overwrite and
    // leak that descriptor.
    if (sleepInhibitor_ < 0)
        sleepInhibitor_ = takeInhibitor("sleep", "Closing the microscope before sleep", "delay");
    callback(Message::SystemHasPoweredOn, 0);
}

} // namespace kelvarion
