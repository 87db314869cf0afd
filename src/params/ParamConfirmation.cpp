#include "ParamConfirmation.h"

#include "LocalStrings.h"
#include "ParamSender.h"
#include "MySerialPort.h"
#include "WriteEffects.h"

#include <algorithm>

namespace {

ParamConfirmation::Timeouts s_defaultTimeouts;

// The instances between begin() and finish(): the writes of that moment are
// theirs. A plain list, as every call comes on the GUI thread.
QVector<ParamConfirmation *> &openBatches()
{
    static QVector<ParamConfirmation *> open;
    return open;
}

// Every instance: a follow-up goes out after its Update's finish().
QVector<ParamConfirmation *> &allBatches()
{
    static QVector<ParamConfirmation *> all;
    return all;
}

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

} // namespace

ParamConfirmation::ParamConfirmation(QObject *parent) : QObject(parent), m_timeouts(s_defaultTimeouts)
{
    allBatches().append(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ParamConfirmation::waitOver);
    connect(MySerialPort::getInstance(), &MySerialPort::paramUpdated, this,
            &ParamConfirmation::onEcho);
    connect(MySerialPort::getInstance(), &MySerialPort::paramWriteUndone, this,
            [this](const QString &name) {
                for (Row &row : m_rows)
                    if (row.name == name && !row.confirmed)
                        row.undone = true;
            });
    // A write that waited at the writer (for the vehicle's proof) gets its
    // whole wait from the moment it left.
    connect(MySerialPort::getInstance(), &MySerialPort::paramWriteLeft, this,
            [this](const QString &name) {
                if (m_timer.isActive() && std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row &r) {
                        return r.name == name && !r.confirmed;
                    }))
                    m_timer.start(m_timeouts.echoMs);
            });
    // Words about a vehicle that left are no longer followed. An Update
    // still waiting for its echoes ends with its vehicle, in the words of
    // what it came to by then: no echo of it can come any more, and words
    // said later would stand over the next vehicle's page as if of it.
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this, [this] {
        m_standing = {};
        if (m_timer.isActive())
            report();
    });
    connect(WriteEffectsModel::instance(), &WriteEffectsModel::heldAnswered, this,
            &ParamConfirmation::onAnswer);
    connect(MySerialPort::getInstance(), &MySerialPort::paramWriteDropped, this,
            &ParamConfirmation::onNotSent);
    connect(ParamSender::instance(), &ParamSender::paramWriteRefused, this,
            [this](const QString &name) {
                if (m_open && !m_refused.contains(name))
                    m_refused.append(name);
            });
}

ParamConfirmation::~ParamConfirmation()
{
    allBatches().removeAll(this);
    close();
}

void ParamConfirmation::setDefaultTimeouts(const Timeouts &timeouts)
{
    s_defaultTimeouts = timeouts;
    // One wait for the pages and the tables: a write shown unconfirmed on a
    // page is also taken back from the tables then.
    MySerialPort::getInstance()->setParamEchoWaitMs(timeouts.echoMs);
}

ParamConfirmation::Timeouts ParamConfirmation::defaultTimeouts()
{
    return s_defaultTimeouts;
}

void ParamConfirmation::close()
{
    openBatches().removeAll(this);
    m_open = false;
}

void ParamConfirmation::begin()
{
    // A new Update replaces one still waiting: its outcome is no longer asked,
    // nor are the words of the last one followed any more.
    m_timer.stop();
    m_standing = {};
    m_rows.clear();
    m_refused.clear();
    m_held.clear();
    m_heldNames.clear();
    m_expected.clear();
    m_lines.clear();
    close();
    openBatches().append(this);
    m_open = true;
}

void ParamConfirmation::noteSent(const QString &name, double value)
{
    for (ParamConfirmation *batch : qAsConst(allBatches())) {
        auto row = std::find_if(batch->m_rows.begin(), batch->m_rows.end(),
                                [&](const Row &r) { return r.name == name; });
        const bool followUp = row != batch->m_rows.end() && (!row->after.isEmpty() || row->yesGiven);
        // After finish() only a follow-up the Update waits for (or a write
        // it waited for the answer about) joins it.
        if (!batch->m_open && !followUp)
            continue;
        if (row == batch->m_rows.end()) {
            Row sent;
            sent.name = name;
            sent.value = value;
            batch->m_rows.append(sent);
            continue;
        }
        row->value = value;
        row->confirmed = false;
        row->undone = false;
        row->after.clear();
        row->yesGiven = false;
        row->awaitingAnswer = false;
        row->notSent.clear();
        if (!batch->m_open && !batch->m_timer.isActive() && !batch->awaiting())
            batch->m_timer.start(batch->m_timeouts.echoMs);
        // Its echo gets the whole wait from its own send.
        if (batch->m_timer.isActive())
            batch->m_timer.start(batch->m_timeouts.echoMs);
    }
}

void ParamConfirmation::noteHeld(const QString &name, const QString &text)
{
    for (ParamConfirmation *batch : qAsConst(openBatches())) {
        if (!batch->m_held.contains(text))
            batch->m_held.append(text);
        if (!batch->m_heldNames.contains(name))
            batch->m_heldNames.append(name);
    }
}

void ParamConfirmation::noteAwaitingAnswer(const QString &name, double value)
{
    for (ParamConfirmation *batch : qAsConst(openBatches())) {
        auto row = std::find_if(batch->m_rows.begin(), batch->m_rows.end(),
                                [&](const Row &r) { return r.name == name; });
        if (row == batch->m_rows.end()) {
            Row held;
            held.name = name;
            batch->m_rows.append(held);
            row = batch->m_rows.end() - 1;
        }
        row->value = value;
        row->confirmed = false;
        row->awaitingAnswer = true;
        row->notSent.clear();
    }
}

bool ParamConfirmation::awaitsAnswer(const QStringList &names)
{
    for (const ParamConfirmation *batch : qAsConst(allBatches()))
        for (const Row &row : batch->m_rows)
            if (row.awaitingAnswer && names.contains(row.name))
                return true;
    return false;
}

bool ParamConfirmation::awaiting() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.awaitingAnswer; });
}

void ParamConfirmation::onAnswer(const QStringList &names, bool sent, const QStringList &words)
{
    bool concerned = false;
    for (Row &row : m_rows) {
        const int at = names.indexOf(row.name);
        if (!row.awaitingAnswer || at < 0)
            continue;
        concerned = true;
        row.awaitingAnswer = false;
        if (sent)
            row.yesGiven = true;
        else
            row.notSent = at < words.size() ? words.at(at) : QString();
    }
    if (!concerned || m_open || awaiting())
        return;
    // Finished, and no longer waiting for the answer: the echoes of what
    // went out get their wait from now.
    if (!m_timer.isActive())
        m_timer.start(m_timeouts.echoMs);
    settle();
}

void ParamConfirmation::onNotSent(const QString &name, const QString &words)
{
    bool concerned = false;
    for (Row &row : m_rows) {
        if (row.name != name || row.confirmed)
            continue;
        concerned = true;
        row.notSent = words;
    }
    // Dropped as it was written in this Update: named as not sent.
    if (!concerned && m_open) {
        Row dropped;
        dropped.name = name;
        dropped.notSent = words;
        m_rows.append(dropped);
        return;
    }
    if (concerned)
        settle();
}

void ParamConfirmation::noteFollowUp(const QString &first, const QStringList &names)
{
    for (ParamConfirmation *batch : qAsConst(openBatches())) {
        for (const QString &name : names) {
            auto row = std::find_if(batch->m_rows.begin(), batch->m_rows.end(),
                                    [&](const Row &r) { return r.name == name; });
            if (row == batch->m_rows.end()) {
                Row pending;
                pending.name = name;
                pending.after = first;
                batch->m_rows.append(pending);
            } else {
                row->confirmed = false;
                row->after = first;
            }
        }
    }
}

void ParamConfirmation::noteFollowUpDropped(const QStringList &names)
{
    for (ParamConfirmation *batch : qAsConst(allBatches())) {
        bool changed = false;
        for (Row &row : batch->m_rows) {
            if (!row.after.isEmpty() && names.contains(row.name)) {
                row.after.clear();
                row.heldBack = true;
                changed = true;
            }
        }
        if (changed)
            batch->settle();
    }
}

void ParamConfirmation::noteOutcomeLine(const std::function<QString()> &line)
{
    for (ParamConfirmation *batch : qAsConst(openBatches()))
        batch->m_lines.append(line);
}

void ParamConfirmation::abandon()
{
    m_timer.stop();
    m_standing = {};
    m_lines.clear();
    m_rows.clear();
    m_refused.clear();
    m_held.clear();
    m_heldNames.clear();
    m_expected.clear();
    close();
}

void ParamConfirmation::expect(const QStringList &names)
{
    for (const QString &name : names)
        if (!m_expected.contains(name))
            m_expected.append(name);
}

void ParamConfirmation::finish(const QString &successText)
{
    close();
    m_successText = successText;
    // A name meant to go out that never did: no echo can confirm it, and
    // it is said as not sent, never as a write the vehicle did not confirm.
    // One the sender refused is already named as missing.
    QStringList neverSent;
    for (const QString &name : qAsConst(m_expected)) {
        if (m_refused.contains(name) || m_heldNames.contains(name))
            continue;
        const bool sent = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                      [&](const Row &r) { return r.name == name; });
        if (!sent)
            neverSent.append(name);
    }
    const QString neverSentWords = text("paramsNotSent").arg(neverSent.join(QStringLiteral(", ")));
    for (const QString &name : qAsConst(neverSent)) {
        Row unsent;
        unsent.name = name;
        unsent.notSent = neverSentWords;
        m_rows.append(unsent);
    }
    m_expected.clear();
    if (m_rows.isEmpty()) {
        report();
        return;
    }
    // The question about a held write is the only box until it is
    // answered: the outcome comes after it (onAnswer).
    if (awaiting())
        return;
    m_timer.start(m_timeouts.echoMs);
    settle();
}

bool ParamConfirmation::echoes(const QString &name, double sent, float echoed)
{
    // The echo as the link decoded it (exact when the signal carries the
    // link's last value: a float cannot tell every 32-bit integer apart), the
    // value sent as the field that went out reads back.
    const MySerialPort *link = MySerialPort::getInstance();
    double value = link->getRequestedParam();
    if (!(float(value) == echoed))
        value = double(echoed);
    return link->isEchoOf(name, sent, value);
}

void ParamConfirmation::onEcho(const QString &name, float value)
{
    if (m_standing.active) {
        reviseStanding(name, value);
        return;
    }
    // A finished Update waiting for the answer about a held write still
    // hears the echoes of what it sent before the question.
    if (!m_open && !m_timer.isActive() && !awaiting())
        return;
    for (Row &row : m_rows)
        if (row.name == name && !row.confirmed && !row.undone && !row.heldBack && row.after.isEmpty())
            row.confirmed = echoes(name, row.value, value);
    settle();
}

void ParamConfirmation::waitOver()
{
    // "Did not confirm" is said only of a write that left: one the writer
    // still holds waits on (the proof ends in a send or a drop, each heard).
    const MySerialPort *link = MySerialPort::getInstance();
    for (const Row &row : qAsConst(m_rows)) {
        if (!row.confirmed && row.notSent.isEmpty() && !row.heldBack && row.after.isEmpty()
            && link->paramWriteAtWriter(row.name)) {
            m_timer.start(m_timeouts.echoMs);
            return;
        }
    }
    report();
}

void ParamConfirmation::settle()
{
    if (!m_timer.isActive())
        return;
    for (const Row &row : qAsConst(m_rows))
        if (!row.confirmed && row.notSent.isEmpty())
            return;
    report();
}

QString ParamConfirmation::outcomeWords(const QVector<Row> &rows, const QStringList &refused,
                                        const QVector<std::function<QString()>> &lines,
                                        const QStringList &held)
{
    QStringList confirmed, unconfirmed, heldBack, notSent;
    for (const Row &row : rows) {
        if (!row.notSent.isEmpty()) {
            if (!notSent.contains(row.notSent))
                notSent.append(row.notSent);
        } else if (row.heldBack || !row.after.isEmpty())
            heldBack.append(row.name);
        else
            (row.confirmed ? confirmed : unconfirmed).append(row.name);
    }
    const QString comma = QStringLiteral(", ");
    QStringList said;
    if (!confirmed.isEmpty())
        said.append(text("paramsConfirmedOnly").arg(confirmed.join(comma)));
    if (!unconfirmed.isEmpty())
        said.append(text("paramsNotConfirmed").arg(unconfirmed.join(comma)));
    if (!heldBack.isEmpty())
        said.append(text("paramsHeldBack").arg(heldBack.join(comma)));
    if (!refused.isEmpty())
        said.append(text("paramsMissing").arg(refused.join(comma)));
    said.append(held);
    said.append(notSent);
    for (const auto &line : lines) {
        const QString words = line();
        if (!words.isEmpty())
            said.append(words);
    }
    return said.join(QLatin1Char(' '));
}

void ParamConfirmation::report()
{
    m_timer.stop();
    m_standing = {};
    const QVector<Row> rows = m_rows;
    m_rows.clear();
    const QStringList refused = m_refused;
    m_refused.clear();
    const QStringList held = m_held;
    m_held.clear();
    m_heldNames.clear();
    const QVector<std::function<QString()>> extra = m_lines;
    m_lines.clear();
    QStringList unconfirmed;
    bool anyConfirmed = false, anyHeldBack = false;
    for (const Row &row : rows) {
        if (row.heldBack || !row.after.isEmpty() || !row.notSent.isEmpty())
            anyHeldBack = true;
        else if (row.confirmed)
            anyConfirmed = true;
        else
            unconfirmed.append(row.name);
    }
    if (unconfirmed.isEmpty() && refused.isEmpty() && held.isEmpty() && !anyHeldBack) {
        // Success words only for writes the vehicle echoed: an Update that
        // sent nothing says so, whatever text its page passed.
        if (!anyConfirmed && !m_successText.isEmpty())
            emit reported(text("nothingChanged"));
        else
            emit reported(m_successText);
        return;
    }
    // The tables agree with the message before the page reads them again:
    // what the vehicle did not confirm no longer shows.
    if (!unconfirmed.isEmpty())
        MySerialPort::getInstance()->endParamWriteWaits(unconfirmed);
    const QString said = outcomeWords(rows, refused, extra, held);
    // Words that say where the vehicle has something (a move's lines) stay
    // true only as long as its reports do: an echo that comes after the
    // bound changes what it holds, and the words follow it.
    if (!extra.isEmpty())
        m_standing = {rows, refused, extra, held, said, true};
    emit reported(said);
}

void ParamConfirmation::reviseStanding(const QString &name, float value)
{
    bool concerned = false;
    for (Row &row : m_standing.rows) {
        if (row.name != name)
            continue;
        concerned = true;
        // The vehicle's word now: the value sent is what it holds, or not.
        if (!row.heldBack && row.after.isEmpty())
            row.confirmed = echoes(name, row.value, value);
    }
    if (!concerned)
        return;
    const QString said =
        outcomeWords(m_standing.rows, m_standing.refused, m_standing.lines, m_standing.held);
    if (said == m_standing.said)
        return;
    m_standing.said = said;
    emit reported(said);
}

bool ParamConfirmation::isMissing(const QString &name) const
{
    const MySerialPort *link = MySerialPort::getInstance();
    // After the link closed the record is empty: with no vehicle there is
    // nothing it lacks.
    return link->paramDownloadComplete() && !link->reportedParams().isEmpty()
           && !link->vehicleReported(name);
}

QStringList ParamConfirmation::missing(const QStringList &names) const
{
    QStringList absent;
    for (const QString &name : names)
        if (isMissing(name) && !absent.contains(name))
            absent.append(name);
    return absent;
}

QString ParamConfirmation::missingLine(const QStringList &names) const
{
    const QStringList absent = missing(names);
    return absent.isEmpty() ? QString()
                            : text("paramsMissing").arg(absent.join(QStringLiteral(", ")));
}
