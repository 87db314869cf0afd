/*
 * Holds action-log rows by parameter name until the link reports that name, and logs only those
 * whose sent value the report echoes. The link's signals keep the table current: an undone write
 * drops its name's rows, and a closed link drops them all. The shared instance is created on first
 * use and owns the table.
 */
#include "ParamEchoRows.h"

#include "GCSLogs.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"

ParamEchoRows *ParamEchoRows::s_instance = nullptr;

ParamEchoRows *ParamEchoRows::instance()
{
    // Created on first call, with no parent, so the link connections are made once for the shared
    // instance.
    if (!s_instance)
        s_instance = new ParamEchoRows();
    return s_instance;
}

ParamEchoRows::ParamEchoRows(QObject *parent) : QObject(parent)
{
    MySerialPort *link = MySerialPort::getInstance();
    connect(link, &MySerialPort::paramUpdated, this, &ParamEchoRows::onReported);
    connect(link, &MySerialPort::paramWriteUndone, this,
            [this](const QString &name) { m_held.remove(name); });
    connect(link, &MySerialPort::vehicleLinkClosed, this, [this] { m_held.clear(); });
}

ParamEchoRows::~ParamEchoRows()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

bool ParamEchoRows::logOnEcho(const QString &name, const QString &row)
{
    double sent = 0;
    // An empty row is refused without asking the link. Otherwise the link says whether a write of
    // the name awaits its echo and gives the value that went out.
    if (row.isEmpty() || !MySerialPort::getInstance()->paramWriteAwaited(name, &sent))
        return false;
    // Two writes of one name before its echo keep two rows, each with its own sent value, so each
    // is judged against the same report.
    m_held[name].append({sent, row});
    return true;
}

int ParamEchoRows::waitingCount() const
{
    int n = 0;
    for (const QVector<Held> &rows : m_held)
        n += rows.size();
    return n;
}

QString ParamEchoRows::changeRow(const QString &name, const QString &before, const QString &confirmed,
                                 const QString &consent)
{
    const auto text = [](const char *key) {
        return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
    };
    // A null `before` becomes the shared words for "no value". An empty but non-null one stays
    // empty.
    QString row = text("actionParamChanged").arg(name, before.isNull() ? text("actionParamNoValue") : before, confirmed);
    if (!consent.isEmpty())
        row += QLatin1Char(' ') + text("actionParamConsent").arg(consent);
    return row;
}

void ParamEchoRows::onReported(const QString &name, float value)
{
    const auto it = m_held.find(name);
    if (it == m_held.end())
        return;
    // The vehicle spoke of the name: each row is its write's echo or never
    // will be.
    const QVector<Held> rows = it.value();
    m_held.erase(it);
    // A "%1" in a row is filled with the link's requested value as parameter text. A row without
    // "%1" is logged unchanged.
    const QString confirmed = MySerialPort::paramValueToText(MySerialPort::getInstance()->getRequestedParam());
    for (const Held &held : rows) {
        if (!ParamConfirmation::echoes(name, held.sent, value))
            continue;
        GCSLogs::instance()->logAction(held.row.contains(QLatin1String("%1")) ? held.row.arg(confirmed)
                                                                               : held.row);
    }
}
