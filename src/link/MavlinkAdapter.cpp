#include "MavlinkAdapter.h"

#include "LinkConstants.h"
#include "LinkHooks.h"
#include "MySerialPort.h"
#include "ParamValueCodec.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "VehicleIds.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <cmath>
#include <cstring>

MavlinkAdapter *MavlinkAdapter::s_instance = nullptr;

MavlinkAdapter *MavlinkAdapter::getInstance()
{
    if (!s_instance)
        s_instance = new MavlinkAdapter();
    return s_instance;
}

MavlinkAdapter::MavlinkAdapter(QObject *parent) : QObject(parent)
{
    m_paramChecksumTimer.setSingleShot(true);
    connect(&m_paramChecksumTimer, &QTimer::timeout, this, &MavlinkAdapter::reCalcCksm);
    // Back after the reboot that followed a reset: the list again. A closed
    // link downloads at its next opening anyway.
    connect(MySerialPort::getInstance(), &MySerialPort::resendheartbeatSignal, this, [this] {
        if (!m_downloadOnReturn)
            return;
        m_downloadOnReturn = false;
        refreshParameters();
    });
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this,
            [this] { m_downloadOnReturn = false; });
    // A return seen from the vehicle reads the list itself.
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleRebooted, this,
            [this] { m_downloadOnReturn = false; });
}

MavlinkAdapter::~MavlinkAdapter()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void MavlinkAdapter::restartChecksumTimer()
{
    if (QThread::currentThread() == m_paramChecksumTimer.thread()) {
        m_paramChecksumTimer.start(m_checksumDelayMs);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { m_paramChecksumTimer.start(m_checksumDelayMs); }, Qt::QueuedConnection);
}

bool MavlinkAdapter::packParamValue(const QString &name, double value, uint8_t *type, float *field,
                                    QString *why)
{
    const MySerialPort *link = MySerialPort::getInstance();
    *type = link->paramTypeFor(name, *type);
    // Whatever way the vehicle packs values, a parameter it holds as an
    // integer takes whole numbers only: a C-cast vehicle would store 1500.5
    // cut to 1500 and echo a value nobody wrote.
    if (ParamValueCodec::isIntegerType(*type) && std::isfinite(value) && std::trunc(value) != value) {
        if (why)
            *why = QStringLiteral("%1 is not a whole number").arg(QString::number(value, 'g', 17));
        return false;
    }
    return ParamValueCodec::encode(value, *type, link->paramEncoding(), field, why);
}

bool MavlinkAdapter::packsParamValue(const QString &name, double value, uint8_t paramType,
                                     QString *why) const
{
    float field = 0;
    return packParamValue(name, value, &paramType, &field, why);
}

bool MavlinkAdapter::sendParamSet(const QString &name, double value, uint8_t paramType)
{
    MySerialPort *link = MySerialPort::getInstance();
    if (QThread::currentThread() != link->thread()) {
        QMetaObject::invokeMethod(
            this, [this, name, value, paramType] { sendParamSet(name, value, paramType); },
            Qt::QueuedConnection);
        return true;
    }
    mavlink_param_set_t p {};
    p.param_type = paramType;
    QString why;
    float field = 0;
    if (!packParamValue(name, value, &p.param_type, &field, &why)) {
        qWarning().noquote() << "Parameter" << name << "not written:" << why << "for its type"
                             << p.param_type;
        return false;
    }
    p.param_value = field;
    const QByteArray utf8 = name.toUtf8();
    std::memcpy(p.param_id, utf8.constData(),
                qMin<size_t>(sizeof(p.param_id), static_cast<size_t>(utf8.size())));
    p.target_system = VehicleIds::system();
    p.target_component = VehicleIds::kAutopilot;
    QByteArray frame =
        SK_PACK(MySerialPort::getMavlinkSystemIDValue(), link->getMavlinkComponentID(), PARAM_SET, p);
    link->sendMaskedBytes(frame);
    // Where the vehicle will answer from, should it take the write.
    if (name == QLatin1String("SYSID_THISMAV") || name == QLatin1String("MAV_SYS_ID"))
        link->expectSystemIdMove(qRound(value));
    restartChecksumTimer();
    return true;
}

void MavlinkAdapter::reCalcCksm()
{
    if (LinkHooks::instance().recalculateChecksum)
        LinkHooks::instance().recalculateChecksum();
}

void MavlinkAdapter::refreshParameters()
{
    qDebug() << "Refresh parameter send";
    MySerialPort *link = MySerialPort::getInstance();
    // The autopilot's list only: addressed to every component, the list
    // request is answered by the gimbal and the camera too.
    mavlink_param_request_list_t p {};
    p.target_system = VehicleIds::system();
    p.target_component = VehicleIds::kAutopilot;
    QByteArray frame = SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                               link->getMavlinkComponentID(), PARAM_REQUEST_LIST, p);
    link->noteParamListRequested();
    link->sendMaskedBytes(frame);
    m_paramRefreshRequested = true;
}

void MavlinkAdapter::sendCommandLong(uint8_t componentId, uint16_t command, float p1, float p2,
                                     float p3, float p4, float p5, float p6, float p7,
                                     uint8_t confirmation)
{
    CommandSender::Command c;
    c.command = command;
    c.params = {p1, p2, p3, p4, p5, p6, p7};
    c.confirmation = confirmation;
    c.componentId = componentId;
    CommandSender::instance()->send(c);
}

void MavlinkAdapter::restoreParameters()
{
    CommandSender::Command c;
    c.command = MAV_CMD_PREFLIGHT_STORAGE;
    c.params = {2, -1, 0, 0, 0, 0, 0};
    c.confirmation = 1;
    c.componentId = MySerialPort::getInstance()->getMavlinkComponentID();
    c.waitMs = m_resetAnswerWaitMs;
    // The reboot waits for the vehicle's yes: rebooting at once would drop
    // the link before a refusal could reach the operator, and reboot a
    // vehicle that kept its parameters.
    CommandSender *sender = CommandSender::instance();
    sender->whenEnded(MAV_CMD_PREFLIGHT_STORAGE, this, [this](int outcome, int, const QString &) {
        // A link that closes first is said by the outcome line and the link's
        // own end; no box of the reset opens over the next vehicle.
        if (outcome == CommandSender::Unanswered)
            emit parameterResetUnanswered();
        if (outcome != CommandSender::Accepted)
            return;
        // The vehicle's list is the defaults now: downloaded again once it
        // is back from its reboot.
        m_downloadOnReturn = true;
        if (LinkHooks::instance().rebootVehicle)
            LinkHooks::instance().rebootVehicle();
    });
    sender->send(c);
    qDebug() << "RestoreParameters";
}

void MavlinkAdapter::requestBootloaderUpdate()
{
    // The vehicle answers once the bootloader is written: a slow bound, and
    // every end (no answer, the link closing) reaches the page.
    CommandSender::Command c;
    c.command = MAV_CMD_FLASH_BOOTLOADER;
    c.params = {0, 0, 0, 0, 290876, 0, 0};
    c.confirmation = 1;
    c.slow = true;
    CommandSender *sender = CommandSender::instance();
    sender->whenEnded(MAV_CMD_FLASH_BOOTLOADER, this,
                      [this](int outcome, int result, const QString &text) {
                          const bool accepted = outcome == CommandSender::Accepted;
                          emit bootloaderFlashResult(accepted, accepted ? 0 : result);
                          emit bootloaderUpdateEnded(accepted, text);
                      });
    sender->send(c);
}

void MavlinkAdapter::sendDoSprayerCommand(int sprayTrigg)
{
    // Its own header: component 0, so its numbers are counted apart from
    // those of the station's frames as 190.
    sendCommandLong(0, MAV_CMD_DO_SPRAYER, static_cast<float>(sprayTrigg), 0, 0, 0, 0, 0, 0, 0);
    qDebug() << "Sending MAV_CMD_DO_SPRAYER Commmand To vehicle : " << sprayTrigg;
}

void MavlinkAdapter::sendUnixTime()
{
    MySerialPort *link = MySerialPort::getInstance();
    mavlink_system_time_t t {};
    t.time_unix_usec = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000ULL;
    t.time_boot_ms = 0;
    QByteArray frame = SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                               link->getMavlinkComponentID(), SYSTEM_TIME, t);
    // The station's own clock, sent once the list is in: no press of the
    // operator's.
    link->sendOwnBytes(frame);
}
