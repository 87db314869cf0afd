// The log analyser page, the "Bin Files" dialog and the log list tab page
// over the real controller, against the simulated vehicle over TCP (its log
// server and command channel), with a stand-in for the connection dialog.

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "LinkTestSupport.h"
#include "LogDownloadController.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimLogServer.h"
#include "SimVehicle.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"
#include "../../dispatch/DispatchTestSupport.h"

// What the root window's connection dialog offers pages: showSerialPort.
class ConnectionDialogStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int shown READ shown NOTIFY shownChanged)
public:
    int shown() const { return m_shown; }
    Q_INVOKABLE void showSerialPort()
    {
        ++m_shown;
        emit shownChanged();
    }
signals:
    void shownChanged();
private:
    int m_shown = 0;
};

class LogPagesSetup : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool connectVehicle()
    {
        if (!m_sim) {
            m_sim = dispatchtest::connectToVehicle(
                this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}}, 20000);
            if (!m_sim)
                return false;
            m_commander = new SimCommander(m_sim, 1, 1, m_sim);
        }
        MySerialPort *link = MySerialPort::getInstance();
        if (!link->isSerialPortOpen()) {
            // Connected is the vehicle's list read: a case that asks for its
            // logs earlier meets a vehicle still beginning.
            QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
            link->openSerialPort();
            QString why;
            if (!waitreport::waitFor([&] { return !done.isEmpty(); }, 20000, QStringLiteral("parameter download"),
                                     [this] { return linkReport(); }, &why)) {
                qWarning().noquote() << why;
                return false;
            }
        }
        if (!link->isSerialPortOpen())
            qWarning().noquote() << "The link closed after its download:" << linkReport();
        return link->isSerialPortOpen();
    }
    // The station's and the vehicle's state, and the log controller's, for
    // a wait that ran out to say where it stopped.
    Q_INVOKABLE QString linkReport() const
    {
        const LogDownloadController *logs = LogDownloadController::instance();
        return waitreport::linkState(m_sim)
               + QStringLiteral("; logs: requesting list %1, unanswered %2, incomplete %3, downloading %4")
                     .arg(waitreport::yesNo(logs->requestingList()), waitreport::yesNo(logs->listUnanswered()),
                          waitreport::yesNo(logs->listIncomplete()), waitreport::yesNo(logs->downloadingLogs()));
    }
    Q_INVOKABLE void disconnectVehicle()
    {
        MySerialPort::getInstance()->closeSerialPort(0);
    }
    Q_INVOKABLE void setLogs(int count)
    {
        QList<SimLogServer::Log> logs;
        for (int i = 0; i < count; ++i) {
            QByteArray bytes(1000 + 500 * i, '\0');
            for (int k = 0; k < bytes.size(); ++k)
                bytes[k] = char((k * 7 + i) & 0xFF);
            logs.append({bytes, quint32(1700000000 + 3600 * i)});
        }
        m_sim->logs()->setLogs(logs);
    }
    // The vehicle's log faults the pages must show: "silent" answers no
    // list, "sameBin" answers every data ask with the log's first bin, at
    // a paced rate, "noData" sends no data; "" clears them.
    Q_INVOKABLE void setLogFault(const QString &fault)
    {
        if (!m_sim)
            return;
        m_sim->logs()->setSilent(fault == QLatin1String("silent"));
        m_sim->logs()->setRepeatingFirstBin(fault == QLatin1String("sameBin"));
        // "noData": the list, but no byte of any log.
        QList<int> lost;
        if (fault == QLatin1String("noData"))
            for (int i = 1; i <= 1000; ++i)
                lost << i;
        m_sim->logs()->loseData(lost);
        m_sim->setBandwidth(fault == QLatin1String("sameBin") ? 20000 : 0);
    }
    // How the link ends: "silent", the vehicle sends one heartbeat that
    // starts a short telemetry wait, then nothing; "disconnect", the
    // operator's; "pull", its socket closes.
    Q_INVOKABLE void endLink(const QString &how)
    {
        MySerialPort *link = MySerialPort::getInstance();
        if (how == QLatin1String("silent")) {
            link->setTimeUnitMs(50);
            link->setTelemTimeOut(SettingsHandler::kDefaultDisconnectTimeS);
            m_sim->sendHeartbeat();
        } else if (how == QLatin1String("disconnect")) {
            disconnectVehicle();
        } else {
            m_sim->closePeer();
        }
    }
    // The silent vehicle beats again on the link still open, at its rate
    // until its parameters are read anew (then true): the corrupted frames
    // of a noisy download may leave a false frame start open that swallows
    // its first heartbeat or two, as on a real radio.
    Q_INVOKABLE bool answerAgain()
    {
        MySerialPort *link = MySerialPort::getInstance();
        link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        QSignalSpy read(link, &MySerialPort::paramDownloadSuccessfully);
        m_sim->sendHeartbeat();
        m_sim->startHeartbeats(250);
        const bool back = read.wait(20000);
        m_sim->stopHeartbeats();
        return back && link->isSerialPortOpen();
    }
    // The silent vehicle heard again on the link still open, as "same"
    // (itself, its clock gone on), "sameHeardFirst" (itself, its clock and
    // a late answer of who it is heard before its heartbeat), "other"
    // (another uid) or "restarted" (itself, its clock back at the start);
    // true once its parameters are read anew and its clock was told, so
    // that its return can be judged.
    Q_INVOKABLE bool comeBack(const QString &who)
    {
        if (!m_sim)
            return false;
        if (!m_uid)
            m_uid = m_sim->uid();
        m_sim->setUid(who == QLatin1String("other") ? m_uid + 1000 : m_uid);
        if (who == QLatin1String("restarted"))
            m_sim->setBootTimeMs(500);
        if (who == QLatin1String("sameHeardFirst")) {
            m_sim->sendSystemTime();
            m_sim->sendIdentityAnswer();
            m_sim->sendSystemTime();
        }
        if (!answerAgain())
            return false;
        m_sim->sendSystemTime();
        return true;
    }
    // Its clock, as its stream tells it: a return is judged against it.
    Q_INVOKABLE void tellClock()
    {
        if (m_sim)
            m_sim->sendSystemTime();
    }
    // What the station sent so far has reached the vehicle.
    Q_INVOKABLE bool drained() { return dispatchtest::drain(m_sim, 20000); }
    Q_INVOKABLE bool clockHeard() const { return MySerialPort::getInstance()->vehicle().bootTimeHeard(); }
    // LOG_REQUEST_LIST frames the vehicle received.
    Q_INVOKABLE int listRequests() const { return m_sim->receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_LIST).size(); }
    Q_INVOKABLE bool linkOpen() const { return MySerialPort::getInstance()->isLinkOpen(); }
    Q_INVOKABLE void setSignature(const QString &text) { m_commander->setSignature(text.toUtf8()); }
    // The vehicle holds back its answers to a command word.
    Q_INVOKABLE void setSilent(int word, bool silent) { m_commander->setSilent(uint16_t(word), silent); }
    // Armed or not, told by a heartbeat.
    Q_INVOKABLE void setArmed(bool armed)
    {
        m_sim->setBaseMode(uint8_t(armed ? 0x80 | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                         : MAV_MODE_FLAG_CUSTOM_MODE_ENABLED));
        m_sim->sendHeartbeat();
    }
    Q_INVOKABLE QString readFile(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    Q_INVOKABLE QString downloadsFolder() const { return QDir::homePath() + QStringLiteral("/Downloads"); }
    Q_INVOKABLE int signatureRequests(int word) const
    {
        int n = 0;
        for (const auto &c : m_commander->commands())
            n += c.word == word && c.chunk == 0;
        return n;
    }
    Q_INVOKABLE QString shotDir() const { return qEnvironmentVariable("SKYHOLD_SHOT_DIR"); }
    Q_INVOKABLE void applyTheme(bool dark) { applyStationTheme(dark); }
    // The screen the pages size themselves from (0 x 0: the real one).
    Q_INVOKABLE void setScreen(int width, int height)
    {
        StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height) : QSize());
    }
    // The vehicle's link pace in bytes per second (0: unpaced).
    Q_INVOKABLE void setBandwidth(int bytesPerSecond)
    {
        if (m_sim)
            m_sim->setBandwidth(bytesPerSecond);
    }

public slots:
    void applicationAvailable()
    {
        // Downloads and signatures go under the home folder: a private one,
        // even when the suite runs outside CTest.
        qputenv("HOME", QFile::encodeName(m_homeDir.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        linktest::enterWorkdir(m_workDir);
        prepareStationQml(m_workDir);
        if (qEnvironmentVariableIntValue("SKYHOLD_DARK_THEME") == 1)
            applyStationTheme(true);
        LogDownloadController::instance()->setTimings({1500, 300});
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), this);
        engine->rootContext()->setContextProperty(QStringLiteral("serialPortDialog"), &m_dialog);
    }

private:
    QTemporaryDir m_workDir;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_homeDir;
    SimVehicle *m_sim = nullptr;
    SimCommander *m_commander = nullptr;
    uint64_t m_uid = 0;
    ConnectionDialogStandIn m_dialog;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_logpages, LogPagesSetup)
#include "tst_logpages.moc"
