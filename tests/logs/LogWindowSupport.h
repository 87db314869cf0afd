#pragma once

// Shared pieces of the log window suites: fixture logs written byte by byte
// with DataFlashWriter, an operator who answers modal boxes, a gate that holds
// the parser thread at the start of its parse, and opening a window on a log.

#include "DataFlashWriter.h"
#include "LogAnalysis.h"

#include <QApplication>
#include <QInputDialog>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>

namespace logwindow {

inline QString testdata(const QString &name)
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/") + name;
}

#define SKIP_WITHOUT_TESTDATA(name)                                                                \
    do {                                                                                           \
        if (!QFile::exists(logwindow::testdata(name)))                                             \
            QSKIP("real logs not present (../shared/testdata/dataflash)");                         \
    } while (false)

inline QString writeLog(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

inline quint64 micros(double seconds)
{
    return quint64(std::llround(seconds * 1e6));
}

// A log of one numeric type "VAL" (fields TimeUS, V): one row per (seconds, value).
inline QByteArray valueLog(const QVector<QPair<double, double>> &rows)
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    for (const auto &row : rows)
        w.data(40, "Qf", {micros(row.first), row.second});
    return w.bytes;
}

// Unit, multiplier and format-unit records as a current autopilot writes them,
// each type described, so the parse ends without a problem.
inline void unitHeader(DataFlashWriter &w)
{
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(1, "UNIT", "QbZ", "TimeUS,Id,Label");
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    const QList<QPair<char, QByteArray>> units = {{'s', "s"}, {'#', "instance"}, {'m', "m"}, {'-', ""}};
    for (const auto &u : units)
        w.data(1, "QbZ", {0, int(u.first), u.second});
    w.data(2, "Qbd", {0, int('F'), 1e-6});
    w.data(2, "Qbd", {0, int('0'), 1.0});
    w.data(3, "QBNN", {0, 1, QByteArray("s--"), QByteArray("F--")});
    w.data(3, "QBNN", {0, 2, QByteArray("s--"), QByteArray("F--")});
    w.data(3, "QBNN", {0, 3, QByteArray("s---"), QByteArray("F---")});
}

// The marker types as the autopilot declares them: mode changes (41),
// errors (42), events (43) and texts (44).
inline void markerFormats(DataFlashWriter &w)
{
    w.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    w.fmt(42, "ERR", "QBB", "TimeUS,Subsys,ECode");
    w.fmt(43, "EV", "QB", "TimeUS,Id");
    w.fmt(44, "MSG", "QZ", "TimeUS,Message");
}

struct GpsRow
{
    double seconds;
    quint32 millisecondsOfWeek;
    int week;
    float alt;
};

// GPS rows of instance 0 (TimeUS, I, GMS, GWk, Alt) with units, after "VAL"
// rows at `valuesBefore`, then one "VAL" row at `lastSeconds`, the end of the log.
inline QByteArray gpsLog(const QList<GpsRow> &rows, double lastSeconds,
                         const QList<double> &valuesBefore = {})
{
    DataFlashWriter w;
    unitHeader(w);
    w.fmt(50, "GPS", "QBIHf", "TimeUS,I,GMS,GWk,Alt");
    w.data(3, "QBNN", {0, 50, QByteArray("s#--m"), QByteArray("F---0")});
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    w.data(3, "QBNN", {0, 40, QByteArray("s-"), QByteArray("F-")});
    for (double seconds : valuesBefore)
        w.data(40, "Qf", {micros(seconds), 0.5});
    for (const GpsRow &r : rows)
        w.data(50, "QBIHf", {micros(r.seconds), 0, r.millisecondsOfWeek, r.week, r.alt});
    w.data(40, "Qf", {micros(lastSeconds), 1.0});
    return w.bytes;
}

// An operator at the screen: every modal message box is read and answered
// with the button named `press` (the first button when there is none of that
// name); an input dialog is dismissed. The progress dialog is left alone.
class Operator : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QStringList buttons;
        // Its surface and text colours as drawn.
        QColor surface;
        QColor ink;
    };

    explicit Operator(const QString &press = QStringLiteral("Ok")) : pressText(press)
    {
        connect(&timer, &QTimer::timeout, this, [this] { answer(); });
        timer.start(10);
    }

    QList<Box> seen;
    QStringList dialogTitles;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Box b{box->windowTitle(), box->text(), {}, box->palette().color(QPalette::Window),
                  box->palette().color(QPalette::WindowText)};
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                b.buttons << button->text();
                if (button->text() == pressText)
                    chosen = button;
            }
            seen << b;
            if (!chosen && !box->buttons().isEmpty())
                chosen = box->buttons().first();
            if (chosen)
                chosen->click();
        } else if (auto *dialog = qobject_cast<QInputDialog *>(modal)) {
            dialogTitles << dialog->windowTitle() + QLatin1Char('|') + dialog->labelText();
            dialog->reject();
        }
    }

    QString pressText;
    QTimer timer;
};

// Holds the parser thread at the start of its parse (its first debug line)
// until release(), so a test can act while a parse is surely under way. The
// suite's message handler calls passing() for every message.
class ParseGate
{
public:
    static ParseGate *&current()
    {
        static ParseGate *gate = nullptr;
        return gate;
    }

    ParseGate() { current() = this; }
    ~ParseGate()
    {
        current() = nullptr;
        release();
        // The held thread must be out of the semaphores before they go.
        if (wasReached)
            left.tryAcquire(1, 60000);
    }

    void passing(const QString &message)
    {
        if (!armed || !message.startsWith(QLatin1String("BinLogParser::parse:"))
            || QThread::currentThread() == qApp->thread())
            return;
        armed = false;
        wasReached = true;
        reached.release();
        open.acquire();
        left.release();
    }

    bool waitReached() { return reached.tryAcquire(1, 60000); }
    void release()
    {
        if (!released) {
            released = true;
            open.release();
        }
    }

private:
    std::atomic<bool> armed{true};
    std::atomic<bool> wasReached{false};
    bool released = false;
    QSemaphore reached;
    QSemaphore open;
    QSemaphore left;
};

inline QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Debug lines are many and unread: they pass the gate and go no further.
inline void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (ParseGate *gate = ParseGate::current())
        gate->passing(message);
    // The offscreen platform cannot size, raise or grab; it says so each time.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (type != QtDebugMsg && previousHandler())
        previousHandler()(type, context, message);
}

// Debug output is switched on (the gate must see it) and dropped by the
// handler; clock times are UTC whatever the machine's zone.
inline void prepareSuiteProcess()
{
    qunsetenv("QT_LOGGING_RULES");
    qputenv("TZ", "UTC");
    tzset();
}

inline void installQuietHandler()
{
    previousHandler() = qInstallMessageHandler(quietHandler);
}

// A mouse event as the plot gets it from the window system.
inline void sendMouse(QWidget *target, QEvent::Type type, const QPointF &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The window loading `path`; with `tableWindowRows`, its table holds that
// many rows of the log at a time.
inline std::unique_ptr<LogAnalysis> openLog(const QString &path, int tableWindowRows = 0)
{
    std::unique_ptr<LogAnalysis> window(new LogAnalysis());
    if (tableWindowRows > 0)
        window->setTableWindowRows(tableWindowRows);
    window->loadLog(path);
    return window;
}

// Waits for the end of the load; false when it did not end in time.
inline bool waitLoaded(LogAnalysis &window)
{
    QElapsedTimer clock;
    clock.start();
    while (!window.isLoaded() && clock.elapsed() < 60000)
        QTest::qWait(10);
    return window.isLoaded();
}

} // namespace logwindow
