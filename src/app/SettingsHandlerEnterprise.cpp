/*
 * Gives the address the configuration window opens: the keyed element "enterprisePageUrl" when it
 * is a valid http or https address with a host, otherwise the built-in default.
 */
#include "SettingsHandler.h"

#include <QDebug>
#include <QUrl>

const char *const SettingsHandler::kEnterprisePageUrlKey = "enterprisePageUrl";
const char *const SettingsHandler::kDefaultEnterprisePageUrl = "https://www.skyhold.example/enterprise";

QString SettingsHandler::enterprisePageUrl() const
{
    const QJsonValue stored = lookupKeyed(QString::fromLatin1(kEnterprisePageUrlKey));
    if (stored.isUndefined())
        return QString::fromLatin1(kDefaultEnterprisePageUrl);
    // The address goes to the system browser: nothing but a web page.
    const QUrl url(stored.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A stored value that is no string reads as empty text, has no host, and so falls back to the
    // default.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning() << "Setting" << kEnterprisePageUrlKey << "is no http or https address; using"
                   << kDefaultEnterprisePageUrl;
        return QString::fromLatin1(kDefaultEnterprisePageUrl);
    }
    // Returns the parsed address's text, not the stored text as written.
    return url.toString();
}
