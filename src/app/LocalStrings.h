#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

// The one table of user-visible texts (":/localFiles/LocalStrings.json") and the
// colour theme loaded at start-up. The table is read once and never changes, so
// the object publishes no change signals.
class LocalStrings : public QObject
{
    Q_OBJECT
public:
    static LocalStrings *getInstance();
    ~LocalStrings() override;

    static QString textTableResource() { return QStringLiteral(":/localFiles/LocalStrings.json"); }
    static QString lightThemeResource() { return QStringLiteral(":/localFiles/SkyholdTheme.json"); }
    static QString darkThemeResource() { return QStringLiteral(":/localFiles/MirokGCSTheme.json"); }

    Q_INVOKABLE QString getLocalTextValue(const QString &key) const;
    Q_INVOKABLE void readLocalStringFile();

    Q_INVOKABLE void readGCSThemeFile();
    Q_INVOKABLE void readMirokGCSThemeFile();
    Q_INVOKABLE QString getThemeData(const QString &section, const QString &key) const;
    Q_INVOKABLE void setThemeData(const QString &unused);
    // The theme the pages are drawn in: the one whose values setThemeData
    // last handed to the style, coded as the stored setting (1 light, 0
    // dark). A stored choice that differs takes effect at the next start.
    Q_INVOKABLE int themeInForce() const { return m_lightInForce ? 1 : 0; }

    // The loaders behind the invokables, for any readable file. A missing file
    // changes nothing; one that does not parse (or has the wrong root) empties
    // the held table or theme after a warning.
    void loadTextTable(const QString &fileName);
    void loadTheme(const QString &fileName);

private:
    explicit LocalStrings(QObject *parent = nullptr);
    static LocalStrings *s_instance;

    QJsonObject m_table;
    QJsonArray m_theme;
    QString m_themeSource;
    bool m_lightInForce = true;
};
