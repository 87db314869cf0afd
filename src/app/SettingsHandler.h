#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>

// Owner of the settings file "generalSettings.json" in the working directory:
// one JSON array whose elements 0 to 5 sit at fixed positions and whose further
// elements are keyed (the first object holding the key).
class SettingsHandler : public QObject
{
    Q_OBJECT
public:
    static SettingsHandler *getInstance();
    ~SettingsHandler() override;

    static QString settingsFileName() { return QStringLiteral("generalSettings.json"); }

    // Keyed elements. read: the value of the first object holding the key, or an
    // undefined value when none holds it or the file cannot be read.
    // write: sets the key in the first object holding it or appends a one-key
    // object, then writes the whole array back atomically. A file that exists but
    // does not parse as an array is kept aside and never overwritten; false then.
    QJsonValue readKeyedValue(const QString &key) const;
    bool writeKeyedValue(const QString &key, const QJsonValue &value);

    // The whole array as stored; ok is false when the file is missing or damaged.
    static QJsonArray readSettingsArray(bool *ok = nullptr, bool *exists = nullptr);
    // Writes the array atomically (temporary file renamed on success).
    static bool writeSettingsArray(const QJsonArray &array);

private:
    explicit SettingsHandler(QObject *parent = nullptr);
    static SettingsHandler *s_instance;
};
