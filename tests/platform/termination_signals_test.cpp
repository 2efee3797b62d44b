/*
 * Checks that the three termination signals reach Qt code as an ordinary signal, and that power
 * notifications can be absent without harm. The first test raises real signals in its own process,
 * so the handlers must be installed before the loop starts.
 */
#include "platform/power/logind_power_service.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace kelvarion;

TEST(TerminationSignals, SigtermSigintAndSighupArriveAsOneSignalOnTheEventLoop) {
    TerminationSignals termination;
    ASSERT_TRUE(termination.installed());
    int requests = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, [&] { ++requests; });
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Counting from here demands exactly one request per raised signal.
        const int before = requests;
        std::raise(sig);
        QElapsedTimer timer;
        timer.start();
        while (requests == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(requests, before + 1);
    }
}

TEST(LogindPowerService, WithoutASystemBusTheRegistrationFailsQuietly) {
    // The system bus of this process is made on first use, from this address.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kelvarion-test-bus");
    LogindPowerService power;
    EXPECT_FALSE(power.registerForSystemPower([](PowerService::Message, std::intptr_t) {}));
    // After a failed registration these calls must still return without a bus.
    power.allowPowerChange(0);
    power.deregisterForSystemPower();
}
