// The notification store at the size of a busy day: one insert with its
// clean-up into 100,000 rows, plain and keyed (goal under 10 ms); the CSV
// export of 100,000 rows (goal under 1 s); the resident memory after 10,000
// and after 100,000 distinct status texts through the link's warning path,
// each batch followed by a list refresh (goal: within 3 MB of each other).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include "FlightNotificationList.h"
#include "FlightNotifications.h"
#include "HandleMavlinkResponse.h"
#include "MySerialPort.h"
#include "NotificationDownload.h"
#include "OperationsClock.h"
#include "PeakMemory.h"
#include "QtBenchMain.h"
#include "SettingsHandler.h"
#include "databaseoperations.h"

namespace {

constexpr int kDayRows = 100000;
const QString kStamp = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A fresh store in its own folder holding kDayRows rows of the last day up
// to the clock's now; keyed when asked.
struct DayStore
{
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0));

    bool make(bool keyed)
    {
        databaseoperations::instance()->closeDatabase();
        if (!dir.isValid() || !QDir::setCurrent(dir.path()))
            return false;
        QJsonArray settings;
        if (keyed) {
            QFile key(dir.filePath(QStringLiteral("store.key")));
            if (!key.open(QIODevice::WriteOnly) || key.write("bench key\n") < 0)
                return false;
            settings.append(QJsonObject {{QString::fromLatin1(databaseoperations::kKeyFileSetting),
                                          key.fileName()}});
        }
        if (!SettingsHandler::writeSettingsArray(settings))
            return false;
        OperationsClock::setSource([this] { return now; });
        if (!databaseoperations::instance()->openDatabase())
            return false;
        QSqlDatabase &db = databaseoperations::instance()->database();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO FlightLogs VALUES (?, ?, ?, ?, ?, ?)"));
        // Spread over the last day, so that each later second expires a row or two.
        const QDateTime first = now.addDays(-1).addSecs(1);
        const qint64 stepMs = 86399000 / kDayRows;
        for (int i = 0; i < kDayRows; ++i) {
            insert.addBindValue(QStringLiteral("droneA1"));
            insert.addBindValue(QStringLiteral("Alpha"));
            insert.addBindValue(i % 3 ? QStringLiteral("Warnings") : QStringLiteral("Flight"));
            insert.addBindValue(QString());
            insert.addBindValue(QStringLiteral("PreArm: check number %1, a text of usual length").arg(i));
            insert.addBindValue(first.addMSecs(i * stepMs).toString(kStamp));
            if (!insert.exec())
                return false;
        }
        return db.commit();
    }
};

void insertWithCleanup(benchmark::State &state)
{
    DayStore store;
    if (!store.make(state.range(0) == 1)) {
        state.SkipWithError("store not made");
        return;
    }
    FlightNotifications *notifications = FlightNotifications::instance();
    int n = 0;
    for (auto _ : state) {
        // One second later: one row of the day before expires at each insert.
        store.now = store.now.addSecs(1);
        notifications->addFlightLogs(QStringLiteral("droneA1"), QStringLiteral("Alpha"),
                                     QStringLiteral("Warnings"), QString(),
                                     QStringLiteral("Bench text %1").arg(++n));
    }
    state.SetLabel(state.range(0) == 1 ? "keyed" : "plain");
    databaseoperations::instance()->closeDatabase();
    OperationsClock::setSource({});
}
BENCHMARK(insertWithCleanup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

void exportCsv(benchmark::State &state)
{
    DayStore store;
    if (!store.make(false)) {
        state.SkipWithError("store not made");
        return;
    }
    const QString path = store.dir.filePath(QStringLiteral("out/FlightNotifications.csv"));
    QDir(store.dir.path()).mkpath(QStringLiteral("out"));
    for (auto _ : state) {
        if (!NotificationDownload::instance()->exportToCsv(path))
            state.SkipWithError("export failed");
    }
    state.counters["bytes"] = QFile(path).size();
    databaseoperations::instance()->closeDatabase();
    OperationsClock::setSource({});
}
BENCHMARK(exportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

// Distinct status texts as the vehicle would send them, through the link's
// warning path into the store, then one list refresh.
void longRunMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    databaseoperations::instance()->closeDatabase();
    QDir::setCurrent(dir.path());
    SettingsHandler::writeSettingsArray(QJsonArray());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    MySerialPort *link = MySerialPort::getInstance();
    HandleMavlinkResponse::getInstance();
    link->setIsPortOpen(true);
    FlightNotificationList::instance();
    int sent = 0;
    double rss10k = 0;
    double rss100k = 0;
    for (auto _ : state) {
        for (const int target : {10000, 100000}) {
            while (sent < target)
                link->emitStatusTextMessage(QStringLiteral("Status text number %1 from the vehicle").arg(++sent));
            FlightNotifications::instance()->readFlightLogs();
            malloc_trim(0);
            const double mb = benchsupport::procStatusKb("VmRSS:") / 1024.0;
            (target == 10000 ? rss10k : rss100k) = mb;
        }
    }
    state.counters["rss_10k_MB"] = rss10k;
    state.counters["rss_100k_MB"] = rss100k;
    state.counters["growth_MB"] = rss100k - rss10k;
    state.counters["stored"] = FlightNotifications::instance()->getFlightWarningsCount();
    state.counters["listed"] = FlightNotificationList::instance()->rowCount();
    link->setIsPortOpen(false);
    databaseoperations::instance()->closeDatabase();
}
BENCHMARK(longRunMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
