// The flight list and the flight status page in the station's root window,
// over the real back end and two fixture flights in the working folder's
// Flight_Log (F7 and F71: ids that share a prefix).

#include <QApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

#include "FlightRecordFixture.h"
#include "StationQmlSetup.h"

namespace FX = FlightRecordFixture;

class FlightPagesSetup : public QObject
{
    Q_OBJECT
public:
    // A new folder under the copy-out folder, as the folder chooser answers.
    Q_INVOKABLE QUrl folderUrl(const QString &name) const
    {
        QDir(m_outDir.path()).mkpath(name);
        return QUrl::fromLocalFile(m_outDir.filePath(name));
    }
    Q_INVOKABLE QStringList filesIn(const QUrl &folder) const
    {
        return QDir(folder.toLocalFile()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    Q_INVOKABLE void setDarkTheme(bool dark) const { applyStationTheme(dark); }
    Q_INVOKABLE QString shotDir() const { return qEnvironmentVariable("SKYHOLD_SHOT_DIR"); }

public slots:
    void applicationAvailable()
    {
        prepareStationQml(m_workDir);
        const QString work = m_workDir.path();
        QByteArray f7 = QByteArray(FX::header()) + FX::row(10, 16.5, 1, 2, 300, 3, 1.5, 1578560707)
            + FX::row(20, 16.0, -4, 5, 500, 6, 2.5, 1578560708) + FX::row(15, 15.5, 7, -8, 400, 9, 4, 1578560709)
            + FX::summary(QStringLiteral("12"), QStringLiteral("F7"), 1578560707, 1578560709);
        bool ok = FX::writeFile(work, QStringLiteral("F7_teledata.csv"), f7)
            && FX::writeFile(work, QStringLiteral("F7_flightdata.csv"), "time,event,detail\n1578560707,Takeoff,Auto\n")
            && FX::writeFile(work, QStringLiteral("F71_teledata.csv"),
                             FX::telemetry(QStringLiteral("13"), QStringLiteral("F71"), 1578600000, 2), 60)
            && FX::writeFile(work, QStringLiteral("F71_flightdata.csv"), "time,event,detail\n1578600000,Takeoff,Auto\n",
                             60);
        if (!ok)
            qFatal("cannot write the fixture flights");
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), this);
    }

private:
    QTemporaryDir m_workDir;
    QTemporaryDir m_outDir;
};

// Qt Charts draws through the widgets' graphics scene: the application
// object must be a QApplication.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FlightPagesSetup setup;
    return quick_test_main_with_setup(argc, argv, "tst_flightlogpages", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_flightlogpages.moc"
