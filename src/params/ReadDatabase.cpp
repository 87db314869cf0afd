#include "ReadDatabase.h"

#include "MySerialPort.h"

ReadDatabase::ReadDatabase(QObject *parent) : QObject(parent) {}

ReadDatabase::~ReadDatabase() = default;

void ReadDatabase::updateValueInDatabase(QString name, float value)
{
    MySerialPort::getInstance()->updateParamValue(name, value);
}

void ReadDatabase::readFromDatabase(QString name)
{
    MySerialPort *link = MySerialPort::getInstance();
    const int index = link->paramIndexOf(name);
    if (index < 0)
        return;
    m_paramId = name;
    m_paramIndex = index;
    m_paramValue = link->paramValueText(index).toFloat();
}
