/*
 * A fixture object for the sign-in page tests. prepare() moves the settings and standard paths
 * into m_workDir. It starts two SimClouds: one backs DemoCloud, and the other answers only the
 * connectivity probe. It then points the station at them. The other methods switch one condition
 * each, such as reachability, two-factor, phone, cloud up or down, refusals, code lifetime, screen
 * size or theme. They also read back what the cloud saw. prepare must run first, because m_cloud,
 * m_probe and m_demo are created there. serveInstaller and stopServingInstaller form a pair around
 * HOME.
 */
#include "LoginBench.h"

#include <QFile>

#include "RefusingPort.h"
#include "GCSLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "CloudTestSupport.h"
#include "DemoCloud.h"
#include "FirmwareUploader.h"
#include "InstallerLauncher.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"
#include "LocalStrings.h"
#include "NetConnectivity.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"

LoginBench::LoginBench(QObject *parent) : QObject(parent) {}

LoginBench::~LoginBench() = default;

void LoginBench::prepare()
{
    // No secret service here: the password is not kept, the user name is.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-skyhold-test-bus");
    // With test mode on, QStandardPaths gives test locations, so the user's real folders are not
    // touched.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("tesk-test"));
    // The two-factor switch and the remembered user name live in the user's
    // settings stores, which every test process of this user would otherwise
    // share: another suite's init turning two-factor off between this case's
    // switch and its click sends the page down the direct road.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_workDir.filePath(QStringLiteral("settings")));
    prepareStationQml(m_workDir);
    // The demo cloud listens on any free port. That port is kept in m_port so setCloudRunning can
    // restart the server on it, and the endpoint written by pointAt stays valid.
    m_cloud = std::make_unique<SimCloud>();
    if (!m_cloud->start())
        qFatal("the demo cloud cannot listen");
    m_port = m_cloud->port();
    // The probe runs on a server of its own, so stopping the demo cloud does not make the network
    // look gone.
    m_probe = std::make_unique<SimCloud>();
    if (!m_probe->start())
        qFatal("the probe page cannot listen");
    ServerApiConfig *config = ServerApiConfig::instance();
    // DemoCloud receives the token, client name and credential held by the station's
    // configuration, so the station's requests carry values it accepts.
    m_demo = std::make_unique<DemoCloud>(
        m_cloud.get(), DemoCloud::Deployment {config->loginApiToken(), config->clientName(), config->clientCredential()});
    CloudTest::pointAt(*m_cloud, 3000);
    // A loaded machine must not read as one without a network.
    NetConnectivity::setTimeLimitMs(10000);
    // The starting state is network reachable and two-factor off. Cases change these after
    // prepare.
    setInternet(true);
    setTwoFactor(false);
}

QString LoginBench::demoUser() const
{
    return QString::fromLatin1(DemoCloud::kDemoUser);
}

QString LoginBench::demoPassword() const
{
    return QString::fromLatin1(DemoCloud::kDemoPassword);
}

QStringList LoginBench::uploadedFiles() const
{
    // Sorted, so the list does not depend on the hash order of the file map.
    QStringList names = m_demo->tracking().files().keys();
    names.sort();
    return names;
}

QString LoginBench::uploadedText(const QString &name) const
{
    return QString::fromUtf8(m_demo->tracking().files().value(name));
}

bool LoginBench::writeLocalTrackingFile(const QString &droneId, const QString &content)
{
    QFile file(GCSLogs::localTrackingFileName(droneId));
    const QByteArray bytes = content.toUtf8();
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString LoginBench::lastOtp() const
{
    return m_demo->lastOtp();
}

bool LoginBench::lastOtpOnMobile() const
{
    return m_demo->lastOtpOnMobile();
}

void LoginBench::setOtpLifetime(int seconds)
{
    m_demo->setOtpLifetimeSeconds(seconds);
}

void LoginBench::setTwoFactor(bool on)
{
    SettingsHandler::getInstance()->setTwoFAFlag(on ? 1 : 0);
}

bool LoginBench::cutTwoFactorStore()
{
    // The flag is set to 0 first. The store file is then overwritten with just a [Security]
    // section whose TwoFactorAuth key has no value. The result is true only when every byte of
    // that section is written.
    SettingsHandler::getInstance()->setTwoFAFlag(0);
    QFile store(storefile::userSettingsFile(QStringLiteral("Skyhold"), QStringLiteral("KwelConfig")));
    const QByteArray cut("[Security]\nTwoFactorAuth=");
    return store.open(QIODevice::WriteOnly | QIODevice::Truncate) && store.write(cut) == cut.size();
}

void LoginBench::setNoPhone(bool noPhone)
{
    // Every canned reply is dropped first, so setNoPhone(false) leaves no canned reply at all.
    m_cloud->clearReplies();
    if (noPhone)
        m_cloud->setReply("POST", "/userOTP", SimCloud::Reply::json(200, "{\"message\":\"sent\"}"));
}

void LoginBench::setInternet(bool reachable)
{
    quint16 port = m_probe->port();
    // Reachable uses the probe server's port. Unreachable swaps in a port from refusingTcpPort, so
    // the probe's connection is refused.
    if (!reachable)
        port = refusingTcpPort();
    SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                                                    QStringLiteral("http://127.0.0.1:%1/probe").arg(port));
}

void LoginBench::setCloudRunning(bool running)
{
    // The server restarts on m_port, the port recorded in prepare. The result of start is not
    // checked.
    if (running)
        m_cloud->start(m_port);
    else
        m_cloud->stop();
}

void LoginBench::expireSignIn()
{
    m_demo->expireTokens();
}

void LoginBench::askForTheDrones()
{
    FirmwareUploader::instance()->getUASList();
}

void LoginBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

void LoginBench::setScreen(int width, int height)
{
    // A width or height of zero or less clears the override. For example, setScreen(0, 800) passes
    // QSize().
    StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height)
                                                                                 : QSize());
}

QString LoginBench::shotDir() const
{
    // Empty when SKYHOLD_SHOT_DIR is not set.
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}

void LoginBench::setRefuseAll(bool on)
{
    m_demo->setRefuseAll(on);
}

int LoginBench::requestCount(const QString &path) const
{
    return m_cloud->requestsTo(path.toUtf8()).size();
}

int LoginBench::emptyBearerCount() const
{
    int count = 0;
    for (const SimCloud::Request &r : m_cloud->requests())
        count += r.header("Authorization").trimmed().toLower() == "bearer" ? 1 : 0;
    return count;
}

bool LoginBench::localTrackingFileExists(const QString &droneId) const
{
    return QFile::exists(GCSLogs::localTrackingFileName(droneId));
}

bool LoginBench::serveInstaller()
{
    // HOME is saved here so stopServingInstaller can put it back.
    m_home = qgetenv("HOME");
    const QString home = m_workDir.filePath(QStringLiteral("home"));
    // Returns false if the folder cannot be made. HOME is left unchanged in that case.
    if (!QDir().mkpath(home))
        return false;
    qputenv("HOME", home.toLocal8Bit());
    SettingsHandler *settings = SettingsHandler::getInstance();
    // The && chain stops at the first failed write and returns false. The installer is pointed at
    // the demo cloud's port over http on loopback, with the demo firmware's public key.
    return settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kSchemeKey), QStringLiteral("http"))
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kHostKey), QStringLiteral("127.0.0.1"))
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPortKey), m_port)
        && settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPublicKeyKey),
                                     QString::fromLatin1(m_demo->firmware().installerPublicKey()));
}

void LoginBench::stopServingInstaller()
{
    SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPublicKeyKey), QString());
    // HOME is restored only when a non-empty value was saved.
    if (!m_home.isEmpty())
        qputenv("HOME", m_home);
}
