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
#include "StoreLock.h"
#include "databaseoperations.h"

#include <sys/stat.h>
#include <unistd.h>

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

    // Makes the notification store unusable as `fault` says, the store
    // closed first so that the page's next read opens it again; a text
    // naming why the fault cannot be made here, else empty.
    //   "lock folder":     its lock file is a folder;
    //   "other user":      the file is another user's (this process takes
    //                      the ordinary user's identity until mend());
    //   "other user open": the same while that user's station has it open.
    Q_INVOKABLE QString spoil(const QString &fault)
    {
        databaseoperations::instance()->closeDatabase();
        const QString store = QString::fromLatin1(databaseoperations::kFileName);
        const QString lock = storefile::UseLock::lockFileName(store);
        if (fault == QLatin1String("lock folder")) {
            QFile::remove(lock);
            return QDir().mkdir(lock) ? QString() : QStringLiteral("no folder made");
        }
        if (::geteuid() != 0)
            return QStringLiteral("another user's file needs a run as root");
        if (fault == QLatin1String("other user open")) {
            m_othersLock.setStoreFile(QDir::current().absoluteFilePath(store));
            if (m_othersLock.acquire() == storefile::UseLock::Turn::Refused)
                return m_othersLock.problem();
            m_othersLock.share();
        }
        // The store and its lock stay root's; the working folder is opened
        // to every user, as a folder that users share is.
        ::chmod(QFile::encodeName(m_workDir.path()).constData(), 0777);
        // Real and effective both (access() asks as the real one); the saved
        // identity stays root's for mend().
        m_otherUser = true;
        if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0)
            return QStringLiteral("cannot take an ordinary user's identity");
        return QString();
    }
    Q_INVOKABLE void mend(const QString &fault)
    {
        if (m_otherUser && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
            qFatal("cannot take root's identity back");
        m_otherUser = false;
        m_othersLock.setStoreFile(QString());
        if (fault == QLatin1String("lock folder"))
            QDir().rmdir(storefile::UseLock::lockFileName(QString::fromLatin1(databaseoperations::kFileName)));
        // A file judged unusable is not judged again while it stays as it was;
        // the user changed, the file did not.
        databaseoperations::instance()->closeDatabase();
    }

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
    storefile::UseLock m_othersLock;
    bool m_otherUser = false;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_notificationpage, NotificationPageSetup)
#include "tst_notificationpage.moc"
