#include "SettingsHandler.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

SettingsHandler *SettingsHandler::s_instance = nullptr;

SettingsHandler *SettingsHandler::getInstance()
{
    if (!s_instance)
        s_instance = new SettingsHandler();
    return s_instance;
}

SettingsHandler::SettingsHandler(QObject *parent) : QObject(parent) {}

SettingsHandler::~SettingsHandler()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QJsonArray SettingsHandler::readSettingsArray(bool *ok, bool *exists)
{
    if (ok)
        *ok = false;
    QFile file(settingsFileName());
    if (exists)
        *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (err.error != QJsonParseError::NoError) {
        qWarning() << "Error loading JSON:" << err.errorString() << "@" << err.offset;
        return {};
    }
    if (!doc.isArray())
        return {};
    if (ok)
        *ok = true;
    return doc.array();
}

bool SettingsHandler::writeSettingsArray(const QJsonArray &array)
{
    QSaveFile file(settingsFileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Indented));
    return file.commit();
}

QJsonValue SettingsHandler::readKeyedValue(const QString &key) const
{
    const QJsonArray array = readSettingsArray();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        if (o.contains(key))
            return o.value(key);
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool SettingsHandler::writeKeyedValue(const QString &key, const QJsonValue &value)
{
    bool ok = false, exists = false;
    QJsonArray array = readSettingsArray(&ok, &exists);
    if (exists && !ok) {
        // Never replace a file we could not read: keep it aside for the operator.
        const QString backup = settingsFileName() + QStringLiteral(".damaged");
        QFile::remove(backup);
        QFile::copy(settingsFileName(), backup);
        qWarning() << "Settings file" << settingsFileName()
                   << "could not be read; kept as" << backup << "and left unchanged";
        return false;
    }
    for (int i = 0; i < array.size(); ++i) {
        QJsonObject o = array.at(i).toObject();
        if (o.contains(key)) {
            o.insert(key, value);
            array.replace(i, o);
            return writeSettingsArray(array);
        }
    }
    array.append(QJsonObject{{key, value}});
    return writeSettingsArray(array);
}
