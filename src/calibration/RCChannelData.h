#pragma once

#include <QObject>
#include <QString>

// One radio channel and the auxiliary function its RCn_OPTION gives it.
class RCChannelData : public QObject
{
    Q_OBJECT
public:
    RCChannelData(int channel, int option, QObject *parent = nullptr);

    Q_INVOKABLE QString getChannelName() const { return QStringLiteral("CH%1").arg(m_channel); }
    Q_INVOKABLE int getChannelNumber() const { return m_channel; }
    Q_INVOKABLE int getOption() const { return m_option; }
    // The function's name; an option this table lacks reads "Option <n>".
    Q_INVOKABLE QString getFunctionName() const { return functionName(m_option); }

    static QString functionName(int option);

private:
    int m_channel;
    int m_option;
};
