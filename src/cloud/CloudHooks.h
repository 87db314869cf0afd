#pragma once

#include <QStringList>

#include <functional>

class QObject;

// The cloud and drone-identity classes sit below the subsystems they name
// (the notification store of the flight operations). Each such call goes
// through one of these hooks, which the composition root installs; an empty
// hook is skipped, so the library works on its own.
struct CloudHooks
{
    // The notification store, created on first use. The command channel
    // keeps it from its construction on, as the store must exist with it.
    std::function<QObject *()> notificationStore;

    // Names of the hooks nobody installed; the start-up suite wants none.
    QStringList missing() const;

    static CloudHooks &instance();
};
