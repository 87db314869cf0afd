#include "InstallerLauncher.h"

#include <QSettings>

InstallerLauncher *InstallerLauncher::s_instance = nullptr;

InstallerLauncher *InstallerLauncher::instance()
{
    if (!s_instance)
        s_instance = new InstallerLauncher();
    return s_instance;
}

InstallerLauncher::InstallerLauncher(QObject *parent)
    : QObject(parent)
{
}

InstallerLauncher::~InstallerLauncher()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int InstallerLauncher::skipCount() const
{
    return QSettings().value(skipCountKey(), 0).toInt();
}

void InstallerLauncher::resetSkipCount()
{
    QSettings().remove(skipCountKey());
    emit skipCountChanged();
}
