// skyhold-simvehicle: the suites' simulated vehicle as a program, for trying
// the station by hand. It listens on TCP, sends to a UDP port, or opens a
// pseudo-terminal, sends heartbeats and a little telemetry, answers
// parameter requests, parameter writes, commands and MAVLink FTP (from a
// temporary folder, or the one given with --ftp-root), and runs until it is
// stopped (SIGINT, SIGTERM), then removes its temporary folder. Every
// argument is checked before the first line is printed.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cmath>

#include "SimCommander.h"
#include "SimFtpServer.h"
#include "SimLogServer.h"
#include "SimVehicle.h"
#include "SimVehicleCalibration.h"
#include "SimVehicleBatteries.h"
#include "SimVehiclePayload.h"
#include "SimVehicleRadio.h"
#include "ToolArgs.h"

namespace {

// Every line printed goes through this one stream on standard output. Each line ends in Qt::endl,
// which flushes it, so a process reading the pipe (the suite reads the first line for the port)
// gets each line as soon as it is written.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The checks of the command line for this program: false (and the problem
// printed) when the value is refused.
bool wholeNumber(const QString &name, const QString &text, long min, long max, long *value, QString *problem)
{
    // tool::wholeNumber leaves the problem empty when it accepts the text. Every range asked for
    // in main fits a long, so the narrowing keeps the value.
    qint64 v = 0;
    *problem = tool::wholeNumber(name, text, min, max, &v);
    if (!problem->isEmpty())
        return false;
    *value = long(v);
    return true;
}

// A parameter file is lines of NAME,VALUE or NAME VALUE (a MAV_PARAM_TYPE
// number may follow), with '#' comments and blank lines between. Anything
// else (a firmware image, a log) would be read as a few junk parameters:
// empty when the file is one, else the first line that is not.
QString parameterFileProblem(const QString &path)
{
    QFile file(path);
    // main calls this only after tool::readableFile has passed, so this refusal is reached only
    // when opening fails at the moment of reading.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("--params: %1 cannot be read").arg(path);
    // Runs of commas and white space split a line, so "NAME,VALUE", "NAME VALUE" and "NAME ,
    // VALUE" all give two parts.
    static const QRegularExpression separator(QStringLiteral("[,\\s]+"));
    // A letter and then up to 15 letters, digits or underscores: names of 1 to 16 characters.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,15}$"));
    int lineNumber = 0;
    int parameters = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine());
        // A '#' anywhere cuts off the rest of the line, so a comment may also follow a value.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList parts = line.trimmed().split(separator, Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        bool valueOk = false;
        // Two parts pass as they are, and three need an unsigned type number as the third. One
        // part, or four or more, stay refused. Examples: "FRAME_CLASS,1" passes, "FRAME_CLASS 1 2"
        // passes, "FRAME_CLASS" and "A 1 2 3" are refused at their line number.
        bool typeOk = parts.size() == 2;
        if (parts.size() >= 2)
            parts.at(1).toDouble(&valueOk);
        if (parts.size() == 3)
            parts.at(2).toUInt(&typeOk);
        if (!name.match(parts.at(0)).hasMatch() || !valueOk || !typeOk)
            return QStringLiteral("--params: %1 is not a parameter file (line %2 is not NAME,VALUE)")
                .arg(path)
                .arg(lineNumber);
        ++parameters;
    }
    // A file holding only comments and blank lines counts 0 parameters and is refused as well.
    if (parameters == 0)
        return QStringLiteral("--params: no NAME,VALUE lines in ") + path;
    return QString();
}

// The uid of the board that answers with this drone id: each drone id its
// own machine, the same id the same one (FNV-1a of the id's bytes).
uint64_t uidOfDrone(const QByteArray &droneId)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : droneId)
        h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    // A hash of 0 is replaced by 1, so the uid is never 0. The same id gives the same uid on every
    // run.
    return h == 0 ? 1 : h;
}

// A slow circle over a field: position, attitude, speeds, battery, GPS.
// Arming sends HOME_POSITION at the point of the circle it is at then.
// Every time stamp comes from the vehicle's one clock (its SYSTEM_TIME's).
void sendTelemetry(SimVehicle &sim, double t)
{
    // t is the time in seconds since the telemetry clock started. Both coordinates go once around
    // every 2π × 30 ≈ 188 s, by 0.0005 degrees of latitude and 0.0007 of longitude around the
    // centre.
    const double lat = 48.1351 + 0.0005 * std::cos(t / 30.0);
    const double lon = 11.5820 + 0.0007 * std::sin(t / 30.0);
    // Arming sets home where it stands now.
    sim.setPosition(lat, lon, 520000, 20000);

    // Fixed battery figures in the message's units: 15800 mV, 820 in tens of mA, and 87 percent.
    mavlink_sys_status_t sys {};
    sys.voltage_battery = 15800;
    sys.current_battery = 820;
    sys.battery_remaining = 87;
    SIM_SEND(sim, SYS_STATUS, sys);

    mavlink_gps_raw_int_t gps {};
    gps.time_usec = static_cast<uint64_t>(t * 1e6);
    gps.lat = static_cast<int32_t>(lat * 1e7);
    gps.lon = static_cast<int32_t>(lon * 1e7);
    // 520000 mm above sea level. This is the same altitude given to setPosition above and to
    // GLOBAL_POSITION_INT below.
    gps.alt = 520000;
    gps.eph = 80;
    gps.epv = 120;
    // vel is in cm/s, so 350 is the 3.5 m/s groundspeed that VFR_HUD reports.
    gps.vel = 350;
    gps.fix_type = GPS_FIX_TYPE_3D_FIX;
    gps.satellites_visible = 14;
    SIM_SEND(sim, GPS_RAW_INT, gps);

    mavlink_attitude_t att {};
    att.time_boot_ms = sim.bootTimeMs();
    // Roll and pitch swing by 0.05 and 0.03 rad once every 2π s. Yaw grows with the circle and
    // wraps into 0 to 2π.
    att.roll = static_cast<float>(0.05 * std::sin(t));
    att.pitch = static_cast<float>(0.03 * std::cos(t));
    att.yaw = static_cast<float>(std::fmod(t / 30.0, 2 * M_PI));
    SIM_SEND(sim, ATTITUDE, att);

    mavlink_global_position_int_t pos {};
    // The same boot time as ATTITUDE, so both messages of one call carry one stamp.
    pos.time_boot_ms = att.time_boot_ms;
    pos.lat = gps.lat;
    pos.lon = gps.lon;
    pos.alt = 520000;
    pos.relative_alt = 20000;
    // hdg is in hundredths of a degree and turns a full circle every 30 s. Example: at t = 10 s,
    // 120 degrees gives 12000.
    pos.hdg = static_cast<uint16_t>(std::fmod(t * 12.0, 360.0) * 100);
    SIM_SEND(sim, GLOBAL_POSITION_INT, pos);

    mavlink_vfr_hud_t hud {};
    hud.groundspeed = 3.5f;
    hud.airspeed = 3.4f;
    hud.alt = 20.0f;
    hud.throttle = 42;
    // The same heading in whole degrees: 12000 / 100 = 120.
    hud.heading = static_cast<int16_t>(pos.hdg / 100);
    SIM_SEND(sim, VFR_HUD, hud);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skyhold-simvehicle"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated vehicle (system 1, component 1) for the station: heartbeats, a little "
        "telemetry, parameters, commands and folder listings over TCP, UDP or a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:PORT (0: any free port)."), QStringLiteral("PORT"));
    const QCommandLineOption udp(QStringLiteral("udp"), QStringLiteral("Send to the station's UDP port PORT on 127.0.0.1."), QStringLiteral("PORT"));
    const QCommandLineOption udpFrom(QStringLiteral("udp-from"), QStringLiteral("Send UDP from this local port (default: any free one)."), QStringLiteral("PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal and print its path (the station's serial port); what the vehicle sends on it takes the time a serial line of the speed the station sets takes, its parameter list paced with heartbeats between the values."));
    const QCommandLineOption params(QStringLiteral("params"), QStringLiteral("Parameter file (NAME,VALUE lines) to serve."), QStringLiteral("FILE"));
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("Link byte mask, 0 to 255 (default 0)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption offset(QStringLiteral("offset"), QStringLiteral("Command offset of COMMAND_LONG (default 0)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption rate(QStringLiteral("telemetry-hz"), QStringLiteral("Telemetry rate, 0 to 50 (default 4)."), QStringLiteral("HZ"), QStringLiteral("4"));
    const QCommandLineOption ftpRoot(QStringLiteral("ftp-root"), QStringLiteral("Folder served as the vehicle's files over MAVLink FTP (default: a temporary one holding TESK/logs and TESK/TERRAIN)."), QStringLiteral("DIR"));
    const QCommandLineOption calibration(QStringLiteral("calibration"), QStringLiteral("Refuse the onboard compass calibration and play six sides of IMU motion (two compasses) while the station asks for the raw-sensor stream at 10 Hz."));
    const QCommandLineOption radio(QStringLiteral("radio"), QStringLiteral("Stream RC_CHANNELS of a receiver with N channels (1 to 18) at 10 Hz, every stick swept to its ends and back within each second."), QStringLiteral("N"));
    const QCommandLineOption px4(QStringLiteral("px4"), QStringLiteral("Be a PX4 autopilot: heartbeat autopilot 12, AUTOPILOT_VERSION declaring the bytewise parameter encoding, integer parameters sent as the integer's bytes (a third field of a --params line gives the MAV_PARAM_TYPE number)."));
    const QCommandLineOption firmwareText(QStringLiteral("firmware-text"), QStringLiteral("Firmware named in the banner sent before every parameter list, followed by the frame as its FRAME_CLASS and FRAME_TYPE say (\"Frame: QUAD/PLUS\") (default \"ArduCopter V4.5.7 (2a3dc4b7)\"; none with --px4)."), QStringLiteral("TEXT"), QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)"));
    const QCommandLineOption droneId(QStringLiteral("drone-id"), QStringLiteral("Drone id answered on the command channel (default SIM0001); the uid of AUTOPILOT_VERSION is made from it, so two programs with two ids are two machines."), QStringLiteral("ID"), QStringLiteral("SIM0001"));
    const QCommandLineOption gimbal(QStringLiteral("gimbal"), QStringLiteral("Add a gimbal (component 154) that turns to every DO_MOUNT_CONTROL and reports MOUNT_ORIENTATION at the commanded angles; its tilt and pan follow RC channels 9 and 10 (RC9_OPTION 213, RC10_OPTION 214), the station's RC overrides of them included."));
    const QCommandLineOption obstacles(QStringLiteral("obstacles"), QStringLiteral("Send DISTANCE_SENSOR readings moving through the eight sectors around the vehicle, five a second."));
    const QCommandLineOption logs(QStringLiteral("logs"), QStringLiteral("Serve the folder's .bin files, by name, as the vehicle's onboard logs (numbered from 1, from 0 with --px4; dated by their modification time); LOG_ERASE forgets them (the files stay)."), QStringLiteral("DIR"));
    const QCommandLineOption firmwareKey(QStringLiteral("firmware-key"), QStringLiteral("PEM public key (RSA-2048) that firmware signatures sent with \"Verify Sign\" are checked with; the verdict comes as \"Firmware signature: verify success\" or \"... verify failed\" (without a key every signature fails)."), QStringLiteral("FILE"));
    const QCommandLineOption backup(QStringLiteral("backup"), QStringLiteral("Answer the firmware-backup word (30) by copying DIR's main_firm.bin and tesk_fram.bin into TESK/FIRM_BKP (\"backup finished : 50\", then \": 100\"), the cancel word (31), and the FRAM word (33) by taking TESK/FIRM_BKP/load_teskfram.bin (\"FRAM write finished\")."), QStringLiteral("DIR"));
    const QCommandLineOption logSignature(QStringLiteral("log-signature"), QStringLiteral("Text the vehicle answers when asked to sign a log or the boot log (without it every signature request fails)."), QStringLiteral("TEXT"));
    const QCommandLineOption batteries(QStringLiteral("batteries"), QStringLiteral("Smart batteries 0 to N-1 (at most 9): SMART_BATTERY_INFO and BATTERY_STATUS of each once a second; battery 1's time remaining counts up while the pump runs (DO_SPRAYER 1 until 0)."), QStringLiteral("N"));
    parser.addOptions({tcp, udp, udpFrom, pty, params, mask, offset, rate, ftpRoot, calibration,
                       radio, px4, firmwareText, droneId, gimbal, obstacles, firmwareKey, backup, logs,
                       batteries, logSignature});
    // Anything but kGoOn ends the program at once with that code, before any check of this
    // program's own arguments.
    const tool::Program program(QStringLiteral("skyhold-simvehicle"), parser.helpText());
    const int parsed = program.parse(parser, app.arguments());
    if (parsed != tool::kGoOn)
        return parsed;

    // Counts the transports given. Giving none, or two together, is refused.
    const int transports = int(parser.isSet(tcp)) + int(parser.isSet(udp)) + int(parser.isSet(pty));
    if (transports != 1)
        return program.refuse(QStringLiteral("choose one of --tcp PORT, --udp PORT, --pty"));
    // Defaults for the numbers. The options' default texts ("0", "0", "4") are checked below in
    // the same way as given values.
    long maskValue = 0, offsetValue = 0, hz = 4, port = 0, fromPort = 0, channels = 0, batteryCount = 0;
    QString problem;
    // The || chain stops at the first refusal, so problem holds only that message. --tcp allows 0
    // (any free port), while --udp and --udp-from start at 1. Example: --radio 19 gives "--radio:
    // 19 is not a whole number from 1 to 18".
    if (!wholeNumber(QStringLiteral("--mask"), parser.value(mask), 0, 255, &maskValue, &problem)
        || !wholeNumber(QStringLiteral("--offset"), parser.value(offset), 0, 65535, &offsetValue, &problem)
        || !wholeNumber(QStringLiteral("--telemetry-hz"), parser.value(rate), 0, 50, &hz, &problem)
        || (parser.isSet(tcp) && !wholeNumber(QStringLiteral("--tcp"), parser.value(tcp), 0, 65535, &port, &problem))
        || (parser.isSet(udp) && !wholeNumber(QStringLiteral("--udp"), parser.value(udp), 1, 65535, &port, &problem))
        || (parser.isSet(udpFrom)
            && !wholeNumber(QStringLiteral("--udp-from"), parser.value(udpFrom), 1, 65535, &fromPort, &problem))
        || (parser.isSet(radio)
            && !wholeNumber(QStringLiteral("--radio"), parser.value(radio), 1, SimRadio::kChannels, &channels, &problem))
        || (parser.isSet(batteries)
            && !wholeNumber(QStringLiteral("--batteries"), parser.value(batteries), 1, SimBatteries::kMaxBatteries,
                            &batteryCount, &problem)))
        return program.refuse(problem);
    // The length is counted in UTF-8 bytes, so an id of fewer than 100 characters can still be
    // refused when its characters are not ASCII.
    const QByteArray droneIdValue = parser.value(droneId).toUtf8();
    // The command channel carries the id in one 100-byte block.
    if (droneIdValue.isEmpty() || droneIdValue.size() > 100)
        return program.refuse(QStringLiteral("--drone-id: 1 to 100 bytes"));
    if (parser.isSet(ftpRoot)) {
        problem = tool::existingFolder(QStringLiteral("--ftp-root"), parser.value(ftpRoot));
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    if (parser.isSet(logs)) {
        problem = tool::existingFolder(QStringLiteral("--logs"), parser.value(logs));
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    if (parser.isSet(params)) {
        // Whether the file exists is checked first, so a missing file is reported as "no such
        // file" and not with a parse message.
        problem = tool::readableFile(QStringLiteral("--params"), parser.value(params));
        if (problem.isEmpty())
            problem = parameterFileProblem(parser.value(params));
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    QByteArray pem;
    if (parser.isSet(firmwareKey)) {
        problem = tool::readableFile(QStringLiteral("--firmware-key"), parser.value(firmwareKey));
        QFile keyFile(parser.value(firmwareKey));
        // The key is read only when the file passed. A file that then fails to open leaves pem
        // empty, and the check below refuses it as holding no key.
        if (problem.isEmpty())
            pem = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll() : QByteArray();
        // Only the text "PUBLIC KEY" is looked for here, not a whole parsed key.
        if (problem.isEmpty() && !pem.contains("PUBLIC KEY"))
            problem = QStringLiteral("--firmware-key: no PEM public key in ") + parser.value(firmwareKey);
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    if (parser.isSet(backup)) {
        const QDir images(parser.value(backup));
        problem = tool::existingFolder(QStringLiteral("--backup"), parser.value(backup));
        if (problem.isEmpty()
            && (!images.exists(QStringLiteral("main_firm.bin")) || !images.exists(QStringLiteral("tesk_fram.bin"))))
            problem = QStringLiteral("--backup: %1 lacks main_firm.bin or tesk_fram.bin").arg(parser.value(backup));
        if (!problem.isEmpty())
            return program.refuse(problem);
    }

    // From here on a stop signal is only noted. The stopWatch timer at the end turns it into a
    // quit, so main returns and the destructors run.
    tool::catchStopSignals();
    SimVehicle sim;
    // Set before any transport opens, so every answer already carries this uid. Two runs with the
    // same --drone-id are the same machine.
    sim.setUid(uidOfDrone(droneIdValue));
    sim.setMask(static_cast<uint8_t>(maskValue));
    sim.setCommandOffset(static_cast<uint16_t>(offsetValue));
    // Set before the logs and parameters below, because both read sim.px4().
    sim.setPx4(parser.isSet(px4));
    // An operator's folder is served as it stands. Otherwise the vehicle makes its own folder,
    // TESK with two subfolders.
    if (parser.isSet(ftpRoot))
        sim.ftp()->setRoot(parser.value(ftpRoot));
    else
        sim.setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs"), QStringLiteral("DTERRAIN")});
    if (parser.isSet(logs)) {
        if (!sim.logs()->loadFolder(parser.value(logs)))
            return program.refuse(QStringLiteral("--logs: cannot read the folder ") + parser.value(logs));
        // With --px4 the logs are numbered from 0, otherwise from 1. The suite's onboard-logs case
        // expects id 0 at list position 1 with --px4.
        sim.logs()->setFirstId(sim.px4() ? 0 : 1);
    }
    if (parser.isSet(params)) {
        // Refused with the same message that parameterFileProblem gives for a file with no
        // NAME,VALUE lines.
        if (!sim.loadParamFile(parser.value(params)))
            return program.refuse(QStringLiteral("--params: no NAME,VALUE lines in ") + parser.value(params));
    } else if (sim.px4()) {
        sim.setParameters(SimVehicle::px4Parameters());
    } else {
        // Without --params or --px4 the vehicle has four integer parameters. FRAME_CLASS and
        // FRAME_TYPE are the two the banner's frame text is made from.
        sim.setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                           {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8},
                           {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8},
                           {QStringLiteral("SYSID_THISMAV"), 1, MAV_PARAM_TYPE_INT16}});
    }

    if (parser.isSet(tcp)) {
        if (!sim.listenTcp(quint16(port)))
            return program.fail(QStringLiteral("cannot listen on 127.0.0.1:") + parser.value(tcp));
        out() << "tcp 127.0.0.1 " << sim.tcpPort() << Qt::endl;
    } else if (parser.isSet(udp)) {
        // Binds the local end first (fromPort 0 means any free port), then sets where to send.
        if (!sim.bindUdp(QHostAddress::LocalHost, quint16(fromPort)))
            return program.fail(QStringLiteral("cannot send UDP to 127.0.0.1:") + parser.value(udp));
        sim.setUdpPeer(QHostAddress::LocalHost, quint16(port));
        out() << "udp 127.0.0.1 " << sim.udpPort() << " -> " << port << Qt::endl;
    } else {
        if (!sim.openPty())
            return program.fail(QStringLiteral("cannot open a pseudo-terminal"));
        // Only the pseudo-terminal is paced to the line speed the station sets.
        sim.setFollowLineSpeed(true);
        out() << "pty " << sim.ptyPath() << Qt::endl;
    }
    // The second line, after the transport's. The parameter count is whatever was loaded above.
    out() << "parameters " << sim.parameters().size() << ", mask " << maskValue << ", offset "
          << offsetValue << ", drone " << droneIdValue << ", uid 0x" << QString::number(sim.uid(), 16)
          << Qt::endl;

    // PX4 names its firmware otherwise (AUTOPILOT_VERSION), not in a banner.
    if (!sim.px4())
    {
        sim.setBanner({parser.value(firmwareText)});
        sim.setFrameInBanner(true);
    }
    // Declared after sim, so it is destroyed before the vehicle it points at.
    SimCommander commander(&sim);
    commander.setDroneId(droneIdValue);
    if (parser.isSet(logSignature))
        commander.setSignature(parser.value(logSignature).toUtf8());
    if (parser.isSet(firmwareKey))
        commander.setFirmwarePublicKey(pem);
    if (parser.isSet(backup))
        commander.setBackupImages(QDir(parser.value(backup)).absolutePath());
    // The vehicle's own files in its root, as the firmware keeps them (an
    // operator's folder keeps what it has).
    SimFtpServer *files = sim.ftp();
    // A file is put only where none exists, so an --ftp-root folder keeps its own copy of each.
    if (!QFileInfo::exists(files->localPath(QStringLiteral("board_info.json"))))
        files->putFile(QStringLiteral("board_info.json"),
                       "{\n  \"board_id\": 9,\n  \"description\": \"PX4 FMU v2\",\n  \"summary\": \"fmuv2\",\n"
                       "  \"flash_total\": 2048,\n  \"USBID\": \"26AC/0011\",\n  \"version\": \"4.5.7\",\n"
                       "  \"magic\": \"APJFWv1\",\n  \"board_revision\": 0\n}\n");
    if (!QFileInfo::exists(files->localPath(QStringLiteral("BOOTLOGS.txt"))))
        files->putFile(QStringLiteral("BOOTLOGS.txt"),
                       "Boot 1: ArduCopter V4.5.7 (2a3dc4b7)\nIMU0: ok\nIMU1: ok\nBaro: ok\nSD card: ok\n");

    // The accelerometer calibration's texts always play; --calibration adds
    // the refused onboard compass calibration and the motion for the
    // station's own.
    SimCalibration *cal = sim.calibration();
    // Accepted unless --calibration sets UNSUPPORTED below; the later call wins.
    cal->setOnboardCompassResult(MAV_RESULT_ACCEPTED);
    if (parser.isSet(calibration)) {
        cal->declareCompasses();
        cal->setSphere(0, {100, -50, 20, 400});
        cal->setSphere(1, {-30, 60, 200, 350});
        cal->setMotion(SimCalibration::sixSideMotion(12000));
        cal->setOnboardCompassResult(MAV_RESULT_UNSUPPORTED);
        // Every REQUEST_DATA_STREAM from the station goes to the calibration, which starts or
        // stops its raw-sensor motion from it.
        sim.setHandler(MAVLINK_MSG_ID_REQUEST_DATA_STREAM, [cal](const mavlink_message_t &msg) {
            cal->streamRequested(msg);
            return false;
        });
    }

    if (parser.isSet(radio)) {
        // Parented to sim through its constructor, so the vehicle deletes it. No pointer to it is
        // kept here.
        auto *receiver = new SimRadio(&sim);
        receiver->setChannelCount(static_cast<uint8_t>(channels));
        // The sweep's four frames fall at 0, 250, 500 and 750 ms. With play(100) the player
        // samples the script ten times for each second of the wall clock.
        receiver->setScript(SimRadio::sweepBetweenTicks(static_cast<int>(channels), 1000));
        // The station's overrides stand in for the sticks as on a stock autopilot.
        receiver->setOverrideHoldMs(3000);
        receiver->play(100);
    }

    if (parser.isSet(gimbal)) {
        new SimGimbal(&sim);
        SimGimbal::mapRcChannels(&sim, 9, 10);
    }
    if (parser.isSet(obstacles))
        (new SimObstacles(&sim))->play(200);
    if (parser.isSet(batteries)) {
        // Batteries numbered 0 to N − 1. They are declared to the vehicle first, then played every
        // 1000 ms.
        SimBatteries::declareMonitors(&sim, static_cast<int>(batteryCount));
        (new SimBatteries(&sim, static_cast<int>(batteryCount)))->play(1000);
    }

    // One heartbeat a second, whatever the telemetry rate.
    sim.startHeartbeats(1000);
    QElapsedTimer clock;
    clock.start();
    QTimer telemetry;
    // --telemetry-hz 0 sends no telemetry at all. Otherwise the interval is 1000 / hz in whole ms:
    // 4 gives 250, 3 gives 333, 50 gives 20.
    if (hz > 0) {
        // sim and clock are captured by reference. Both live in main until exec returns, and sim
        // as the context ends the connection together with it.
        QObject::connect(&telemetry, &QTimer::timeout, &sim,
                         [&] { sendTelemetry(sim, clock.elapsed() / 1000.0); });
        telemetry.start(static_cast<int>(1000 / hz));
    }
    // Stopped by a signal, it ends like a normal exit: the destructors take
    // the temporary FTP folder away.
    QTimer stopWatch;
    // Polled every 100 ms, so a stop signal ends the program within about a tenth of a second.
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
        if (tool::stopAsked())
            QCoreApplication::quit();
    });
    stopWatch.start(100);
    // exec returns 0 after quit(), which is the exit code the suite expects from a signalled stop.
    return app.exec();
}
