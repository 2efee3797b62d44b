/*
 * Carries a termination signal into the event loop over a socket pair: the handler writes to the
 * first end, and a notifier on the second end calls drain(), which emits the Qt signal. The
 * descriptors and the previous handlers are globals, because a signal handler has no object to
 * work with.
 */
#include "platform/termination_signals.h"

#include "platform/system_log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvarion {

namespace {
int g_pipe[2] = {-1, -1};
// SIGHUP: the terminal that started the application was closed.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(kSignals)]{};

// Only write() is called here, as a handler may use only async-signal-safe functions, and errno is
// put back for the code it interrupted.
extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    // A second instance leaves notifier_ null, so its destructor does not touch the first one's
    // handlers.
    if (g_pipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        systemLog(QStringLiteral("Failed to set up the handling of termination signals."));
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    // The old handlers come back before the sockets close, so that a late signal does not write to
    // a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain() {
    char bytes[64];
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
    }
    emit terminationRequested();
}

} // namespace kelvarion
