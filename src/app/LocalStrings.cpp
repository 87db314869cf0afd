/*
 * Reads the text table and a colour theme from JSON resources when the single instance is made,
 * and hands the theme's values to the style. readJsonFile splits each read three ways: a missing
 * or unopenable file keeps what was held, an unparsable one replaces it with an empty object or
 * array, and a good one replaces it. loadTheme also records the file the theme came from.
 * setThemeData compares that file with the dark resource to decide what themeInForce reports.
 */
#include "LocalStrings.h"

#include "AppResources.h"
#include "StyleGlobalConsts.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

LocalStrings *LocalStrings::s_instance = nullptr;

namespace {

// Reads a JSON file whole. A missing file gives false (the caller keeps what it
// had); a file that does not parse gives true and a null document.
bool readJsonFile(const QString &fileName, QJsonDocument *doc)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QJsonParseError err;
    *doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        qWarning() << "Error loading JSON:" << err.errorString() << "@" << err.offset;
    return true;
}

} // namespace

LocalStrings *LocalStrings::getInstance()
{
    if (!s_instance)
        s_instance = new LocalStrings();
    return s_instance;
}

LocalStrings::LocalStrings(QObject *parent) : QObject(parent)
{
    initAppResources();
    readLocalStringFile();
    readGCSThemeFile();
}

LocalStrings::~LocalStrings()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString LocalStrings::getLocalTextValue(const QString &key) const
{
    // A missing "StringData" object or a missing key gives an empty string.
    return m_table.value(QStringLiteral("StringData")).toObject().value(key).toString();
}

void LocalStrings::readLocalStringFile()
{
    loadTextTable(textTableResource());
}

void LocalStrings::loadTextTable(const QString &fileName)
{
    QJsonDocument doc;
    if (readJsonFile(fileName, &doc))
        m_table = doc.object();
}

void LocalStrings::readGCSThemeFile()
{
    loadTheme(lightThemeResource());
}

void LocalStrings::readMirokGCSThemeFile()
{
    loadTheme(darkThemeResource());
}

void LocalStrings::loadTheme(const QString &fileName)
{
    QJsonDocument doc;
    if (readJsonFile(fileName, &doc)) {
        m_theme = doc.array();
        m_themeSource = fileName;
    }
}

QString LocalStrings::getThemeData(const QString &section, const QString &key) const
{
    Q_UNUSED(section); // every theme file keeps its values under "GCSTheme"
    // Only the array's first element is read; an empty theme gives an empty value for every key.
    return m_theme.at(0).toObject().value(QStringLiteral("GCSTheme")).toObject().value(key).toString();
}

void LocalStrings::setThemeData(const QString &unused)
{
    Q_UNUSED(unused);
    // Any source other than the dark file counts as light, including when no theme was ever
    // loaded.
    m_lightInForce = m_themeSource != darkThemeResource();
    StyleGlobalConsts *style = StyleGlobalConsts::getInstance();
    for (const QString &key : StyleGlobalConsts::appliedThemeKeys())
        style->setThemeValue(key, getThemeData(QStringLiteral("GCSTheme"), key));
}
