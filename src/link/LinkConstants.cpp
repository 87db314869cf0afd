#include "LinkConstants.h"

#include "SettingsHandler.h"

#include <QDebug>
#include <QJsonValue>

#include <skyhold/mavlink.h>

namespace {

// The settings file keeps numbers as JSON doubles; anything else (absent, text,
// fraction) is treated as "not set" so that a damaged entry falls back to the
// stock-autopilot default instead of a random value.
bool readWholeNumber(const char *key, qint64 *out)
{
    const QJsonValue v = SettingsHandler::getInstance()->readKeyedValue(QString::fromLatin1(key));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<qint64>(d)))
        return false;
    *out = static_cast<qint64>(d);
    return true;
}

uint8_t loadMask()
{
    qint64 value = 0;
    if (!readWholeNumber(LinkConstants::kLinkByteMaskKey, &value))
        return 0;
    if (value < 0 || value > 255) {
        qWarning() << "Link byte mask" << value << "is not one byte; using 0";
        return 0;
    }
    return static_cast<uint8_t>(value);
}

uint16_t loadOffset()
{
    qint64 value = 0;
    if (!readWholeNumber(LinkConstants::kCommandOffsetKey, &value))
        return 0;
    if (!LinkConstants::isAcceptableCommandOffset(value)) {
        qWarning() << "Command offset" << value
                   << "would move command numbers outside 16 bits; using 0";
        return 0;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

namespace LinkConstants {

uint8_t linkByteMask()
{
    static const uint8_t mask = loadMask();
    return mask;
}

uint16_t commandOffset()
{
    static const uint16_t offset = loadOffset();
    return offset;
}

uint16_t wireCommand(uint16_t standardCommand)
{
    return static_cast<uint16_t>(standardCommand + commandOffset());
}

bool isAcceptableCommandOffset(qint64 offset)
{
    // MAV_CMD_ENUM_END is one past the highest command of the dialect.
    const qint64 highest = static_cast<qint64>(MAV_CMD_ENUM_END) - 1;
    return offset >= 0 && highest + offset <= 0xFFFF;
}

void applyMask(char *data, qint64 length)
{
    const char mask = static_cast<char>(linkByteMask());
    if (mask == 0)
        return;
    for (qint64 i = 0; i < length; ++i)
        data[i] ^= mask;
}

} // namespace LinkConstants
