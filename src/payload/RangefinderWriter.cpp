/*
 * Builds and sends the parameter writes that the front and rear sensor pages share. The
 * constructor fixes the RNGFNDn_ prefix, the type table and the settings key. List setters all go
 * through choice(), which skips a write the vehicle already reflects, while plain values go
 * straight to ParamWrite::write.
 */
#include "RangefinderWriter.h"

#include "MR72Sensor.h"
#include "MySerialPort.h"
#include "ReportedParams.h"
#include "SetFlightParameters.h"
#include "SettingsHandler.h"

// Passing rangefinder 2 gives m_prefix "RNGFND2_", so type() writes RNGFND2_TYPE.
RangefinderWriter::RangefinderWriter(int rangefinder, QVector<int> types, QString canKey)
    : m_prefix(QStringLiteral("RNGFND%1_").arg(rangefinder)), m_types(std::move(types)), m_canKey(std::move(canKey))
{
}

void RangefinderWriter::choice(const QString &name, const QVector<int> &table, int index,
                               ParamWrite::Choice *choice)
{
    // The set-up sends only what changes: a code the vehicle already holds
    // (and no write of another awaits its word) is not sent again.
    if (index >= 0 && index < table.size() && table.at(index) != ParamWrite::kNoCode) {
        // Example: front table position 1 is code 38. If ReportedParams holds 38 for RNGFND2_TYPE
        // and no write to it awaits confirmation, m_type becomes 38 and nothing is sent. The
        // comparison is exact, double against int.
        double held = 0;
        if (ReportedParams::value(name, &held) && held == table.at(index)
            && !MySerialPort::getInstance()->paramWriteUnconfirmed(name)) {
            *choice = table.at(index);
            return;
        }
    }
    // Reached for a position outside the table, a kNoCode entry, a parameter not yet reported, a
    // different held value, or a write still unconfirmed.
    ParamWrite::writeChoice(m_db, name, table, index, choice);
}

void RangefinderWriter::type(int index) { choice(m_prefix + QLatin1String("TYPE"), m_types, index, &m_type); }
void RangefinderWriter::orient(int index) { choice(m_prefix + QLatin1String("ORIENT"), SetFlightParameters::kOrientations, index, &m_orient); }

void RangefinderWriter::rangefinderValue(const char *suffix, float value)
{
    ParamWrite::write(m_db, m_prefix + QLatin1String(suffix), value);
}

void RangefinderWriter::value(const char *name, double value)
{
    ParamWrite::write(m_db, QString::fromLatin1(name), value);
}

void RangefinderWriter::prx1Type(int index) { choice(QStringLiteral("PRX1_TYPE"), SetFlightParameters::kProximityTypes, index, &m_prx1Type); }
void RangefinderWriter::avoidEnable(int index) { choice(QStringLiteral("AVOID_ENABLE"), MR72Sensor::kAvoidEnableCodes, index, &m_avoidEnable); }
void RangefinderWriter::avoidBehave(int index) { choice(QStringLiteral("AVOID_BEHAVE"), SetFlightParameters::kIdentity2, index, &m_avoidBehave); }

void RangefinderWriter::canDriver(int port, int index)
{
    // port - 1 picks the slot, so port 2 uses m_canDriver[1].
    choice(QStringLiteral("CAN_P%1_DRIVER").arg(port), SetFlightParameters::kIdentity4, index, &m_canDriver[port - 1]);
}

void RangefinderWriter::canProtocol(int port, int index)
{
    choice(QStringLiteral("CAN_D%1_PROTOCOL").arg(port), MR72Sensor::kCanProtocolCodes, index, &m_canProtocol[port - 1]);
}

void RangefinderWriter::storeCanIndex(int index) { SettingsHandler::storeKeyedInt(m_canKey, index); }
// This reads back through the same key that storeCanIndex writes.
int RangefinderWriter::canIndex() const { return SettingsHandler::keyedInt(m_canKey); }
