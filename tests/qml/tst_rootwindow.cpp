#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "StationQmlSetup.h"

// Brings the process into the state main leaves it in before the root window
// loads: types registered, a working folder of its own, light theme applied.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { prepareStationQml(m_workDir); }

private:
    QTemporaryDir m_workDir;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_rootwindow, Setup)
#include "tst_rootwindow.moc"
