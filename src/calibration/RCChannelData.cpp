/*
 * Holds one channel's display name and function text for QML bindings; each setter stores its
 * value and emits its change signal, even when unchanged.
 */
#include "RCChannelData.h"

RCChannelData::RCChannelData(const QString &channelName, const QString &functionName,
                             QObject *parent)
    : QObject(parent), m_channelName(channelName), m_functionName(functionName)
{
    emit channnelNameChanged();
    emit functionNameChanged();
}

void RCChannelData::setChannelName(const QString &name)
{
    m_channelName = name;
    emit channnelNameChanged();
}

void RCChannelData::setFunctionName(const QString &name)
{
    m_functionName = name;
    emit functionNameChanged();
}
