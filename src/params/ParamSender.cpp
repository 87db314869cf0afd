#include "ParamSender.h"

#include "LocalStrings.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "CommandSender.h"
#include "GCSLogs.h"
#include "ParamConfirmation.h"
#include "ParamEchoRows.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "WriteConsent.h"

#include <QDebug>
#include <QThread>

#include <optional>

ParamSender *ParamSender::s_instance = nullptr;

ParamSender *ParamSender::instance()
{
    if (!s_instance)
        s_instance = new ParamSender();
    return s_instance;
}

ParamSender::ParamSender(QObject *parent) : QObject(parent)
{
    followLink(MySerialPort::getInstance());
}

void ParamSender::followLink(MySerialPort *link)
{
    // The link object may be made anew (a QML engine that owned it ended):
    // the echoes are heard from the one the writes leave by.
    if (m_echoLink == link)
        return;
    if (m_echoLink)
        disconnect(m_echoLink, nullptr, this, nullptr);
    m_echoLink = link;
    m_sent.clear();
    connect(link, &MySerialPort::paramUpdated, this, &ParamSender::onReported);
    connect(link, &MySerialPort::paramWriteUndone, this, [this](const QString &name) { m_sent.remove(name); });
    connect(link, &MySerialPort::vehicleLinkClosed, this, [this] { m_sent.clear(); });
    connect(link, &MySerialPort::protectionWanted, this, &ParamSender::enableProtection);
}

void ParamSender::onReported(const QString &name, float value)
{
    const auto it = m_sent.find(name);
    if (it == m_sent.end())
        return;
    // The vehicle spoke of the name: each write is echoed now or never;
    // one it answered with another value (clamped, truncated) has no row.
    const QVector<Sent> writes = it.value();
    m_sent.erase(it);
    // The reported record holds this report already: the same text as
    // `before` was read from.
    QString confirmed = MySerialPort::getInstance()->reportedValueText(name);
    if (confirmed.isNull())
        confirmed = MySerialPort::paramValueToText(value);
    for (const Sent &write : writes) {
        if (ParamConfirmation::echoes(name, write.value, value))
            GCSLogs::instance()->logAction(ParamEchoRows::changeRow(name, write.before, confirmed, write.consent));
    }
}

ParamSender::~ParamSender()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString ParamSender::missingText(const QString &name)
{
    return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("paramsMissing")).arg(name);
}

bool ParamSender::accepts(const QString &name, double value, uint8_t paramType, QString *why) const
{
    if (!MySerialPort::getInstance()->vehicleReported(name)) {
        if (why)
            *why = missingText(name);
        return false;
    }
    return MavlinkAdapter::getInstance()->packsParamValue(name, value, paramType, why);
}

WriteEffects::Effect ParamSender::effectOf(const QString &name, double value,
                                           const WriteEffects::Lookup &others)
{
    return WriteEffects::ofParam(name, value, others ? others : WriteEffects::vehicleValues());
}

bool ParamSender::admits(const QString &name, double value, const WriteEffects::Effect &effect, bool take)
{
    if (effect.refused()) {
        const QString text = WriteEffects::refusalText(name, value, effect);
        qWarning().noquote() << "Parameter" << name << "not written:" << text;
        ParamConfirmation::noteHeld(name, text);
        // No question follows a broken order: the station's line says it.
        CommandSender::instance()->showStationRefusal(text);
        emit WriteEffectsModel::instance()->writeHeld(name, text);
        emit WriteEffectsModel::instance()->notSent(name);
        return false;
    }
    if (!effect.needsConsent())
        return true;
    WriteConsent *consent = WriteConsent::instance();
    if (take ? consent->takeParam(name, value, effect.words) : consent->holdsParam(name, value, effect.words))
        return true;
    // Held for the station's question, which says it: no notice before
    // the question; the Update it belongs to waits for the answer.
    const QString text = WriteEffects::heldText(name, value, effect);
    qInfo().noquote() << "Parameter" << name << "held for the operator's answer:" << text;
    ParamConfirmation::noteAwaitingAnswer(name, value);
    emit WriteEffectsModel::instance()->writeHeld(name, text);
    return false;
}

bool ParamSender::send(const QString &name, double value, uint8_t paramType,
                       const WriteEffects::Lookup &others, bool askWhenHeld, const WriteEffects::RowSet *rows)
{
    MySerialPort *link = MySerialPort::getInstance();
    if (QThread::currentThread() != link->thread()) {
        // The row's set travels as a copy: the caller's may be gone by then.
        const std::optional<WriteEffects::RowSet> set =
            rows ? std::optional<WriteEffects::RowSet>(*rows) : std::nullopt;
        QMetaObject::invokeMethod(
            this, [this, name, value, paramType, others, askWhenHeld, set] {
                send(name, value, paramType, others, askWhenHeld, set ? &*set : nullptr);
            },
            Qt::QueuedConnection);
        return true;
    }
    if (!link->vehicleReported(name)) {
        const QString message = missingText(name);
        qWarning().noquote() << "Parameter" << name << "not written:" << message;
        emit paramWriteRefused(name, message);
        return false;
    }
    // A value the parameter's type cannot carry never leaves, whatever the
    // answer: refused before its effect is judged, so that no question is
    // asked for a write that could not be sent.
    QString why;
    if (!MavlinkAdapter::getInstance()->packsParamValue(name, value, paramType, &why)) {
        qWarning().noquote() << "Parameter" << name << "not written:" << why;
        return false;
    }
    const WriteEffects::Effect effect = rows ? WriteEffects::ofRow(name, value, *rows) : effectOf(name, value, others);
    if (!admits(name, value, effect, true)) {
        if (effect.needsConsent() && askWhenHeld)
            WriteEffectsModel::instance()->hold({{name, value, paramType}});
        return false;
    }
    // The vehicle's value before the write, for the action log's row,
    // which the echo writes (never a page).
    followLink(link);
    const QString before = link->reportedValueText(name);
    // A frame the writer drops (the vehicle in doubt) never left: it is no
    // write for the tables to show, an Update to wait for or a log to keep.
    bool dropped = false;
    const QMetaObject::Connection heard =
        connect(link, &MySerialPort::paramWriteDropped, this,
                [&dropped, name](const QString &which) { dropped = dropped || which == name; });
    const bool sent = MavlinkAdapter::getInstance()->sendParamSet(name, value, paramType);
    disconnect(heard);
    if (!sent || dropped)
        return false;
    m_sent[name].append({value, before, effect.needsConsent() ? effect.words : QString()});
    return true;
}

void ParamSender::enableProtection(const QString &name)
{
    // The same way as a page's write: the table judges it and the tables
    // show it at once, so the next report finds it set.
    ReadDatabase tables;
    ParamWrite::write(tables, name, 1);
}
