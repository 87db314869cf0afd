#include "RCChannelModel.h"

#include "MySerialPort.h"
#include "RCChannelData.h"

#include <QQmlEngine>

RCChannelModel *RCChannelModel::s_instance = nullptr;

RCChannelModel *RCChannelModel::instance()
{
    if (!s_instance)
        s_instance = new RCChannelModel();
    return s_instance;
}

RCChannelModel::RCChannelModel(QObject *parent)
    : QObject(parent)
{
    findRCChannelWithValue();
}

RCChannelModel::~RCChannelModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void RCChannelModel::findRCChannelWithValue()
{
    const MySerialPort *link = MySerialPort::getInstance();
    QList<RCChannelData *> fresh;
    for (int ch = 1; ch <= kChannels; ++ch) {
        int option = 0;
        const int index = link->paramIndexOf(QStringLiteral("RC%1_OPTION").arg(ch));
        if (index >= 0) {
            bool ok = false;
            const float value = link->paramValueText(index).toFloat(&ok);
            if (ok && value >= 0 && value < 100000)
                option = static_cast<int>(value);
        }
        auto *data = new RCChannelData(ch, option, this);
        // Owned here, never by a QML engine that reads the list.
        QQmlEngine::setObjectOwnership(data, QQmlEngine::CppOwnership);
        fresh.append(data);
    }
    const QList<RCChannelData *> old = m_channels;
    m_channels = fresh;
    emit modelDataListChanged();
    // Views that still hold an old entry drop it on the next event.
    for (RCChannelData *data : old)
        data->deleteLater();
}

QVariantList RCChannelModel::modelDataList() const
{
    QVariantList list;
    for (RCChannelData *data : m_channels)
        list.append(QVariant::fromValue(static_cast<QObject *>(data)));
    return list;
}
