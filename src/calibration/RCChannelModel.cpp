#include "RCChannelModel.h"

#include "RCChannelData.h"
#include "RcOptionMeanings.h"

#include <QMap>
#include <QQmlEngine>


RCChannelModel *RCChannelModel::s_instance = nullptr;

RCChannelModel *RCChannelModel::instance()
{
    if (!s_instance)
        s_instance = new RCChannelModel();
    return s_instance;
}

RCChannelModel::RCChannelModel(QObject *parent) : QObject(parent)
{
    findRCChannelWithValue();
}

RCChannelModel::~RCChannelModel()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
    for (QObject *entry : qAsConst(m_entries))
        entry->deleteLater();
}

QString RCChannelModel::functionName(int option)
{
    return RcOptionMeanings::name(option);
}

QString RCChannelModel::functionNameOfValue(float value)
{
    return RcOptionMeanings::nameOfValue(value);
}

void RCChannelModel::dropEntries()
{
    // Deferred: a delegate bound to an old entry may still read it before
    // the notify signal has reached it.
    for (QObject *entry : qAsConst(m_entries))
        entry->deleteLater();
    m_entries.clear();
}

void RCChannelModel::clearEntries()
{
    dropEntries();
    emit dataListPropertyChanged();
}

float RCChannelModel::vehicleValue(const QString &name, float absent)
{
    m_params.readFromDatabase(name);
    // A name the vehicle lacks reads as `absent`, whatever the accessor kept.
    return m_params.getParamId() == name ? m_params.getParamValue() : absent;
}

void RCChannelModel::findRCChannelWithValue()
{
    dropEntries();
    // The channels the vehicle reads the sticks and the mode switch from;
    // 0 (no channel) for a map the vehicle lacks.
    // ArduPilot's names first, then PX4's (RC_MAP_*, 0 there: no channel).
    const struct
    {
        const char *param;
        const char *px4Param;
        const char *role;
    } roles[] = {{"RCMAP_ROLL", "RC_MAP_ROLL", "Roll"}, {"RCMAP_PITCH", "RC_MAP_PITCH", "Pitch"},
                 {"RCMAP_THROTTLE", "RC_MAP_THROTTLE", "Throttle"}, {"RCMAP_YAW", "RC_MAP_YAW", "Yaw"},
                 {"FLTMODE_CH", "RC_MAP_FLTMODE", "Flight Modes"}};
    QMap<int, QString> roleOf;
    for (const auto &r : roles) {
        const float channel = vehicleValue(QString::fromLatin1(r.param),
                                           vehicleValue(QString::fromLatin1(r.px4Param), 0.0f));
        if (channel >= 1 && channel <= kChannels && !roleOf.contains(int(channel)))
            roleOf.insert(int(channel), QString::fromLatin1(r.role));
    }
    for (int n = 1; n <= kChannels; ++n) {
        const float value = vehicleValue(QStringLiteral("RC%1_OPTION").arg(n), 0.0f);
        // A channel with no auxiliary function is named by its role, as the
        // dashboard and the radio settings name it.
        const QString function = value == 0.0f && roleOf.contains(n) ? roleOf.value(n) : functionNameOfValue(value);
        auto *entry = new RCChannelData(QStringLiteral("Channel %1").arg(n), function);
        // Owned here, never by a QML engine that reads the list.
        QQmlEngine::setObjectOwnership(entry, QQmlEngine::CppOwnership);
        m_entries.append(entry);
    }
    emit dataListPropertyChanged();
}

QVariantList RCChannelModel::modelDataList() const
{
    QVariantList list;
    for (QObject *entry : m_entries)
        list.append(QVariant::fromValue(entry));
    return list;
}
