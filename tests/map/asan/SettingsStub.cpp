// The map kit reads its service endpoints from the station's settings file;
// the sanitizer build gives it none (its suites pass endpoints themselves).
#include "SettingsHandler.h"

QJsonValue SettingsHandler::lookupKeyed(const QString &)
{
    return QJsonValue();
}
