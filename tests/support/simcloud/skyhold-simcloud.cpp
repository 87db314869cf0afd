// The demo cloud: the sign-in roads of the maker's service with one demo
// account, on 127.0.0.1. It takes the deployment values (login API token,
// client name and credential) from the settings file of its working folder,
// as the station does, so that both agree when started in the same folder.
//
//   skyhold-simcloud [--port N] [--tls]
//
// One-time passwords are "sent" by printing them here.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "DemoCloud.h"
#include "ServerApiConfig.h"
#include "SimCloud.h"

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
    parser.addOption(portOption);
    parser.addOption(tlsOption);
    parser.process(app);

    QTextStream out(stdout);
    SimCloud server;
    const quint16 port = static_cast<quint16>(parser.value(portOption).toUInt());
    const bool started = parser.isSet(tlsOption) ? server.startTls(SimCloud::Certificate::Trusted, port)
                                                 : server.start(port);
    if (!started) {
        QTextStream(stderr) << "skyhold-simcloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    ServerApiConfig *config = ServerApiConfig::instance();
    DemoCloud demo(&server, {config->loginApiToken(), config->clientName(), config->clientCredential()});
    demo.setOtpListener([&out](const QString &code, bool onMobile) {
        out << "One-time password (" << (onMobile ? "SMS" : "e-mail") << "): " << code << "\n";
        out.flush();
    });

    out << "skyhold-simcloud listening on " << server.scheme() << "://127.0.0.1:" << server.port() << "\n"
        << "Demo account: " << DemoCloud::kDemoUser << "  password: " << DemoCloud::kDemoPassword << "\n";
    out.flush();
    return app.exec();
}
