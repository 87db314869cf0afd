#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "SettingsHandler.h"
#include "StationQmlSetup.h"

// The station's settings file as a start finds it in the working folder,
// put there before a window is made, and the start-up rule run on it as
// main runs it.
class SettingsBench : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "other build": this build's defaults as a first start writes them,
    // naming build 1999, with the cloud's address and a key of the
    // operator's; "other shape": one flat object of the operator's. True
    // once the rule ran on it.
    Q_INVOKABLE bool startWith(const QString &kind)
    {
        removeAll();
        QByteArray bytes;
        if (kind == QLatin1String("other build")) {
            SettingsHandler::getInstance()->createDefaultGeneralSettingsData();
            QFile written(SettingsHandler::settingsFileName());
            if (!written.open(QIODevice::ReadOnly))
                return false;
            QJsonArray array = QJsonDocument::fromJson(written.readAll()).array();
            written.close();
            for (int i = 0; i < array.size(); ++i)
                if (array.at(i).toObject().contains(QStringLiteral("versionNumber")))
                    array.replace(i, QJsonObject{{QStringLiteral("versionNumber"), QStringLiteral("1999")}});
            array.append(QJsonObject{{QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1")}});
            array.append(QJsonObject{{QStringLiteral("cloudPort"), 5001}});
            array.append(QJsonObject{{QStringLiteral("installerPublicKey"), QString::fromLatin1(kKeyText)}});
            bytes = QJsonDocument(array).toJson();
        } else {
            bytes = QJsonDocument(QJsonObject{{QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1")}}).toJson();
        }
        QFile file(SettingsHandler::settingsFileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        SettingsHandler::getInstance()->applyStartupRule();
        return !keptCopy().isEmpty();
    }
    // The one copy the rule kept beside the file, by its whole path.
    Q_INVOKABLE QString keptCopy() const
    {
        const QStringList copies = QDir::current().entryList(
            {SettingsHandler::upgradeBackupFileName() + QLatin1Char('*')}, QDir::Files);
        return copies.size() == 1 ? QDir::current().absoluteFilePath(copies.first()) : QString();
    }
    Q_INVOKABLE QString settingsPath() const
    {
        return QFileInfo(SettingsHandler::settingsFileName()).absoluteFilePath();
    }
    Q_INVOKABLE QString keyText() const { return QString::fromLatin1(kKeyText); }
    // No settings file and no kept copy; nothing left to be said.
    Q_INVOKABLE void removeAll() const
    {
        for (const QString &name : QDir::current().entryList(
                 {SettingsHandler::settingsFileName() + QLatin1Char('*')}, QDir::Files))
            QFile::remove(name);
        SettingsHandler::getInstance()->takeReplacedNotice();
    }

private:
    static constexpr const char *kKeyText = "operator-installer-key-0f3a";
};

// Brings the process into the state main leaves it in before the root window
// loads: types registered, a working folder of its own, light theme applied.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { prepareStationQml(m_workDir); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("settingsBench"), new SettingsBench(engine));
    }

private:
    QTemporaryDir m_workDir;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_rootwindow, Setup)
#include "tst_rootwindow.moc"
