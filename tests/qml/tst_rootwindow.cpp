#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "LocalStrings.h"
#include "QmlRegistration.h"
#include "Wiring.h"

// Brings the process into the state main leaves it in before the root window
// loads: types registered, a working folder of its own, light theme applied.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        if (!m_workDir.isValid())
            qFatal("no temporary working folder");
        QDir::setCurrent(m_workDir.path());
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        registerQmlTypes();
        installSubsystemHooks();
        LocalStrings::getInstance()->readGCSThemeFile();
        LocalStrings::getInstance()->setThemeData(QString());
    }

private:
    QTemporaryDir m_workDir;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_rootwindow, Setup)
#include "tst_rootwindow.moc"
