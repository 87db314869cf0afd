#include "RCChannelModel.h"

#include "LocalStrings.h"
#include "MySerialPort.h"
#include "RCChannelData.h"
#include "RcOptionMeanings.h"

#include <QMap>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <limits>


RCChannelModel *RCChannelModel::s_instance = nullptr;

RCChannelModel *RCChannelModel::instance()
{
    if (!s_instance)
        s_instance = new RCChannelModel();
    return s_instance;
}

namespace {

// PX4's switch maps (RC_MAP_*: the channel, 0 none) and the text key of the
// function each puts on its channel; a vehicle has these instead of
// RCn_OPTION.
const struct
{
    const char *param;
    const char *key;
} kPx4Switches[] = {
    {"RC_MAP_KILL_SW", "rcKillSwitch"},     {"RC_MAP_ARM_SW", "rcArmSwitch"},
    {"RC_MAP_RETURN_SW", "rcReturnSwitch"}, {"RC_MAP_LOITER_SW", "rcLoiterSwitch"},
    {"RC_MAP_OFFB_SW", "rcOffboardSwitch"}, {"RC_MAP_GEAR_SW", "rcGearSwitch"},
    {"RC_MAP_TRANS_SW", "rcTransitionSwitch"}, {"RC_MAP_FLAPS", "rcFlaps"},
    {"RC_MAP_ENG_MOT", "rcEngageMotorSwitch"}, {"RC_MAP_PAY_SW", "rcPayloadSwitch"},
    {"RC_MAP_AUX1", "rcAux1"}, {"RC_MAP_AUX2", "rcAux2"}, {"RC_MAP_AUX3", "rcAux3"},
    {"RC_MAP_AUX4", "rcAux4"}, {"RC_MAP_AUX5", "rcAux5"}, {"RC_MAP_AUX6", "rcAux6"},
    {"RC_MAP_PARAM1", "rcParamTuning1"}, {"RC_MAP_PARAM2", "rcParamTuning2"},
    {"RC_MAP_PARAM3", "rcParamTuning3"},
};

// The names whose value changes what a channel is listed with.
bool namesAChannel(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(RC[0-9]+_OPTION|RCMAP_[A-Z]+|RC_MAP_[A-Z0-9_]+|FLTMODE_CH|MODE_CH)$"));
    return pattern.match(name).hasMatch();
}

} // namespace

RCChannelModel::RCChannelModel(QObject *parent) : QObject(parent)
{
    findRCChannelWithValue();
    // An open page follows the vehicle: a channel's function or a map that
    // another station (or the vehicle) changes is listed anew, once for a
    // burst of values (a download). A write taken back counts as well.
    MySerialPort *link = MySerialPort::getInstance();
    const auto follow = [this](const QString &name) {
        if (!namesAChannel(name) || m_rebuildDue)
            return;
        m_rebuildDue = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_rebuildDue)
                return;
            m_rebuildDue = false;
            findRCChannelWithValue();
        });
    };
    connect(link, &MySerialPort::paramUpdated, this, [follow](const QString &name, float) { follow(name); });
    connect(link, &MySerialPort::paramWriteUndone, this, follow);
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
    // A rebuild asked for by the closed link's values lists nothing of it.
    m_rebuildDue = false;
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
    m_rebuildDue = false;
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
    const auto place = [&roleOf](float channel, const QString &role) {
        if (channel >= 1 && channel <= kChannels && !roleOf.contains(int(channel)))
            roleOf.insert(int(channel), role);
    };
    // A rover names its mode channel MODE_CH.
    const float roverModeChannel = vehicleValue(QStringLiteral("MODE_CH"), 0.0f);
    for (const auto &r : roles) {
        const float fallback = qstrcmp(r.param, "FLTMODE_CH") == 0 ? roverModeChannel : 0.0f;
        place(vehicleValue(QString::fromLatin1(r.param),
                           vehicleValue(QString::fromLatin1(r.px4Param), fallback)),
              QString::fromLatin1(r.role));
    }
    LocalStrings *strings = LocalStrings::getInstance();
    for (const auto &s : kPx4Switches)
        place(vehicleValue(QString::fromLatin1(s.param), 0.0f),
              strings->getLocalTextValue(QString::fromLatin1(s.key)));
    const float absent = std::numeric_limits<float>::quiet_NaN();
    for (int n = 1; n <= kChannels; ++n) {
        const float value = vehicleValue(QStringLiteral("RC%1_OPTION").arg(n), absent);
        // A channel with no auxiliary function is named by its role, as the
        // dashboard and the radio settings name it; one whose option the
        // vehicle never reported, and that has no role, is named by nothing
        // (no "Not Assigned" the vehicle never said).
        QString function;
        if ((value == 0.0f || std::isnan(value)) && roleOf.contains(n))
            function = roleOf.value(n);
        else if (!std::isnan(value))
            function = functionNameOfValue(value);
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
