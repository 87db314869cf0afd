/*
 * Checks that an accepted mode request shows up in heartbeats: requested() records the mode,
 * accepted() starts a single-shot wait, and a heartbeat with that mode stops the wait before it
 * can report.
 */
#include "ModeWatch.h"

ModeWatch::ModeWatch(QObject *parent) : QObject(parent)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(kDefaultShowWithinMs);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (m_haveShown && m_shown != m_asked)
            emit notShown(m_asked, m_shown);
    });
}

void ModeWatch::requested(uint32_t customMode)
{
    m_asked = customMode;
    m_haveAsked = true;
    m_wait.stop();
}

void ModeWatch::accepted()
{
    if (!m_haveAsked)
        return;
    // The heartbeats already show the asked mode, so there is nothing to wait for.
    if (m_haveShown && m_shown == m_asked)
        return;
    m_wait.start();
}

void ModeWatch::heartbeatMode(uint32_t customMode)
{
    m_shown = customMode;
    m_haveShown = true;
    if (m_wait.isActive() && customMode == m_asked)
        m_wait.stop();
}

void ModeWatch::forget()
{
    m_wait.stop();
    m_haveAsked = false;
    m_haveShown = false;
}
