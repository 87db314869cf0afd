/*
 * Connects the station to a simulated vehicle that behaves in one of several ways, then reports to
 * the settings tests what the vehicle received and what the station holds. It also feeds
 * vehicle-side messages (heartbeats, RC channels, battery and system status) and scans the QML
 * source tree for parameter writers and choosers. prepare() comes first: it sets up the station in
 * m_workDir, the link's byte mask and command offset, a probe address that refuses connections,
 * the parameter documentation and the echo timeouts. Every connect method disconnects and deletes
 * the previous vehicle, builds the new one through dispatchtest::connectToVehicle with a setup
 * callback, and finishes in vehicleReady(). m_vehicle is the one vehicle shared by all methods,
 * owned here until disconnectVehicle deletes it.
 */
#include "SafetyBench.h"
#include "RefusingPort.h"

#include <QElapsedTimer>
#include <cmath>
#include <limits>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include "AdvanceSetting.h"
#include "DispatchTestSupport.h"
#include "LinkConstants.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "ParamMetaData.h"
#include "QmlSource.h"
#include "ParamConfirmation.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "SimVehicleBatteries.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "../../operations/StoredNotifications.h"

namespace {
// The limit for every wait in this file, in milliseconds.
constexpr int kWait = 10000;

QString stockCopterFile()
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
}

// A value is a number (a REAL32 parameter) or {value, type} for a parameter
// of another MAV_PARAM_TYPE.
QList<SimVehicle::Param> paramList(const QVariantMap &params)
{
    // For example, {"A": 1.5, "B": {"value": 3, "type": 6}} gives A as REAL32 1.5 and B as 3 with
    // type byte 6. A plain number converts to an empty map, so it takes the REAL32 branch.
    QList<SimVehicle::Param> list;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QVariantMap typed = it.value().toMap();
        if (typed.contains(QStringLiteral("type")))
            list.append({it.key(), typed.value(QStringLiteral("value")).toFloat(),
                         uint8_t(typed.value(QStringLiteral("type")).toInt())});
        else
            list.append({it.key(), it.value().toFloat(), MAV_PARAM_TYPE_REAL32});
    }
    return list;
}
} // namespace

SafetyBench::SafetyBench(QObject *parent) : QObject(parent) {}

SafetyBench::~SafetyBench() = default;

void SafetyBench::prepare()
{
    // The mask and offset written here must match what the simulated vehicle expects;
    // commandsSoFar subtracts the same offset again.
    prepareStationQml(m_workDir);
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kLinkByteMaskKey), linktest::wantedMask());
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kCommandOffsetKey), linktest::wantedOffset());
    // No internet probe leaves this machine: a port nobody listens on.
    settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/").arg(refusingTcpPort()));
    MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
    // As the station's start does: the parameter documentation, whose value
    // lists give a value no list entry stands for its meaning.
    AdvanceSetting::registerMetaDataFile(QStringLiteral(SKYHOLD_BINARY_DIR));
    // Every echo of the simulated vehicle comes within this; a page waits
    // it out only for a row the vehicle never answers.
    ParamConfirmation::setDefaultTimeouts({2000});
    // Commands compared one by one here: the identity question before each
    // action is the identity walk's to check.
    MySerialPort::getInstance()->setProvesBeforeActing(false);
}

// Pages are compared frame by frame; the identity questions between their
// actions are the identity suites' to check.
bool SafetyBench::vehicleReady()
{
    // With no vehicle the result is false at once, with no wait for identity.
    if (m_vehicle) {
        m_vehicle->setRecordsIdentityQuestions(false);
        dispatchtest::letVehicleSayWhoItIs(kWait);
    }
    return m_vehicle != nullptr;
}

bool SafetyBench::connectVehicle(const QVariantMap &params)
{
    disconnectVehicle();
    // When connectToVehicle yields no vehicle, vehicleReady reports false.
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait);
    return vehicleReady();
}

bool SafetyBench::connectStrictVehicle(const QVariantMap &params)
{
    disconnectVehicle();
    // This vehicle also ignores writes of parameters it does not hold.
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, [](SimVehicle *sim) {
        sim->setIgnoresUnknownParams(true);
    });
    return vehicleReady();
}

bool SafetyBench::connectPx4Vehicle()
{
    disconnectVehicle();
    m_vehicle = dispatchtest::connectToVehicle(this, SimVehicle::px4Parameters(), kWait,
                                               [](SimVehicle *sim) {
                                                   sim->setPx4(true);
                                                   // What tells the station it is PX4.
                                                   sim->startHeartbeats(200);
                                               });
    return vehicleReady();
}

bool SafetyBench::connectKindVehicle(const QString &kind, const QVariantMap &params)
{
    // prepareKind runs before the disconnect, so an unknown kind returns false and leaves the
    // previous vehicle connected.
    const bool px4 = kind == QLatin1String("px4");
    dispatchtest::PrepareVehicle prepare;
    if (!dispatchtest::prepareKind(kind, &prepare, [px4](SimVehicle *sim) {
            if (px4)
                sim->startHeartbeats(200);
        }))
        return false;
    disconnectVehicle();
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, prepare);
    return vehicleReady();
}

namespace {
ParamMetaRecord shippedRecord(const QString &kind, const QString &name)
{
    // The cache is static: each kind's XML is loaded on first use and kept for the rest of the
    // run. An unknown kind returns an empty record and loads nothing.
    static QHash<QString, ParamMetaData> loaded;
    const QHash<QString, QString> sections {{QStringLiteral("copter"), QStringLiteral("Copter")},
                                            {QStringLiteral("rover"), QStringLiteral("Rover")},
                                            {QStringLiteral("px4"), QStringLiteral("PX4")}};
    if (!sections.contains(kind))
        return ParamMetaRecord();
    if (!loaded.contains(kind))
        loaded[kind].load(QStringLiteral(SKYHOLD_SOURCE_DIR "/resources/localFiles/paramfacts/") + kind
                              + QStringLiteral(".xml"),
                          sections.value(kind));
    return loaded[kind].record(name);
}

// The label of `code` in a "code:label,..." list; "" where it has none.
QString labelIn(const QString &list, double code)
{
    for (const QString &pair : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        bool ok = false;
        if (colon > 0 && pair.left(colon).trimmed().toDouble(&ok) == code && ok)
            return pair.mid(colon + 1).trimmed();
    }
    return QString();
}
} // namespace

QString SafetyBench::shippedLabel(const QString &kind, const QString &name, double value) const
{
    return labelIn(shippedRecord(kind, name).values, value);
}

QString SafetyBench::shippedBitLabel(const QString &kind, const QString &name, int bit) const
{
    // Turns a mask value into its bit index. For example, bit 8 ends with n = 3, and the label of
    // code 3 is looked up in the bitmask list. Zero, a value that is not a power of two, or 1<<31
    // runs n up to 31 and yields "".
    int n = 0;
    while (n < 31 && (1 << n) != bit)
        ++n;
    return n < 31 ? labelIn(shippedRecord(kind, name).bitmask, n) : QString();
}

bool SafetyBench::connectSilentVehicle(const QVariantMap &params)
{
    disconnectVehicle();
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, [](SimVehicle *sim) {
        // Received and recorded, never answered.
        sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
    });
    return vehicleReady();
}

bool SafetyBench::connectRefusingVehicle(const QVariantMap &params)
{
    disconnectVehicle();
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, [](SimVehicle *sim) {
        // Commands sent to this vehicle are answered with MAV_RESULT_DENIED.
        sim->setCommandResult(MAV_RESULT_DENIED);
    });
    return vehicleReady();
}

bool SafetyBench::connectClampingVehicle(const QVariantMap &params)
{
    disconnectVehicle();
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, [](SimVehicle *sim) {
        // The vehicle keeps the midpoint of the sent and held values, truncated when both are
        // whole. Sent 10 over held 3 keeps 6 (6.5 truncated); sent 0.5 over held 0 keeps 0.25.
        sim->setWriteFilter([](const QString &, float sent, float held) {
            const float middle = (sent + held) / 2;
            return std::trunc(sent) == sent && std::trunc(held) == held ? std::trunc(middle) : middle;
        });
    });
    return vehicleReady();
}

bool SafetyBench::connectHalfMoveVehicle(const QVariantMap &params, const QString &half)
{
    disconnectVehicle();
    // Which writes of an option this vehicle keeps from: sets or clears.
    const bool sets = half.endsWith(QLatin1String("Set"));
    const bool ignores = half.startsWith(QLatin1String("ignore"));
    // Any other suffix returns false, and the old vehicle is already disconnected by then.
    if (!sets && !half.endsWith(QLatin1String("Clear")))
        return false;
    // A nonzero RCn_OPTION write counts as a set and a zero one as a clear. Under "ignoreClear",
    // RC7_OPTION = 0 is kept from and RC7_OPTION = 5 goes through.
    const auto kept = [sets](const QString &name, float sent) {
        static const QRegularExpression option(QStringLiteral("^RC[0-9]+_OPTION$"));
        return option.match(name).hasMatch() && (sent != 0.0f) == sets;
    };
    m_vehicle = dispatchtest::connectToVehicle(this, paramList(params), kWait, [=](SimVehicle *sim) {
        // ignoreSet and ignoreClear leave the matching writes unanswered, as the silent vehicle
        // does. Every other half answers them with the value the vehicle already held, so the
        // write does not take.
        if (ignores) {
            sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [=](const mavlink_message_t &msg) {
                mavlink_param_set_t p;
                mavlink_msg_param_set_decode(&msg, &p);
                // param_id is 16 characters with no terminator when full, hence strnlen.
                return kept(QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), p.param_value);
            });
        } else {
            sim->setWriteFilter([=](const QString &name, float sent, float held) {
                return kept(name, sent) ? held : sent;
            });
        }
    });
    return vehicleReady();
}

bool SafetyBench::changeParameter(const QString &name, double value)
{
    if (!m_vehicle || !m_vehicle->hasParameter(name))
        return false;
    // The value changes on the vehicle side only. The spy is created before reportParameter so the
    // station's paramUpdated cannot be missed.
    m_vehicle->putParameter(name, float(value), MAV_PARAM_TYPE_REAL32);
    QSignalSpy reported(MySerialPort::getInstance(), &MySerialPort::paramUpdated);
    m_vehicle->reportParameter(name);
    return reported.wait(kWait);
}

double SafetyBench::vehicleValue(const QString &name) const
{
    if (!m_vehicle || !m_vehicle->hasParameter(name))
        return std::numeric_limits<double>::quiet_NaN();
    // NaN stands for a parameter the vehicle does not hold, and also for no vehicle.
    return double(m_vehicle->parameterValue(name, 0));
}

bool SafetyBench::stockCopterAvailable() const
{
    return QFile::exists(stockCopterFile());
}

bool SafetyBench::connectStockCopter()
{
    disconnectVehicle();
    if (!stockCopterAvailable())
        return false;
    bool loaded = false;
    // The vehicle starts with no parameters and takes them all from the file. The result is true
    // only if both the link and the load succeed.
    m_vehicle = dispatchtest::connectToVehicle(this, {}, kWait, [&loaded](SimVehicle *sim) {
        loaded = sim->loadParamFile(stockCopterFile());
    });
    return vehicleReady() && loaded;
}

void SafetyBench::ignoreWrites()
{
    // Applies to the vehicle already connected; later PARAM_SETs are recorded but not answered.
    if (m_vehicle)
        m_vehicle->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
}

void SafetyBench::setCommandResult(int result)
{
    if (m_vehicle)
        m_vehicle->setCommandResult(uint8_t(result));
}

void SafetyBench::setArmed(bool armed)
{
    if (!m_vehicle)
        return;
    const uint8_t mode = m_vehicle->baseMode();
    // Only the armed bit is changed; the other base mode flags stay as they were.
    m_vehicle->setBaseMode(armed ? uint8_t(mode | MAV_MODE_FLAG_SAFETY_ARMED)
                                 : uint8_t(mode & ~MAV_MODE_FLAG_SAFETY_ARMED));
    // Said at once, as a vehicle's next heartbeat would.
    m_vehicle->sendHeartbeat();
}

QVariantList SafetyBench::resourceWritersInSource() const
{
    // A bound control of a function parameter, and the back end's movers of
    // options and outputs by the words their names are made of.
    static const QRegularExpression kBound(QStringLiteral("\\bparam\\s*:\\s*\"(RC\\d+_OPTION|SERVO\\d+_FUNCTION)\""));
    // Example: ".setRCOption(" captures "setRCOption", and `param: "SERVO3_FUNCTION"` captures
    // "SERVO3_FUNCTION".
    static const QRegularExpression kMover(QStringLiteral(
        "\\.((?:set|send|move)\\w*(?:RCOption|RCxOption|RcOption|RcChannel|OutChannel|ProximityAvoidance"
        "|AuxPin|RCchann|ServoAsPump\\b|ServoAsSpinner\\b)\\w*)\\s*\\("));
    QVariantList found;
    for (const qmlsource::File &file : qmlsource::readTree(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml"))) {
        // seen is per file, so each distinct writer is listed once for each file it appears in.
        QStringList seen;
        for (const QRegularExpression *re : {&kBound, &kMover}) {
            auto it = re->globalMatch(file.text);
            while (it.hasNext()) {
                const QString what = it.next().captured(1);
                if (seen.contains(what))
                    continue;
                seen.append(what);
                found.append(QVariantMap {{QStringLiteral("file"), file.path}, {QStringLiteral("what"), what}});
            }
        }
    }
    return found;
}

QVariantList SafetyBench::choosersInSource() const
{
    static const QRegularExpression kKind(QStringLiteral("\\bcomponent\\s+(\\w+)\\s*:\\s*GenericComboBox\\s*\\{"));
    static const QRegularExpression kName(QStringLiteral("\\bobjectName\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression kId(QStringLiteral("\\bid\\s*:\\s*(\\w+)"));
    static const QRegularExpression kNoVehicle(QStringLiteral("\\bofVehicle\\s*:\\s*false\\b"));
    QVariantList found;
    for (const qmlsource::File &file : qmlsource::readTree(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml"))) {
        if (file.path == QLatin1String("qml/GenericComp/GenericComboBox.qml"))
            continue;
        // A file declaring "component Picker: GenericComboBox {" searches for uses of both
        // GenericComboBox and Picker. GenericComboBox.qml itself is skipped above.
        QStringList kinds {QStringLiteral("GenericComboBox")};
        auto k = kKind.globalMatch(file.text);
        while (k.hasNext())
            kinds.append(k.next().captured(1));
        // The lookbehind rejects names preceded by a word character, a dot or a colon, so
        // "My.GenericComboBox {" and "XGenericComboBox {" are not counted.
        const QRegularExpression use(QStringLiteral("(?<![\\w.:])(%1)\\s*\\{").arg(kinds.join(QLatin1Char('|'))));
        auto it = use.globalMatch(file.text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // A kind's own declaration is no chooser on the page.
            const int lineStart = file.text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
            if (file.text.mid(lineStart, m.capturedStart() - lineStart).contains(QLatin1String("component")))
                continue;
            // open is the position of the use's "{". objectName and ofVehicle are searched only in
            // the block from there to blockEnd, after ownLevel. A chooser with neither an
            // objectName nor an id is listed with an empty name.
            const int open = m.capturedEnd() - 1;
            const QString own = qmlsource::ownLevel(file.text.mid(open, qmlsource::blockEnd(file.text, open) - open));
            QString name = kName.match(own).captured(1);
            if (name.isEmpty())
                name = kId.match(own).captured(1);
            found.append(QVariantMap {{QStringLiteral("file"), file.path},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("ofVehicle"), !kNoVehicle.match(own).hasMatch()}});
        }
    }
    return found;
}

int SafetyBench::stationArmedFlag() const
{
    return MySerialPort::getInstance()->armedFlag();
}

void SafetyBench::setVehicleType(const QString &type)
{
    VehicleTypeManager::instance()->setCurrentVehicleType(type);
}

void SafetyBench::setEchoWaitMs(int ms)
{
    ParamConfirmation::setDefaultTimeouts({ms});
}

void SafetyBench::disconnectVehicle()
{
    // The port is closed only when it is open. Deleting a null m_vehicle does nothing.
    if (MySerialPort::getInstance()->isSerialPortOpen())
        MySerialPort::getInstance()->closeSerialPort(0);
    delete m_vehicle;
    m_vehicle = nullptr;
}

bool SafetyBench::drain()
{
    return dispatchtest::drain(m_vehicle, kWait);
}

QVariantList SafetyBench::paramSets()
{
    // A failed drain gives an empty list, which looks the same as a vehicle that received no sets.
    return drain() ? paramSetsSoFar() : QVariantList();
}

QVariantList SafetyBench::paramSetsSoFar()
{
    QVariantList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&r.msg, &p);
        // Values come back as doubles, so a REAL32 of 0.1 reads as 0.100000001…, not 0.1.
        out.append(QVariantMap {
            {QStringLiteral("name"), QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16)))},
            {QStringLiteral("value"), double(p.param_value)},
            {QStringLiteral("type"), int(p.param_type)}});
    }
    return out;
}

QVariantList SafetyBench::commands()
{
    return drain() ? commandsSoFar() : QVariantList();
}

QVariantList SafetyBench::commandsSoFar()
{
    QVariantList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG)) {
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&r.msg, &c);
        // Subtracting the link's command offset turns the command back into its plain MAV_CMD
        // number.
        out.append(QVariantMap {
            {QStringLiteral("command"), int(c.command) - linktest::wantedOffset()},
            {QStringLiteral("param1"), double(c.param1)}, {QStringLiteral("param2"), double(c.param2)},
            {QStringLiteral("param3"), double(c.param3)}, {QStringLiteral("param4"), double(c.param4)},
            {QStringLiteral("param5"), double(c.param5)}});
    }
    return out;
}

void SafetyBench::clearReceived()
{
    // The record is cleared only after everything in flight has arrived; if the drain fails,
    // nothing is cleared.
    if (drain())
        m_vehicle->clearReceived();
}

bool SafetyBench::sendChannels(const QVariantList &pwm)
{
    return dispatchtest::sendRcChannels(m_vehicle, pwm, kWait);
}

bool SafetyBench::sendFlowCounter(int value)
{
    if (!m_vehicle)
        return false;
    // The spy exists before the send, so the station's changePulseCount is caught. value travels
    // as the last argument of sendBatteryStatus.
    QSignalSpy stored(UIUpdater::getInstance(), &UIUpdater::changePulseCount);
    m_vehicle->sendBatteryStatus(1, {3800}, 0, 50, 2500, value);
    return stored.wait(kWait);
}

bool SafetyBench::sendSmartBatteries(int count)
{
    if (!m_vehicle)
        return false;
    QSignalSpy handled(MySerialPort::getInstance(), &MySerialPort::batteryStatusSignal);
    SimBatteries batteries(m_vehicle, count);
    batteries.sendAll();
    QElapsedTimer t;
    t.start();
    // Each handled battery adds one signal. The loop ends false once kWait has passed overall, or
    // when one wait sees no signal. A count of 0 returns true at once.
    while (handled.count() < count) {
        if (t.elapsed() > kWait || !handled.wait(kWait))
            return false;
    }
    return true;
}

bool SafetyBench::sendBatteryStatus(int id, const QVariantList &cellsMv, int currentCentiamps,
                                    int temperatureCentiDegrees)
{
    if (!m_vehicle)
        return false;
    QList<uint16_t> cells;
    // Each cell value is cut to 16 bits, and the current and temperature to signed 16 bits.
    for (const QVariant &mv : cellsMv)
        cells.append(uint16_t(mv.toUInt()));
    QSignalSpy handled(MySerialPort::getInstance(), &MySerialPort::batteryStatusSignal);
    m_vehicle->sendBatteryStatus(uint8_t(id), cells, int16_t(currentCentiamps), -1,
                                 int16_t(temperatureCentiDegrees));
    return handled.wait(kWait);
}

bool SafetyBench::sendSystemVoltage(int millivolts)
{
    if (!m_vehicle)
        return false;
    // All other fields are zero. battery_remaining -1 is MAVLink's "unknown".
    mavlink_sys_status_t s {};
    s.voltage_battery = static_cast<uint16_t>(millivolts);
    s.battery_remaining = -1;
    QSignalSpy handled(MySerialPort::getInstance(), &MySerialPort::systemStatusSignal);
    SIM_SEND(*m_vehicle, SYS_STATUS, s);
    return handled.wait(kWait);
}

QStringList SafetyBench::notifications(const QString &kind) const
{
    return storedEvents(kind);
}

void SafetyBench::setScreen(int width, int height)
{
    // A zero or negative width or height passes an empty QSize.
    StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height) : QSize());
}

void SafetyBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString SafetyBench::shotDir() const
{
    // Empty when SKYHOLD_SHOT_DIR is unset.
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}
