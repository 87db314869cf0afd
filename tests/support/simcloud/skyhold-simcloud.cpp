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
//
// The command line follows the tools' rules (ToolArgs.h): every argument,
// files and keys included, is checked before the port opens (exit 2 naming
// it); --station-folder may add only the last step of its path. SIGINT and
// SIGTERM end it with exit 0 and the line "skyhold-simcloud stopped".

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include "DemoCloud.h"
#include "DemoSigning.h"
#include "FirmwareServers.h"
#include "FirmwareUploader.h"
#include "InstallerLauncher.h"
#include "NetConnectivity.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"
#include "SimCloud.h"
#include "StoreLock.h"
#include "ToolArgs.h"

namespace {

// Writes through the station's own settings classes, so that the station
// finds a file of its own build and keeps it.
bool configureStation(const QString &folder, const SimCloud &server, int vehiclePort, QString *catalogueToken)
{
    const QString previous = QDir::currentPath();
    // Checked before: the folder exists or only its last step is missing.
    if ((!QFileInfo::exists(folder) && !QDir().mkdir(folder)) || !QDir::setCurrent(folder))
        return false;
    SettingsHandler *settings = SettingsHandler::getInstance();
    // The station's own start-up rule first: merged into a file of another
    // shape or build, the keys below would be kept aside with it at the
    // station's next start and gone from its settings.
    settings->applyStartupRule();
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
        // The station's store, not this program's, under the station's rule:
        // one that cannot be used is kept aside (said) before it is written,
        // and a station writing it at the same time loses none of its keys.
        const QString storeFile = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tesk"),
                                            QStringLiteral("SkyholdConfig"))
                                      .fileName();
        ok = ok && storefile::changeSettings(storeFile, [vehiclePort](QSettings &store) {
            store.beginGroup(QStringLiteral("CommLinkSettings"));
            store.setValue(QStringLiteral("interface"), 1);
            store.setValue(QStringLiteral("hostAddress"), QStringLiteral("127.0.0.1"));
            store.setValue(QStringLiteral("hostPort"), vehiclePort);
            store.endGroup();
        });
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
                                     QStringLiteral("Also set the station's link to TCP 127.0.0.1:PORT (written into the station's "
                                                    "settings store, ~/.config/tesk/SkyholdConfig.conf)."),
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
    const tool::Program program(QStringLiteral("skyhold-simcloud"), parser.helpText());
    const int parsed = program.parse(parser, app.arguments());
    if (parsed != tool::kGoOn)
        return parsed;

    QTextStream out(stdout);
    qint64 port = 0;
    qint64 vehiclePort = 0;
    QString problem = tool::wholeNumber(QStringLiteral("--port"), parser.value(portOption), 0, 65535, &port);
    // The link settings belong to the station of --station-folder.
    if (problem.isEmpty() && parser.isSet(vehicleOption) && !parser.isSet(stationOption))
        problem = QStringLiteral("--vehicle-tcp needs --station-folder DIR");
    if (problem.isEmpty() && parser.isSet(vehicleOption))
        problem = tool::wholeNumber(QStringLiteral("--vehicle-tcp"), parser.value(vehicleOption), 1, 65535,
                                    &vehiclePort);
    if (problem.isEmpty() && parser.isSet(stationOption))
        problem = tool::folderToUse(QStringLiteral("--station-folder"), parser.value(stationOption));
    QByteArray firmwareBytes;
    if (problem.isEmpty() && parser.isSet(firmwareOption)) {
        const QString path = parser.value(firmwareOption);
        problem = tool::readableFile(QStringLiteral("--firmware"), path);
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (problem.isEmpty() && suffix != QLatin1String("apj") && suffix != QLatin1String("zip"))
            problem = QStringLiteral("--firmware: %1 is not an .apj or .zip file").arg(path);
        QFile file(path);
        if (problem.isEmpty() && !file.open(QIODevice::ReadOnly))
            problem = QStringLiteral("--firmware: %1 cannot be read").arg(path);
        if (problem.isEmpty())
            firmwareBytes = file.readAll();
        // The name alone says nothing: served, a file the station's loader
        // refuses would only fail there. Its own check decides, as for a
        // download from the real cloud.
        QString why;
        if (problem.isEmpty() && !FirmwareUploader::checkFirmwareFile(path, &why))
            problem = QStringLiteral("--firmware: %1 holds no firmware (%2)").arg(path, why);
    }
    QByteArray signingKey;
    if (problem.isEmpty() && parser.isSet(signingOption)) {
        const QString path = parser.value(signingOption);
        problem = tool::readableFile(QStringLiteral("--firmware-signing-key"), path);
        QFile key(path);
        if (problem.isEmpty() && key.open(QIODevice::ReadOnly))
            signingKey = key.readAll();
        // Tried on a file of two lines: a key that cannot sign is refused
        // before anything is served.
        if (problem.isEmpty() && DemoSigning::signFirmware(QByteArray("{\n}\n"), signingKey).isEmpty())
            problem = QStringLiteral("--firmware-signing-key: no RSA private key in ") + path;
    }
    if (!problem.isEmpty())
        return program.refuse(problem);
    tool::catchStopSignals();
    // A station folder whose files another program holds is waited for; a
    // signal ends that wait as it ends the run.
    storefile::UseLock::setStopCheck(&tool::stopAsked);
    const auto stopped = [&out, &program] {
        out << "skyhold-simcloud stopped\n";
        out.flush();
        return program.finish(tool::Done);
    };

    SimCloud server;
    const bool started = parser.isSet(tlsOption) ? server.startTls(SimCloud::Certificate::Trusted, quint16(port))
                                                 : server.start(quint16(port));
    if (!started)
        return program.fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    QString catalogueToken = FirmwareServers::catalogueToken();
    if (parser.isSet(stationOption)) {
        const QString folder = parser.value(stationOption);
        const bool configured = configureStation(folder, server, int(vehiclePort), &catalogueToken);
        if (tool::stopAsked())
            return stopped();
        if (!configured)
            return program.fail(QStringLiteral("cannot write the station's settings in ") + folder);
        out << "station settings in " << QDir(folder).absolutePath() << " point at this cloud\n";
    }
    ServerApiConfig *config = ServerApiConfig::instance();
    DemoCloud demo(&server, {config->loginApiToken(), config->clientName(), config->clientCredential(), catalogueToken});
    if (parser.isSet(firmwareOption))
        demo.firmware().setFirmwareFile(QFileInfo(parser.value(firmwareOption)).fileName(), firmwareBytes,
                                        parser.value(firmwareVersionOption));
    demo.setStreamEndpoint(parser.value(streamOption));
    if (parser.isSet(signingOption) && !demo.firmware().setSigningKey(signingKey))
        return program.fail(QStringLiteral("cannot sign with the key in ") + parser.value(signingOption));
    if (tool::stopAsked())
        return stopped();
    if (parser.isSet(stationOption)
        && !configureInstaller(parser.value(stationOption), server, demo.firmware().installerPublicKey()))
        return program.fail(QStringLiteral("cannot write the installer settings in ") + parser.value(stationOption));
    if (parser.isSet(announceOption))
        demo.firmware().setStationVersions({parser.value(announceOption)});
    demo.setOtpListener([&out](const QString &code, bool onMobile) {
        out << "One-time password (" << (onMobile ? "SMS" : "e-mail") << "): " << code << "\n";
        out.flush();
    });

    out << "skyhold-simcloud listening on " << server.scheme() << "://127.0.0.1:" << server.port() << "\n"
        << "Demo account: " << DemoCloud::kDemoUser << "  password: " << DemoCloud::kDemoPassword << "\n";
    out.flush();
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
        if (tool::stopAsked())
            QCoreApplication::quit();
    });
    stopWatch.start(100);
    const int code = app.exec();
    return code == 0 ? stopped() : code;
}
