/*
 * Overrides an environment variable and restores its earlier state on destruction, so nested
 * overrides must end in reverse order.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace kelvarion::testing {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name) {
        // A variable set to nothing differs from an unset one.
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied: the string must outlive this object.
    const char* name_;
    std::optional<QByteArray> saved_;
};

} // namespace kelvarion::testing
