#include "RCChannelData.h"

#include <QHash>

RCChannelData::RCChannelData(int channel, int option, QObject *parent)
    : QObject(parent), m_channel(channel), m_option(option)
{
}

QString RCChannelData::functionName(int option)
{
    // The autopilot's auxiliary functions (RCn_OPTION) that the station's
    // vehicles use; the rest are shown by number.
    static const QHash<int, QString> names {
        {0, QStringLiteral("Do Nothing")},       {2, QStringLiteral("Flip")},
        {3, QStringLiteral("Simple Mode")},      {4, QStringLiteral("RTL")},
        {5, QStringLiteral("Save Trim")},        {7, QStringLiteral("Save WP")},
        {9, QStringLiteral("Camera Trigger")},   {10, QStringLiteral("RangeFinder")},
        {11, QStringLiteral("Fence")},           {13, QStringLiteral("Super Simple Mode")},
        {15, QStringLiteral("Sprayer")},         {16, QStringLiteral("Auto")},
        {17, QStringLiteral("AutoTune")},        {18, QStringLiteral("Land")},
        {19, QStringLiteral("Gripper")},         {22, QStringLiteral("Parachute Release")},
        {28, QStringLiteral("Relay On/Off")},    {29, QStringLiteral("Landing Gear")},
        {31, QStringLiteral("Motor Emergency Stop")}, {32, QStringLiteral("Motor Interlock")},
        {33, QStringLiteral("Brake")},           {39, QStringLiteral("PrecLoiter")},
        {40, QStringLiteral("Avoid Proximity")}, {41, QStringLiteral("ArmDisarm")},
        {42, QStringLiteral("SmartRTL")},        {46, QStringLiteral("RC Override Enable")},
        {55, QStringLiteral("Guided")},          {56, QStringLiteral("Loiter")},
        {58, QStringLiteral("Clear Waypoints")}, {62, QStringLiteral("Compass Learn")},
        {65, QStringLiteral("GPS Disable")},     {68, QStringLiteral("Stabilize")},
        {69, QStringLiteral("PosHold")},         {70, QStringLiteral("AltHold")},
        {72, QStringLiteral("Circle")},          {81, QStringLiteral("Disarm")},
        {153, QStringLiteral("ARM/DISARM")},     {163, QStringLiteral("Mount Lock")},
        {165, QStringLiteral("Arm/Emergency Motor Stop")},
    };
    const auto it = names.constFind(option);
    return it != names.constEnd() ? *it : QStringLiteral("Option %1").arg(option);
}
