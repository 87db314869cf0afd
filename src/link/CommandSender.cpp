#include "CommandSender.h"

#include "FramePacker.h"
#include "LinkConstants.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "UIUpdater.h"
#include "VehicleIds.h"

#include <QThread>

#include <limits>
#include <memory>

namespace {

CommandSender::Timings s_defaultTimings;

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// The commands the station sends, each with the key of its name in words.
struct Name
{
    int command;
    const char *key;
};

constexpr Name kNames[] = {
    {CommandSender::kSetMode, "cmdNameSetMode"},
    {MAV_CMD_NAV_RETURN_TO_LAUNCH, "cmdNameReturn"},
    {MAV_CMD_NAV_LAND, "cmdNameLand"},
    {MAV_CMD_NAV_TAKEOFF, "cmdNameTakeoff"},
    {MAV_CMD_DO_PAUSE_CONTINUE, "cmdNameMissionContinue"},
    {MAV_CMD_DO_SET_MODE, "cmdNameSetMode"},
    {MAV_CMD_DO_MOUNT_CONTROL, "cmdNameGimbal"},
    {MAV_CMD_DO_MOTOR_TEST, "cmdNameMotorTest"},
    {MAV_CMD_DO_SPRAYER, "cmdNameSprayer"},
    {MAV_CMD_DO_DIGICAM_CONTROL, "cmdNameCamera"},
    {MAV_CMD_DO_TRIGGER_CONTROL, "cmdNameCameraTrigger"},
    {MAV_CMD_PREFLIGHT_CALIBRATION, "cmdNameCalibration"},
    {MAV_CMD_PREFLIGHT_STORAGE, "cmdNameParamReset"},
    {MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, "cmdNameReboot"},
    {MAV_CMD_COMPONENT_ARM_DISARM, "cmdNameArm"},
    {MAV_CMD_REQUEST_MESSAGE, "cmdNameRequestMessage"},
    {MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS, "cmdNameCameraStatus"},
    {MAV_CMD_IMAGE_START_CAPTURE, "cmdNameImageStart"},
    {MAV_CMD_IMAGE_STOP_CAPTURE, "cmdNameImageStop"},
    {MAV_CMD_VIDEO_START_CAPTURE, "cmdNameVideoStart"},
    {MAV_CMD_VIDEO_STOP_CAPTURE, "cmdNameVideoStop"},
    {MAV_CMD_DO_START_MAG_CAL, "cmdNameCompassStart"},
    {MAV_CMD_DO_ACCEPT_MAG_CAL, "cmdNameCompassAccept"},
    {MAV_CMD_DO_CANCEL_MAG_CAL, "cmdNameCompassCancel"},
    {MAV_CMD_FLASH_BOOTLOADER, "cmdNameBootloader"},
    // The vehicle command channel's requests.
    {CommandSender::commanderNumber(0), "cmdNameDroneId"},
    {CommandSender::commanderNumber(1), "cmdNameKeyGeneration"},
    {CommandSender::commanderNumber(2), "cmdNamePublicKey"},
    {CommandSender::commanderNumber(4), "cmdNamePublicKeyStatus"},
    {CommandSender::commanderNumber(10), "cmdNameLogFile"},
    {CommandSender::commanderNumber(16), "cmdNameParamChecksum"},
    {CommandSender::commanderNumber(30), "cmdNameFirmwareBackup"},
    {CommandSender::commanderNumber(31), "cmdNameFirmwareBackupCancel"},
    {CommandSender::commanderNumber(33), "cmdNameFramFlash"},
    {CommandSender::commanderNumber(515), "cmdNameBootLogSignature"},
    {CommandSender::commanderNumber(522), "cmdNameLogSignature"},
    {CommandSender::commanderNumber(526), "cmdNameFirmwareChecksums"},
    {CommandSender::kFirmwareSignatureCheck, "cmdNameFirmwareSignature"},
};

} // namespace

CommandSender *CommandSender::s_instance = nullptr;

void CommandSender::setDefaultTimings(const Timings &t)
{
    s_defaultTimings = t;
    if (s_instance)
        s_instance->m_timings = t;
}

CommandSender::Timings CommandSender::defaultTimings()
{
    return s_defaultTimings;
}

CommandSender *CommandSender::instance()
{
    if (!s_instance)
        s_instance = new CommandSender();
    return s_instance;
}

CommandSender::CommandSender(QObject *parent) : QObject(parent), m_timings(s_defaultTimings)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CommandSender::expire);
    followLink();
}

void CommandSender::followLink()
{
    MySerialPort *link = MySerialPort::getInstance();
    if (m_link.data() == link)
        return;
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    connect(link, &MySerialPort::mavlinkCommandResult, this, &CommandSender::onAck);
    connect(link, &MySerialPort::vehicleLinkClosed, this, &CommandSender::onLinkClosed);
    // A gimbal's or a companion's "PreArm:" is not why the autopilot refused.
    connect(link, &MySerialPort::autopilotStatusText, this, &CommandSender::onStatusText);
    // A new link starts with nothing of the one before on the line.
    connect(link, &MySerialPort::serialPortConnected, this, &CommandSender::clearEnds);
}

CommandSender::~CommandSender()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString CommandSender::commandName(int command)
{
    for (const Name &n : kNames)
        if (n.command == command)
            return local(n.key);
    if (command >= kCommanderBase && command < kFirmwareSignatureCheck)
        return local("cmdNameCommanderWord").arg(command - kCommanderBase);
    return local("cmdNameNumbered").arg(command);
}

QString CommandSender::nameAsSent(int command, const std::array<float, 7> &params)
{
    // One number arms, disarms and stops the motors: the words say which was sent.
    if (command == MAV_CMD_COMPONENT_ARM_DISARM) {
        if (params[0] >= 0.5f)
            return local("cmdNameArm");
        return local(params[1] == kForceDisarmMagic ? "cmdNameForceDisarm" : "cmdNameDisarm");
    }
    // Pump on and pump off are one number too; "accepted: sprayer" for both
    // would leave the operator guessing whether the pump now runs.
    if (command == MAV_CMD_DO_SPRAYER)
        return local(params[0] == 1.0f ? "cmdNameSprayerOn" : "cmdNameSprayerOff");
    // Tests of several motors end alike but for the motor: each end names
    // its own, or four refusals read as one.
    if (command == MAV_CMD_DO_MOTOR_TEST)
        return local("cmdNameMotorTestOf").arg(qRound(params[0]));
    return commandName(command);
}

QString CommandSender::resultWords(int result)
{
    switch (result) {
    case MAV_RESULT_TEMPORARILY_REJECTED:
        return local("cmdResultTemporarilyRejected");
    case MAV_RESULT_DENIED:
        return local("cmdResultDenied");
    case MAV_RESULT_UNSUPPORTED:
        return local("cmdResultUnsupported");
    case MAV_RESULT_FAILED:
        return local("cmdResultFailed");
    case MAV_RESULT_CANCELLED:
        return local("cmdResultCancelled");
    default:
        return QString();
    }
}

QString CommandSender::outcomeText(Outcome outcome, const QString &what, int result,
                                   const QString &answer)
{
    switch (outcome) {
    case Accepted:
        return local("cmdOutcomeAccepted").arg(what);
    case Refused:
        return local("cmdOutcomeRefused").arg(what, answer.isEmpty() ? resultWords(result) : answer);
    case Unanswered:
        return local("cmdOutcomeUnanswered").arg(what);
    case LinkClosed:
        return local("cmdOutcomeLinkClosed").arg(what);
    }
    return QString();
}

int CommandSender::send(const Command &c)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, c] { send(c); }, Qt::QueuedConnection);
        return -1;
    }
    followLink();
    const uint8_t systemId = c.systemId < 0 ? MySerialPort::getMavlinkSystemIDValue()
                                            : uint8_t(c.systemId);
    const uint8_t componentId = c.componentId < 0 ? MySerialPort::getMavlinkComponentID()
                                                  : uint8_t(c.componentId);
    const uint16_t wire = c.asSent ? c.command : LinkConstants::wireCommand(c.command);
    // A number given as sent is known by its own number where it is one of
    // the station's commands, so that a page expecting it finds it.
    int own = c.command;
    if (c.asSent) {
        for (const Name &n : kNames)
            if (n.command != kSetMode && n.command < kCommanderBase
                && LinkConstants::wireCommand(uint16_t(n.command)) == wire)
                own = n.command;
    }
    const QString held = judged(c, true);
    if (!held.isEmpty()) {
        registerPending(wire, own, c.what.isEmpty() ? nameAsSent(own, c.params) : c.what, c.quiet,
                        c.slow, c.waitMs);
        m_pending.last().heldText = held;
        QMetaObject::invokeMethod(this, &CommandSender::endHeld, Qt::QueuedConnection);
        return own;
    }
    MySerialPort *link = MySerialPort::getInstance();
    const bool mavlink1 = c.channelVersion && link->outboundMavlinkVersion() < 200;
    const QByteArray frame = FramePacker::packCommandLongAsSent(
        systemId, componentId, c.targetSystem, c.targetComponent, wire, c.params, c.confirmation,
        mavlink1);
    registerPending(wire, own, c.what.isEmpty() ? nameAsSent(own, c.params) : c.what, c.quiet,
                    c.slow, c.waitMs);
    m_pending.last().arming = own == MAV_CMD_COMPONENT_ARM_DISARM && c.params[0] == 1.0f;
    m_pending.last().sentAt = m_clock.elapsed();
    link->noteCommandRequested(own, c.params);
    // A quiet command is a pure question of the station's (never held) or
    // a step of a page's press whose page says its end (the compass
    // calibration's start): a wait for the vehicle's proof names it as any.
    link->sendMaskedBytes(frame);
    return own;
}

bool CommandSender::restarts(int command, const std::array<float, 7> &params)
{
    return (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN && (params[0] != 0 || params[1] != 0))
           || (command == MAV_CMD_PREFLIGHT_STORAGE && params[0] == 2);
}

QString CommandSender::judged(const Command &c, bool take) const
{
    if (!restarts(c.command, c.params))
        return QString();
    const QString what = c.what.isEmpty() ? nameAsSent(c.command, c.params) : c.what;
    // The judgement and the consents sit above the link; with none there a
    // restart is never sent unjudged.
    const LinkHooks &hooks = LinkHooks::instance();
    if (!hooks.judgeCommand)
        return local("commandNotJudged").arg(what);
    return hooks.judgeCommand(c.command, c.params, what, take);
}

QString CommandSender::refusalOf(const Command &c) const
{
    return judged(c, false);
}

void CommandSender::endHeld()
{
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).heldText.isEmpty())
            continue;
        finish(i, Refused, 0);
        return;
    }
}

void CommandSender::sendSetMode(uint32_t customMode, uint8_t baseMode, int systemId,
                                int componentId, const QString &what)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [=] { sendSetMode(customMode, baseMode, systemId, componentId, what); },
            Qt::QueuedConnection);
        return;
    }
    followLink();
    mavlink_set_mode_t m {};
    m.custom_mode = customMode;
    m.target_system = VehicleIds::system();
    m.base_mode = baseMode;
    const uint8_t sys = systemId < 0 ? MySerialPort::getMavlinkSystemIDValue() : uint8_t(systemId);
    const uint8_t comp = componentId < 0 ? MySerialPort::getMavlinkComponentID()
                                         : uint8_t(componentId);
    // Named by the mode asked, so that mode changes in a row each read as
    // their own.
    registerPending(kSetMode, kSetMode,
                    what.isEmpty() ? local("cmdNameFlightMode")
                                         .arg(UIUpdater::getInstance()->modeName(int(customMode)))
                                   : what,
                    false, false);
    MySerialPort::getInstance()->noteModeRequested(customMode);
    MySerialPort::getInstance()->sendMaskedBytes(SK_PACK(sys, comp, SET_MODE, m));
}

int CommandSender::sendCommander(const CommanderMessages::Command &c, const Exchange &e)
{
    return sendFrames(e, [c] { return QList<QByteArray> {CommanderMessages::packCommand(c)}; });
}

int CommandSender::sendKeyBlocks(const QList<CommanderMessages::KeyBlock> &blocks,
                                 const Exchange &e)
{
    return sendFrames(e, [blocks] {
        QList<QByteArray> frames;
        for (const CommanderMessages::KeyBlock &b : blocks)
            frames.append(CommanderMessages::packKeyBlock(b.type, b.block, b.dataLen, b.data));
        return frames;
    });
}

int CommandSender::sendFrames(const Exchange &e, std::function<QList<QByteArray>()> frames)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, e, frames] { sendFrames(e, frames); },
                                  Qt::QueuedConnection);
        return -1;
    }
    followLink();
    if (e.answered) {
        const int at = e.continues ? pendingOf(e.number) : -1;
        if (at >= 0) {
            if (e.waitMs > 0)
                m_pending[at].waitMs = e.waitMs;
            m_pending[at].deadline = m_clock.elapsed() + waitOf(m_pending.at(at));
            armTimer();
        } else {
            registerPending(e.number, e.number,
                            e.what.isEmpty() ? commandName(e.number) : e.what, e.quiet, e.slow,
                            e.waitMs);
        }
    }
    // Registered first: an answer read while the frames are written finds it.
    // A quiet request of the command channel is the station's own (the
    // drone id and checksums at a link's opening, the parameter checksum
    // after writes, the public key polled): never named in the operator's
    // words.
    for (const QByteArray &frame : frames()) {
        if (e.quiet)
            MySerialPort::getInstance()->sendOwnBytes(frame);
        else
            MySerialPort::getInstance()->sendMaskedBytes(frame);
    }
    return e.number;
}

int CommandSender::pendingOf(int number) const
{
    for (int i = 0; i < m_pending.size(); ++i)
        if (m_pending.at(i).wire == number)
            return i;
    return -1;
}

int CommandSender::unsentPendingOf(int wire, const QString &name) const
{
    for (bool byName : {true, false})
        for (int i = m_pending.size() - 1; i >= 0; --i)
            if (m_pending.at(i).wire == wire && m_pending.at(i).heldText.isEmpty()
                && (!byName || name.isEmpty() || m_pending.at(i).what == name))
                return i;
    return -1;
}

void CommandSender::markUnsent(int wire, const QString &words, const QString &name)
{
    const int at = unsentPendingOf(wire, name);
    if (at >= 0)
        m_pending[at].heldText = words.arg(m_pending.at(at).what);
}

void CommandSender::endUnsent(int wire, const QString &words, Outcome outcome, const QString &name,
                              bool sayAlone)
{
    // The newest of its number is the one just written: an older arm
    // still awaiting its answer is not the disarm that was not sent.
    const int at = unsentPendingOf(wire, name);
    if (at < 0) {
        if (sayAlone)
            showEnd(words.arg(name.isEmpty() ? commandName(wire) : name), false);
        return;
    }
    m_pending[at].heldText = words.arg(m_pending.at(at).what);
    finish(at, outcome, 0);
}

void CommandSender::answerExchange(int number, bool accepted, const QString &answer)
{
    const int at = pendingOf(number);
    if (at >= 0)
        finish(at, accepted ? Accepted : Refused, 0, answer);
}

void CommandSender::renewExchange(int number)
{
    const int at = pendingOf(number);
    if (at < 0)
        return;
    m_pending[at].deadline = m_clock.elapsed() + waitOf(m_pending.at(at));
    armTimer();
}

void CommandSender::withdrawExchange(int number)
{
    for (int at = pendingOf(number); at >= 0; at = pendingOf(number))
        m_pending.removeAt(at);
    armTimer();
}

bool CommandSender::isWaiting(int command) const
{
    for (const Pending &p : m_pending)
        if (p.command == command)
            return true;
    return false;
}

int CommandSender::waitOf(const Pending &p) const
{
    if (p.waitMs > 0)
        return p.waitMs;
    return qMax(1, p.slow ? m_timings.slowAnswerWaitMs : m_timings.answerWaitMs);
}

void CommandSender::registerPending(int wire, int command, const QString &what, bool quiet,
                                    bool slow, int waitMs)
{
    Pending p {wire, command, what, quiet, slow, qMax(0, waitMs), 0, QString(), {}};
    p.deadline = m_clock.elapsed() + waitOf(p);
    p.serial = ++m_pendingSerial;
    for (int i = 0; i < m_unbound.size();) {
        if (!m_unbound.at(i).context) {
            m_unbound.remove(i);
        } else if (m_unbound.at(i).command == command) {
            p.watchers.append(m_unbound.takeAt(i));
        } else {
            ++i;
        }
    }
    m_pending.append(p);
    armTimer();
}

void CommandSender::whenEnded(int command, QObject *context, EndCall then)
{
    m_unbound.append({command, context, std::move(then)});
}

void CommandSender::whenLatestEnded(int command, QObject *context, EndCall then)
{
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i).command == command) {
            m_pending[i].watchers.append({command, context, std::move(then)});
            return;
        }
    }
    whenEnded(command, context, std::move(then));
}

void CommandSender::armTimer()
{
    if (m_pending.isEmpty()) {
        m_timer.stop();
        return;
    }
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Pending &p : m_pending)
        first = qMin(first, p.deadline);
    m_timer.start(int(qBound<qint64>(0, first - m_clock.elapsed(), 24 * 3600 * 1000)));
}

void CommandSender::onAck(int command, int result)
{
    // The oldest command of that number takes the answer: a vehicle answers
    // in order.
    int at = -1;
    for (int i = 0; i < m_pending.size(); ++i) {
        // One refused here never left: no answer is its.
        if (m_pending.at(i).wire == command && m_pending.at(i).heldText.isEmpty()) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        answerLate(command, result);
        return;
    }
    if (result == MAV_RESULT_IN_PROGRESS) {
        // Still at work: its answer comes later, within a new bound.
        m_pending[at].deadline = m_clock.elapsed() + waitOf(m_pending.at(at));
        armTimer();
        return;
    }
    finish(at, result == MAV_RESULT_ACCEPTED ? Accepted : Refused, result);
}

void CommandSender::expire()
{
    const qint64 now = m_clock.elapsed();
    for (int i = 0; i < m_pending.size();) {
        if (m_pending.at(i).deadline <= now)
            finish(i, Unanswered, 0);
        else
            ++i;
    }
    armTimer();
}

QVariantList CommandSender::endsBetween(int from, int to) const
{
    QVariantList list;
    for (int i = qMax(0, from); i < qMin(to, m_shown.size()); ++i) {
        const ShownEnd &e = m_shown.at(i);
        list.append(QVariantMap {{QStringLiteral("text"), e.text},
                                 {QStringLiteral("good"), e.good},
                                 {QStringLiteral("count"), e.count}});
    }
    return list;
}

QVariantList CommandSender::shownEnds() const
{
    return endsBetween(m_shown.size() - kMaxShownEnds, m_shown.size());
}

QVariantList CommandSender::earlierEnds() const
{
    return endsBetween(0, m_shown.size() - kMaxShownEnds);
}

void CommandSender::dismissEnds()
{
    if (m_shown.isEmpty())
        return;
    m_shown.clear();
    emit lastTextChanged();
}

void CommandSender::clearEnds()
{
    if (m_shown.isEmpty() && m_lastText.isEmpty())
        return;
    m_shown.clear();
    m_lastText.clear();
    m_lastGood = false;
    ++m_serial;
    emit lastTextChanged();
}

void CommandSender::onLinkClosed()
{
    // What the vehicle answered belongs to it; the commands the link cut
    // are said next.
    clearEnds();
    m_unanswered.clear();
    m_accepted.clear();
    forgetArmReasons();
    // A vehicle that fell silent on a link still open: its own words, not
    // a closed link's.
    const bool silent = LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent;
    while (!m_pending.isEmpty()) {
        if (silent && m_pending.first().heldText.isEmpty())
            m_pending.first().heldText = local("cmdOutcomeSilent").arg(m_pending.first().what);
        finish(0, LinkClosed, 0);
    }
    armTimer();
}

void CommandSender::endSilenced(const QList<QPair<int, QString>> &held)
{
    QVector<quint64> ending;
    QVector<int> kept;
    for (const auto &h : held) {
        const int at = unsentPendingOf(h.first, h.second);
        if (at >= 0)
            kept.append(at);
    }
    for (int i = 0; i < m_pending.size(); ++i) {
        const Pending &p = m_pending.at(i);
        if (p.heldText.isEmpty() && !p.slow && p.wire < kCommanderBase && !kept.contains(i))
            ending.append(p.serial);
    }
    // An owner told of an end may send its next command at once: only those
    // waiting at the silence end.
    for (quint64 serial : ending) {
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).serial != serial)
                continue;
            m_pending[i].heldText = local("cmdOutcomeSilent").arg(m_pending.at(i).what);
            finish(i, Unanswered, 0);
            break;
        }
    }
    armTimer();
}

QString CommandSender::silenceAccepted(int command)
{
    const AcceptedEnd yes = m_accepted.value(command, {commandName(command), QString()});
    const QString words = local("cmdVerdictSilent").arg(yes.what);
    for (int i = m_shown.size() - 1; i >= 0 && !yes.text.isEmpty(); --i) {
        ShownEnd &e = m_shown[i];
        if (!e.good || e.verdict || e.text != yes.text)
            continue;
        if (e.count > 1) {
            // The earlier repeats were carried out; this one is told apart.
            --e.count;
            m_shown.insert(i + 1, {words, false, true, 1, yes.text});
        } else {
            e = {words, false, true, 1, yes.text};
        }
        if (m_lastText == yes.text) {
            m_lastText = words;
            m_lastGood = false;
        }
        ++m_serial;
        emit lastTextChanged();
        return words;
    }
    showEnd(words, false, true);
    return words;
}

bool CommandSender::isArmReason(const QString &text)
{
    // ArduPilot's words for a failed check: "PreArm:" for the standing
    // checks, "Arm:" for those made at the arming itself; PX4's
    // "Preflight Fail: ..." and "Arming denied: ..." ("Arming denied! ...").
    return text.startsWith(QLatin1String("PreArm:")) || text.startsWith(QLatin1String("Arm:"))
           || text.startsWith(QLatin1String("Preflight Fail")) || text.startsWith(QLatin1String("Arming denied"));
}

QString CommandSender::armReasonsSince(qint64 since) const
{
    QStringList texts;
    for (const ArmReason &r : qAsConst(m_armReasons))
        if (r.at >= since && !texts.contains(r.text))
            texts.append(r.text);
    return texts.join(QStringLiteral("; "));
}

void CommandSender::forgetArmReasons()
{
    m_armReasons.clear();
    m_armRefusal = ArmRefusal();
}

void CommandSender::onStatusText(int severity, const QString &text)
{
    Q_UNUSED(severity);
    if (!isArmReason(text))
        return;
    const qint64 now = m_clock.elapsed();
    // Only the reasons an arming under way or its refusal could still take
    // are kept.
    qint64 oldest = m_armRefusal.until >= now ? m_armRefusal.sentAt : now;
    for (const Pending &p : qAsConst(m_pending))
        if (p.arming)
            oldest = qMin(oldest, p.sentAt);
    while (!m_armReasons.isEmpty() && m_armReasons.first().at < oldest)
        m_armReasons.removeFirst();
    m_armReasons.append({text, now});
    if (m_armRefusal.until < now)
        return;
    const QString words = outcomeText(Refused, m_armRefusal.what, m_armRefusal.result,
                                      armReasonsSince(m_armRefusal.sentAt));
    if (words == m_armRefusal.text)
        return;
    replaceEnd(m_armRefusal.text, words, false);
    m_armRefusal.text = words;
    emit answeredLate(m_armRefusal.command, int(Refused), m_armRefusal.result, words);
}

void CommandSender::showVerdict(const QString &text)
{
    showEnd(text, false, true);
}

void CommandSender::withdrawVerdict(const QString &text)
{
    bool gone = false;
    for (int i = m_shown.size() - 1; i >= 0; --i) {
        if (m_shown.at(i).verdict && m_shown.at(i).text == text) {
            const QString yes = m_shown.at(i).replacedYes;
            if (yes.isEmpty()) {
                m_shown.remove(i);
            } else {
                // The vehicle did it after all: its yes stands again.
                m_shown[i] = {yes, true, false, 1};
            }
            gone = true;
        }
    }
    const bool wasLast = m_lastText == text && !m_lastGood;
    if (!gone && !wasLast)
        return;
    if (wasLast) {
        // The newest end still standing is the last word now.
        m_lastText = m_shown.isEmpty() ? QString() : m_shown.constLast().text;
        m_lastGood = !m_shown.isEmpty() && m_shown.constLast().good;
    }
    ++m_serial;
    emit lastTextChanged();
}

void CommandSender::showEnd(const QString &text, bool good, bool verdict)
{
    m_lastText = text;
    m_lastGood = good;
    // The same end right again (a page repeating a command) is one line
    // with its count: repeats must not push other ends away, nor pass as
    // one. Only a repeat of the newest end folds: one from further back
    // stays where it was, so that the line keeps the order things happened.
    int count = 1;
    if (!m_shown.isEmpty()) {
        const ShownEnd &e = m_shown.constLast();
        if (e.text == text && e.good == good && e.verdict == verdict) {
            count += e.count;
            m_shown.removeLast();
        }
    }
    m_shown.append({text, good, verdict, count});
    ++m_serial;
    emit lastTextChanged();
}

bool CommandSender::answerLate(int command, int result)
{
    const qint64 now = m_clock.elapsed();
    int at = -1;
    for (int i = m_unanswered.size() - 1; i >= 0 && at < 0; --i)
        if (m_unanswered.at(i).wire == command && m_unanswered.at(i).until > now)
            at = i;
    if (at < 0 || result == MAV_RESULT_IN_PROGRESS)
        return false;
    const UnansweredEnd u = m_unanswered.takeAt(at);
    const Outcome outcome = result == MAV_RESULT_ACCEPTED ? Accepted : Refused;
    const QString text = outcomeText(outcome, u.what, result, QString());
    if (!u.quiet)
        replaceEnd(u.text, text, outcome == Accepted);
    emit answeredLate(u.command, int(outcome), result, text);
    return true;
}

void CommandSender::doneUnanswered(int command)
{
    const qint64 now = m_clock.elapsed();
    for (int i = m_unanswered.size() - 1; i >= 0; --i) {
        if (m_unanswered.at(i).command != command || m_unanswered.at(i).until <= now)
            continue;
        const UnansweredEnd u = m_unanswered.takeAt(i);
        const QString text = local("cmdOutcomeDoneUnanswered").arg(u.what);
        if (!u.quiet)
            replaceEnd(u.text, text, true);
        emit answeredLate(u.command, int(Accepted), 0, text);
        return;
    }
}

void CommandSender::replaceEnd(const QString &before, const QString &text, bool good)
{
    for (int i = m_shown.size() - 1; i >= 0; --i) {
        ShownEnd &e = m_shown[i];
        if (e.verdict || e.good || e.text != before)
            continue;
        if (e.count > 1) {
            // The earlier repeats stay unanswered; this one is told apart.
            --e.count;
            m_shown.insert(i + 1, {text, good, false, 1});
        } else {
            e.text = text;
            e.good = good;
        }
        if (m_lastText == before && !m_lastGood) {
            m_lastText = text;
            m_lastGood = good;
        }
        ++m_serial;
        emit lastTextChanged();
        return;
    }
    showEnd(text, good);
}

void CommandSender::finish(int at, Outcome outcome, int result, const QString &given)
{
    const Pending p = m_pending.takeAt(at);
    const bool armRefused = outcome == Refused && p.arming && p.heldText.isEmpty();
    const QString answer = armRefused && given.isEmpty() ? armReasonsSince(p.sentAt) : given;
    const QString text =
        p.heldText.isEmpty() ? outcomeText(outcome, p.what, result, answer) : p.heldText;
    if (armRefused)
        m_armRefusal = {p.command, result, p.what, text, p.sentAt,
                        m_clock.elapsed() + m_timings.armReasonMs};
    if (outcome == Unanswered) {
        m_unanswered.append({p.wire, p.command, p.what, p.quiet, text,
                             m_clock.elapsed() + m_timings.lateAnswerMs});
        if (m_unanswered.size() > kMaxUnanswered)
            m_unanswered.removeFirst();
    }
    if (!p.quiet)
        showEnd(text, outcome == Accepted);
    if (outcome == Accepted && !p.quiet)
        m_accepted.insert(p.command, {p.what, text});
    emit ended(p.command, int(outcome), result, text, answer);
    // The exchange is out of m_pending already: an owner that sends the next
    // command from here registers it afresh.
    for (const Watcher &w : p.watchers)
        if (w.context)
            w.then(int(outcome), result, text);
    armTimer();
}
