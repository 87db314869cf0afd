#include "FirmUpHlpr.h"

#include <QQuickItem>
#include <QVariant>

#include <algorithm>

FirmUpHlpr *FirmUpHlpr::s_instance = nullptr;

FirmUpHlpr *FirmUpHlpr::instance()
{
    if (!s_instance)
        s_instance = new FirmUpHlpr();
    return s_instance;
}

FirmUpHlpr::FirmUpHlpr(QObject *parent)
    : QObject(parent)
{
    m_eraseTimer.setInterval(kEraseTickMs);
    connect(&m_eraseTimer, &QTimer::timeout, this, &FirmUpHlpr::increaseEraseCount);
}

FirmUpHlpr::~FirmUpHlpr()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void FirmUpHlpr::firmwareEraseStarted()
{
    m_eraseTickCount = 0;
    m_eraseTimer.start();
}

void FirmUpHlpr::firmwareEraseFinished()
{
    m_eraseTimer.stop();
}

void FirmUpHlpr::increaseEraseCount()
{
    ++m_eraseTickCount;
    // A slow erase must not push the bar past full: it stays at 100 % until
    // the erase-finished signal stops the timer.
    setProgressValue(double(m_eraseTickCount) * kEraseTickMs / kEraseFullMs);
}

void FirmUpHlpr::updateProgressFrmUp(int curr, int total)
{
    if (total <= 0)
        return;
    setProgressValue(double(curr) / total);
}

void FirmUpHlpr::setProgressValue(double fraction)
{
    if (!m_progressBar)
        return;
    m_progressBar->setProperty("value", float(std::clamp(fraction, 0.0, 1.0)));
}
