// The notification page over the real store, list, export and action log,
// with a drone registry of two names in a working folder of its own.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

#include "DroneDetailsHelper.h"
#include "StationQmlSetup.h"

class NotificationPageSetup : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString folderUrl(const QString &name) const
    {
        QDir(m_exportDir.path()).mkpath(name);
        return QUrl::fromLocalFile(m_exportDir.filePath(name)).toString();
    }
    Q_INVOKABLE QString unusableFolderUrl() const
    {
        QFile blocker(m_exportDir.filePath(QStringLiteral("regular")));
        blocker.open(QIODevice::WriteOnly);
        return QUrl::fromLocalFile(m_exportDir.filePath(QStringLiteral("regular/sub"))).toString();
    }
    Q_INVOKABLE QString readFile(const QString &url) const
    {
        QFile f(QUrl(url).toLocalFile() + QStringLiteral("/FlightNotifications.csv"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    Q_INVOKABLE QString shotDir() const { return qEnvironmentVariable("SKYHOLD_SHOT_DIR"); }

public slots:
    void applicationAvailable()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        prepareStationQml(m_workDir);
        QFile registry(DroneDetailsHelper::registryFileName());
        if (registry.open(QIODevice::WriteOnly)) {
            QDataStream out(&registry);
            out << DroneDetailsHelper::kMagic << quint32(2) << QStringLiteral("d1")
                << QStringLiteral("Alpha") << QStringLiteral("d2") << QStringLiteral("Bravo");
        }
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), this);
    }

private:
    QTemporaryDir m_workDir;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_exportDir;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_notificationpage, NotificationPageSetup)
#include "tst_notificationpage.moc"
