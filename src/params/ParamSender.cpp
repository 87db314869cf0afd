#include "ParamSender.h"

#include "LocalStrings.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"

#include <QDebug>
#include <QThread>

ParamSender *ParamSender::s_instance = nullptr;

ParamSender *ParamSender::instance()
{
    if (!s_instance)
        s_instance = new ParamSender();
    return s_instance;
}

ParamSender::ParamSender(QObject *parent) : QObject(parent)
{
    connect(MySerialPort::getInstance(), &MySerialPort::protectionWanted, this,
            &ParamSender::enableProtection);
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

bool ParamSender::send(const QString &name, double value, uint8_t paramType)
{
    MySerialPort *link = MySerialPort::getInstance();
    if (QThread::currentThread() != link->thread()) {
        QMetaObject::invokeMethod(
            this, [this, name, value, paramType] { send(name, value, paramType); },
            Qt::QueuedConnection);
        return true;
    }
    if (!link->vehicleReported(name)) {
        const QString message = missingText(name);
        qWarning().noquote() << "Parameter" << name << "not written:" << message;
        emit paramWriteRefused(name, message);
        return false;
    }
    return MavlinkAdapter::getInstance()->sendParamSet(name, value, paramType);
}

void ParamSender::enableProtection(const QString &name)
{
    // The same way as a page's write: the table judges it and the tables
    // show it at once, so the next report finds it set.
    ReadDatabase tables;
    ParamWrite::write(tables, name, 1);
}
