#pragma once

// What the login page's Qt Quick tests need beyond the window: the station
// prepared as main leaves it, pointed at the demo cloud on 127.0.0.1 (cloud
// and internet probe), the two-factor switch, the one-time password the demo
// cloud "sent", and the themes for pictures. QML reaches it as "bench".

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class DemoCloud;
class SimCloud;

class LoginBench : public QObject
{
    Q_OBJECT
public:
    explicit LoginBench(QObject *parent = nullptr);
    ~LoginBench() override;

    void prepare();

    Q_INVOKABLE QString demoUser() const;
    Q_INVOKABLE QString demoPassword() const;
    Q_INVOKABLE QString lastOtp() const;
    Q_INVOKABLE bool lastOtpOnMobile() const;
    Q_INVOKABLE void setOtpLifetime(int seconds);
    Q_INVOKABLE void setTwoFactor(bool on);
    // The two-factor store holding "off", cut inside its value.
    Q_INVOKABLE bool cutTwoFactorStore();
    // The service knows no phone for the account: its one-time-password
    // replies name none (scripted over the demo cloud's answer).
    Q_INVOKABLE void setNoPhone(bool noPhone);
    // The internet probe answers (the demo cloud) or finds nobody.
    Q_INVOKABLE void setInternet(bool reachable);
    // The cloud goes away (or comes back on the same port).
    Q_INVOKABLE void setCloudRunning(bool running);
    // The cloud no longer honours the operator's sign-in (its tokens expire),
    // and the station asks it the account's drones with that sign-in.
    Q_INVOKABLE void expireSignIn();
    Q_INVOKABLE void askForTheDrones();
    Q_INVOKABLE void applyTheme(bool dark);
    // The screen the theme's sizes follow (an empty size: the real one).
    Q_INVOKABLE void setScreen(int width, int height);
    // Names of the tracking files and action logs the demo cloud received.
    Q_INVOKABLE QStringList uploadedFiles() const;
    Q_INVOKABLE QString uploadedText(const QString &name) const;
    // A tracking file of the drone in the working folder, as an update pass
    // leaves it.
    Q_INVOKABLE bool writeLocalTrackingFile(const QString &droneId, const QString &content);
    Q_INVOKABLE QString shotDir() const;
    // The cloud answers 401 to all but the sign-in itself (or stops doing so).
    Q_INVOKABLE void setRefuseAll(bool on);
    // Requests the cloud saw to a path, and those carrying a bearer without
    // its token.
    Q_INVOKABLE int requestCount(const QString &path) const;
    Q_INVOKABLE int emptyBearerCount() const;
    Q_INVOKABLE bool localTrackingFileExists(const QString &droneId) const;
    // The station's installer downloads from the demo cloud (signed with the
    // run's key) into a home of the run's own; stopServingInstaller puts
    // the home back and leaves the station without an installer key again.
    Q_INVOKABLE bool serveInstaller();
    Q_INVOKABLE void stopServingInstaller();

private:
    QTemporaryDir m_workDir;
    std::unique_ptr<SimCloud> m_cloud;
    // The internet probe's page, apart from the cloud.
    std::unique_ptr<SimCloud> m_probe;
    std::unique_ptr<DemoCloud> m_demo;
    quint16 m_port = 0;
    QByteArray m_home;
};
