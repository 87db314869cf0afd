#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

class QIODevice;

// What the station writes to its standard error, the messages an operator
// sends with a report (scripts/run.sh keeps them in SkyholdMessages.txt).
// It keeps that text useful and bounded:
//
// - debug lines are dropped unless debugLines is set (the station sets it
//   from SKYHOLD_DEBUG_MESSAGES=1): many come once per received frame and
//   would bury the rest;
// - one text written kMaxRepeats times is not written again in the session;
//   its last copy says so (a warning repeated per frame still shows, once);
// - after kMaxSessionBytes in a session one line says that later messages
//   are dropped, and nothing more is written.
//
// Each kept message is one line formatted by Qt's message pattern. Thread
// safe: any thread may log.
class StationMessages
{
public:
    static constexpr int kMaxRepeats = 5;
    // Hours of a normal session's warnings; a loop that logs at frame rate
    // stops here instead of filling the disk.
    static constexpr qint64 kMaxSessionBytes = 4 * 1024 * 1024;
    // Texts whose repeats are counted; a session with more distinct texts
    // than this counts no new ones (their repeats still end at the limit of
    // bytes).
    static constexpr int kMaxCountedTexts = 4096;

    // sink: where the lines go (not owned; nullptr: standard error).
    explicit StationMessages(QIODevice *sink = nullptr, bool debugLines = false);
    // Uninstalls itself when it is the installed handler.
    ~StationMessages();
    StationMessages(const StationMessages &) = delete;
    StationMessages &operator=(const StationMessages &) = delete;

    void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Makes this the process's message handler; the previous one is given
    // back by uninstall().
    static void install(StationMessages *messages);
    static void uninstall();

private:
    void write(const QByteArray &line);

    QIODevice *m_sink;
    bool m_debugLines;
    QMutex m_lock;
    QHash<QString, int> m_seen;
    qint64 m_written = 0;
    bool m_full = false;
};
