#include "LinkTransport.h"

#include <QDebug>

#include <utility>

void LinkTransport::readPending()
{
    if (m_reading) {
        // Said, since it tells where a connect that was slow to be heard
        // spent its time.
        if (!m_readAgain)
            qDebug() << "The link's read waits: a handler of the block before is still running (an event loop inside it)";
        m_readAgain = true;
        return;
    }
    m_reading = true;
    const bool took = readOnce();
    m_reading = false;
    // A read that took nothing while bytes still wait would only spin: the
    // poll tries again later.
    if (std::exchange(m_readAgain, false) || (took && hasWaiting()))
        readLater();
}

void LinkTransport::readIfWaiting()
{
    if (!m_reading && isOpen() && hasWaiting())
        readPending();
}

void LinkTransport::readLater()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readQueued = false;
            if (isOpen())
                readPending();
        },
        Qt::QueuedConnection);
}
