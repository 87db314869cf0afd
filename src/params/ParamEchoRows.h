#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

// Action-log rows of parameter writes, written from the vehicle's echo and
// never from the page that sends: a page hands the row with its write
// (logOnEcho right after the write), and the row reaches the action log
// (GCSLogs::logAction, whose file goes to the cloud) only when the vehicle
// reports the parameter with the value that went out. A write the vehicle
// does not answer, one whose wait ends (the tables take it back), one it
// answers with another value (it clamped or truncated it: the row would
// claim a setting the vehicle does not hold, and the page's outcome already
// says it was not confirmed) and one still waiting when its link closes
// write no row. A "%1" in the row is the confirmed value.
//
// Besides a page's own words, every write the one sender sends
// (ParamSender, whatever its source: a page, a field, a file load, a
// question's yes, a follow-up step) has a row of its own, written by the
// sender from the echo (changeRow's words): the name, the vehicle's value
// before and the value it confirmed, and the consent that sent it when it
// needed one. No page has to remember it.
//
// GUI thread, as the link's dispatcher and the pages are.
class ParamEchoRows : public QObject
{
    Q_OBJECT
public:
    static ParamEchoRows *instance();
    ~ParamEchoRows() override;

    // Holds the row until the echo of the write of the name that now awaits
    // it. False, and nothing held, when no write of the name awaits its
    // echo: the write was refused or never sent, so there is nothing to log.
    Q_INVOKABLE bool logOnEcho(const QString &name, const QString &row);
    // Rows still waiting for their echo.
    int waitingCount() const;
    // The action log's row for a confirmed write: `before` the vehicle's
    // value text then (null when it had none), `consent` the words of the
    // effect the operator agreed to (empty when none was needed).
    static QString changeRow(const QString &name, const QString &before, const QString &confirmed,
                             const QString &consent);

private:
    explicit ParamEchoRows(QObject *parent = nullptr);
    void onReported(const QString &name, float value);

    struct Held
    {
        double sent = 0;
        QString row;
    };
    static ParamEchoRows *s_instance;
    QHash<QString, QVector<Held>> m_held;
};
