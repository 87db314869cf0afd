#pragma once

#include <QObject>
#include <QString>

// One radio channel of the channel list: its name ("Channel 5") and the
// function the vehicle gives it through its RCn_OPTION parameter.
class RCChannelData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString getChannelName READ getChannelName WRITE setChannelName NOTIFY channnelNameChanged)
    Q_PROPERTY(QString getFunctionName READ getFunctionName WRITE setFunctionName NOTIFY functionNameChanged)
public:
    RCChannelData(const QString &channelName, const QString &functionName, QObject *parent = nullptr);

    QString getChannelName() const { return m_channelName; }
    void setChannelName(const QString &name);
    QString getFunctionName() const { return m_functionName; }
    void setFunctionName(const QString &name);

signals:
    void channnelNameChanged();
    void functionNameChanged();

private:
    QString m_channelName;
    QString m_functionName;
};
