#pragma once

#include "platform/power/power_service.h"

#include <QObject>

namespace kelvarion {

// Power handling through systemd-logind on the system D-Bus. While registered it holds an "idle"
// inhibitor (the system does not sleep on its own while the application runs) and a "delay"
// sleep inhibitor, so that a coming sleep is announced by PrepareForSleep and waits for
// allowPowerChange (or logind's InhibitDelayMaxSec) before it happens. After a wake the delay
// inhibitor is taken again. logind never proposes idle sleep to clients: the idle inhibitor
// answers it once for the whole run, so cancelPowerChange has nothing to do.
// Thread: main.
class LogindPowerService final : public QObject, public PowerService {
    Q_OBJECT
public:
    explicit LogindPowerService(QObject* parent = nullptr);
    ~LogindPowerService() override;

    bool registerForSystemPower(Callback callback) override;
    void deregisterForSystemPower() override;
    void allowPowerChange(std::intptr_t argument) override;
    void cancelPowerChange(std::intptr_t argument) override;

private slots:
    void prepareForSleep(bool start);

private:
    // An inhibitor lock of logind: a file descriptor that holds it until closed; -1 none.
    int takeInhibitor(const char* what, const char* why, const char* mode);
    static void release(int& fd);

    Callback callback_;
    bool connected_ = false;
    int idleInhibitor_ = -1;
    int sleepInhibitor_ = -1;
};

} // namespace kelvarion
