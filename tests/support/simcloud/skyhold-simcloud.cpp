// The demo cloud: the sign-in roads of the maker's service with one demo
// account, on 127.0.0.1. It takes the deployment values (login API token,
// client name and credential) from the settings file of its working folder,
// as the station does, so that both agree when started in the same folder.
//
//   skyhold-simcloud [--port N] [--tls] [--station-folder DIR [--vehicle-tcp PORT]]
//                    [--firmware FILE --firmware-version V] [--firmware-signing-key PEM]
//                    [--announce-build V] [--stream-uri URI]
//
// It writes nothing but into the folder --station-folder names (the settings
// it reads from its working folder are only read).
// With --station-folder it first points a station that runs in DIR at this
// cloud (scheme, host, port, internet probe and software-version catalogue
// in DIR's settings file, with the station's own defaults around them) and, with --vehicle-tcp, its link
// settings at a simulated vehicle on 127.0.0.1 (the station's settings store
// of this user, or of XDG_CONFIG_HOME when set).
//
// One-time passwords are "sent" by printing them here. The demo account's
// Ox++ drone is assigned a small demo firmware, or the .apj or .zip FILE,
// signed with the RSA private key PEM when given (the simulated vehicle
// checks it with the public half); --announce-build makes the catalogue
// announce that station build. The station's installer is served signed with
// an Ed25519 key made for the run: --station-folder also writes the
// installer's address and that public key, so that "Update Now" fetches a
// download the station accepts.
// Stream keys name rtmp://127.0.0.1:1935/live/ unless --stream-uri gives
// another endpoint ("{}" where the key goes).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include "DemoCloud.h"
#include "FirmwareServers.h"
#include "InstallerLauncher.h"
#include "NetConnectivity.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SimCloud.h"

namespace {

// Writes through the station's own settings classes, so that the station
// finds a file of its own build and keeps it.
bool configureStation(const QString &folder, const SimCloud &server, int vehiclePort, QString *catalogueToken)
{
    const QString previous = QDir::currentPath();
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return false;
    SettingsHandler *settings = SettingsHandler::getInstance();
    const QString base = QStringLiteral("%1://127.0.0.1:%2").arg(server.scheme()).arg(server.port());
    bool ok = settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), server.scheme())
        && settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), QStringLiteral("127.0.0.1"))
        && settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), server.port())
        && settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey), base + QStringLiteral("/probe"));
    const FirmwareServers::Keys catalogue = FirmwareServers::keys(FirmwareServers::SoftwareCatalogue);
    ok = ok && settings->writeKeyedValue(QString::fromLatin1(catalogue.scheme), server.scheme())
        && settings->writeKeyedValue(QString::fromLatin1(catalogue.host), QStringLiteral("127.0.0.1"))
        && settings->writeKeyedValue(QString::fromLatin1(catalogue.port), server.port())
        // The station's token (its placeholder unless the folder has one).
        && settings->writeKeyedValue(QString::fromLatin1(FirmwareServers::kCatalogueTokenKey),
                                     FirmwareServers::catalogueToken());
    *catalogueToken = FirmwareServers::catalogueToken();
    if (vehiclePort > 0) {
        // The station's store, not this program's.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tesk"), QStringLiteral("SkyholdConfig"));
        store.beginGroup(QStringLiteral("CommLinkSettings"));
        store.setValue(QStringLiteral("interface"), 1);
        store.setValue(QStringLiteral("hostAddress"), QStringLiteral("127.0.0.1"));
        store.setValue(QStringLiteral("hostPort"), vehiclePort);
        store.endGroup();
        store.sync();
        ok = ok && store.status() == QSettings::NoError;
    }
    ServerApiConfig::instance()->resetFromSettings();
    QDir::setCurrent(previous);
    return ok;
}

// The installer downloads: this cloud, and the key of this run.
bool configureInstaller(const QString &folder, const SimCloud &server, const QByteArray &publicKey)
{
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(folder))
        return false;
    SettingsHandler *settings = SettingsHandler::getInstance();
    const bool ok = settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kSchemeKey), server.scheme())
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kHostKey), QStringLiteral("127.0.0.1"))
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPortKey), server.port())
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPublicKeyKey),
                                     QString::fromLatin1(publicKey));
    QDir::setCurrent(previous);
    return ok;
}

// A port number as given on the command line: digits only, within
// [lowest, 65535]. Anything else ends the program with a message naming the
// argument, rather than quietly taking another port.
bool readPort(const QCommandLineParser &parser, const QCommandLineOption &option, uint lowest, quint16 *port)
{
    const QString text = parser.value(option);
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < lowest || value > 65535) {
        QTextStream(stderr) << "skyhold-simcloud: --" << option.names().constFirst() << " takes a port number from "
                            << lowest << " to 65535, not \"" << text << "\"\n";
        return false;
    }
    *port = static_cast<quint16>(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Skyhold cloud with a demo account"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption tlsOption(QStringLiteral("tls"),
                                 QStringLiteral("Serve HTTPS with the build's test certificate."));
    QCommandLineOption stationOption(QStringLiteral("station-folder"),
                                     QStringLiteral("Point the station that runs in DIR at this cloud."),
                                     QStringLiteral("DIR"));
    QCommandLineOption vehicleOption(QStringLiteral("vehicle-tcp"),
                                     QStringLiteral("Also set the station's link to TCP 127.0.0.1:PORT."),
                                     QStringLiteral("PORT"), QStringLiteral("0"));
    QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                      QStringLiteral("Firmware file (.apj or .zip) assigned to the demo drone."),
                                      QStringLiteral("FILE"));
    QCommandLineOption firmwareVersionOption(QStringLiteral("firmware-version"),
                                             QStringLiteral("Version the cloud gives that firmware."),
                                             QStringLiteral("V"), QStringLiteral("4.5.1"));
    QCommandLineOption signingOption(QStringLiteral("firmware-signing-key"),
                                     QStringLiteral("PEM RSA private key that signs the .apj served to the demo drone."),
                                     QStringLiteral("PEM"));
    QCommandLineOption announceOption(QStringLiteral("announce-build"),
                                      QStringLiteral("Station build the software catalogue announces as the newest."),
                                      QStringLiteral("V"));
    QCommandLineOption streamOption(QStringLiteral("stream-uri"),
                                    QStringLiteral("Endpoint the stream keys name (\"{}\" where the key goes)."),
                                    QStringLiteral("URI"), QString::fromLatin1(DemoCloud::kDefaultStreamEndpoint));
    parser.addOption(streamOption);
    parser.addOption(firmwareOption);
    parser.addOption(firmwareVersionOption);
    parser.addOption(announceOption);
    parser.addOption(signingOption);
    parser.addOption(portOption);
    parser.addOption(tlsOption);
    parser.addOption(stationOption);
    parser.addOption(vehicleOption);
    parser.process(app);

    QTextStream out(stdout);
    quint16 port = 0;
    quint16 vehiclePort = 0;
    if (!readPort(parser, portOption, 0, &port))
        return 2;
    if (parser.isSet(vehicleOption)) {
        // The link settings belong to the station of --station-folder.
        if (!parser.isSet(stationOption)) {
            QTextStream(stderr) << "skyhold-simcloud: --vehicle-tcp needs --station-folder DIR\n";
            return 2;
        }
        if (!readPort(parser, vehicleOption, 1, &vehiclePort))
            return 2;
    }
    SimCloud server;
    const bool started = parser.isSet(tlsOption) ? server.startTls(SimCloud::Certificate::Trusted, port)
                                                 : server.start(port);
    if (!started) {
        QTextStream(stderr) << "skyhold-simcloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QString catalogueToken = FirmwareServers::catalogueToken();
    if (parser.isSet(stationOption)) {
        const QString folder = parser.value(stationOption);
        if (!configureStation(folder, server, vehiclePort, &catalogueToken)) {
            QTextStream(stderr) << "skyhold-simcloud: cannot write the station's settings in " << folder << "\n";
            return 1;
        }
        out << "station settings in " << QDir(folder).absolutePath() << " point at this cloud\n";
    }
    ServerApiConfig *config = ServerApiConfig::instance();
    DemoCloud demo(&server, {config->loginApiToken(), config->clientName(), config->clientCredential(), catalogueToken});
    if (parser.isSet(firmwareOption)) {
        QFile file(parser.value(firmwareOption));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "skyhold-simcloud: cannot read " << file.fileName() << "\n";
            return 1;
        }
        demo.firmware().setFirmwareFile(QFileInfo(file.fileName()).fileName(), file.readAll(),
                                        parser.value(firmwareVersionOption));
    }
    demo.setStreamEndpoint(parser.value(streamOption));
    if (parser.isSet(signingOption)) {
        QFile key(parser.value(signingOption));
        if (!key.open(QIODevice::ReadOnly) || !demo.firmware().setSigningKey(key.readAll())) {
            QTextStream(stderr) << "skyhold-simcloud: no RSA private key in " << key.fileName() << "\n";
            return 1;
        }
    }
    if (parser.isSet(stationOption)
        && !configureInstaller(parser.value(stationOption), server, demo.firmware().installerPublicKey())) {
        QTextStream(stderr) << "skyhold-simcloud: cannot write the installer settings in "
                            << parser.value(stationOption) << "\n";
        return 1;
    }
    if (parser.isSet(announceOption))
        demo.firmware().setStationVersions({parser.value(announceOption)});
    demo.setOtpListener([&out](const QString &code, bool onMobile) {
        out << "One-time password (" << (onMobile ? "SMS" : "e-mail") << "): " << code << "\n";
        out.flush();
    });

    out << "skyhold-simcloud listening on " << server.scheme() << "://127.0.0.1:" << server.port() << "\n"
        << "Demo account: " << DemoCloud::kDemoUser << "  password: " << DemoCloud::kDemoPassword << "\n";
    out.flush();
    return app.exec();
}
