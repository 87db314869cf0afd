#include "MotorTest.h"

MotorTest *MotorTest::s_instance = nullptr;

MotorTest *MotorTest::instance()
{
    if (!s_instance)
        s_instance = new MotorTest();
    return s_instance;
}

MotorTest::MotorTest(QObject *parent)
    : QObject(parent)
{
}

MotorTest::~MotorTest()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
