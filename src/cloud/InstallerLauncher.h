#pragma once

#include <QObject>

class InstallerLauncher : public QObject
{
    Q_OBJECT
public:
    static InstallerLauncher *instance();
    ~InstallerLauncher() override;

private:
    explicit InstallerLauncher(QObject *parent = nullptr);
    static InstallerLauncher *s_instance;
};
