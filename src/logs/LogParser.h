#pragma once

#include <QObject>
#include <QSharedPointer>

class LogParserThread;
class LogdataStorage;

// The QML side's parsed-log store with a parser thread of its own. No page
// starts the thread; the plot item reads the store (CustomPlotItem::initCustomPlot).
class LogParser : public QObject
{
    Q_OBJECT
public:
    static LogParser *instance();
    ~LogParser() override;

    Q_INVOKABLE void selectLogFile(QString fileName);

    LogParserThread *parserThread() const { return m_thread; }
    QSharedPointer<LogdataStorage> storage() const { return m_storage; }

private:
    explicit LogParser(QObject *parent = nullptr);
    static LogParser *s_instance;
    LogParserThread *m_thread = nullptr; // a child
    QSharedPointer<LogdataStorage> m_storage;
};
