#include "LogParser.h"

LogParser *LogParser::s_instance = nullptr;

LogParser *LogParser::instance()
{
    if (!s_instance)
        s_instance = new LogParser();
    return s_instance;
}

LogParser::LogParser(QObject *parent)
    : QObject(parent)
{
}

LogParser::~LogParser()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
