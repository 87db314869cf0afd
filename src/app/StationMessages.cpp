/*
 * install() sets Qt's handler to route(), which passes each message to the one installed
 * StationMessages; handle() formats it and applies the debug, repeat and size limits under a mutex
 * before write() sends the line to the sink or standard error.
 */
#include "StationMessages.h"

#include <QIODevice>
#include <QMutexLocker>

#include <cstdio>

namespace {

StationMessages *s_installed = nullptr;
QtMessageHandler s_previous = nullptr;

void route(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // With nothing installed the message is dropped, not passed to the previous handler.
    if (s_installed)
        s_installed->handle(type, context, message);
}

} // namespace

StationMessages::StationMessages(QIODevice *sink, bool debugLines)
    : m_sink(sink)
    , m_debugLines(debugLines)
{
}

StationMessages::~StationMessages()
{
    if (s_installed == this)
        uninstall();
}

void StationMessages::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && !m_debugLines)
        return;
    QString text = qFormatLogMessage(type, context, message);
    QMutexLocker locker(&m_lock);
    if (m_full)
        return;
    auto seen = m_seen.find(text);
    // Past kMaxCountedTexts distinct texts a new text gets no entry, so seen stays end() and the
    // repeat check below is skipped.
    if (seen == m_seen.end() && m_seen.size() < kMaxCountedTexts)
        seen = m_seen.insert(text, 0);
    if (seen != m_seen.end()) {
        const int count = ++seen.value();
        // With kMaxRepeats 5, copies one to four are written plain, the fifth carries the note and
        // the sixth onward return here.
        if (count > kMaxRepeats)
            return;
        if (count == kMaxRepeats)
            text += QStringLiteral(" [repeated %1 times; not written again]").arg(kMaxRepeats);
    }
    QByteArray line = text.toLocal8Bit();
    line += '\n';
    if (m_written + line.size() > kMaxSessionBytes) {
        m_full = true;
        line = QByteArrayLiteral("[message limit of this session reached; later messages are dropped]\n");
    }
    write(line);
}

void StationMessages::write(const QByteArray &line)
{
    m_written += line.size();
    if (m_sink) {
        m_sink->write(line);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void StationMessages::install(StationMessages *messages)
{
    s_installed = messages;
    QtMessageHandler previous = qInstallMessageHandler(route);
    if (previous != route)
        s_previous = previous;
}

void StationMessages::uninstall()
{
    qInstallMessageHandler(s_previous);
    s_installed = nullptr;
    s_previous = nullptr;
}
