#pragma once

#include <QLoggingCategory>
#include <QStringList>

// Collects the debug output for the length of a scope, also when the
// environment's logging rules switch it off.
class DebugCapture
{
public:
    DebugCapture()
    {
        s_messages.clear();
        // The filter runs for every category while it is installed: learn the
        // previous one first.
        s_previousFilter = QLoggingCategory::installFilter(nullptr);
        QLoggingCategory::installFilter(enableDefault);
        m_previousHandler = qInstallMessageHandler(collect);
    }
    ~DebugCapture()
    {
        qInstallMessageHandler(m_previousHandler);
        QLoggingCategory::installFilter(s_previousFilter);
    }
    QString text() const { return s_messages.join(QLatin1Char('\n')); }

private:
    static void enableDefault(QLoggingCategory *category)
    {
        s_previousFilter(category);
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    }
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message) { s_messages.append(message); }

    static inline QStringList s_messages;
    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};
