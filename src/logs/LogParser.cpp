#include "LogParser.h"

#include "LogParserThread.h"
#include "LogdataStorage.h"

LogParser *LogParser::s_instance = nullptr;

LogParser *LogParser::instance()
{
    if (!s_instance)
        s_instance = new LogParser();
    return s_instance;
}

LogParser::LogParser(QObject *parent)
    : QObject(parent)
    , m_storage(new LogdataStorage())
{
    m_thread = new LogParserThread(m_storage, this);
}

LogParser::~LogParser()
{
    // A parse still running must end before its store and thread go.
    if (m_thread && m_thread->isRunning()) {
        m_thread->stopLoading();
        m_thread->wait();
    }
    m_storage.reset();
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void LogParser::selectLogFile(QString fileName)
{
    Q_UNUSED(fileName)
}
