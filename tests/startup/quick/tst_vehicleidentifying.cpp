// What the operator sees of a vehicle in doubt: the root window's sign and title, an open box, the record;
// against the simulated vehicle over TCP (IdentityBench), in the root window over the real back-end.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "IdentityBench.h"
#include "StationQmlSetup.h"

// The root window over the real back-end, the simulated vehicle on TCP as
// its vehicle (IdentityBench).
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { prepareStationQml(m_workDir); }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->rootContext()->setContextProperty("bench", &m_bench); }

private:
    QTemporaryDir m_workDir;
    IdentityBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_vehicleidentifying, Setup)
#include "tst_vehicleidentifying.moc"
