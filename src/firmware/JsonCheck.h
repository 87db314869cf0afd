#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One rule of a JSON key check: the key, the JSON type its value must have and
// whether the key must be present.
struct KeyRule {
    const char *key;
    QJsonValue::Type type;
    bool required;
};

// Validation helpers for the station's embedded JSON tables and firmware files.
// Each returns true on success and otherwise leaves the reason in errorString.
class JsonCheck
{
public:
    static QString typeName(QJsonValue::Type type);
    static bool checkRequiredKeys(const QJsonObject &object, const QStringList &keys,
                                  QString &errorString);
    static bool checkKeyTypes(const QJsonObject &object, const QStringList &keys,
                              const QList<QJsonValue::Type> &types, QString &errorString);
    static bool checkKeys(const QJsonObject &object, const QList<KeyRule> &rules,
                          QString &errorString);
    static bool checkFileHeader(const QJsonObject &object, const QString &expectedFileType,
                                int lowestVersion, int highestVersion, int &version,
                                QString &errorString);
};
