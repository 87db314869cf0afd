#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// What the vehicle said about its onboard logs in one list exchange: how
// many it announced (num_logs), its highest number (last_log_num) and each
// log it described (LOG_ENTRY), kept by the vehicle's own number. Numbers
// may start at 0 (PX4) or 1 (ArduPilot), may have gaps (3, 7, 12) and may
// arrive in any order: nothing here maps a number to a place by arithmetic.
class LogIdList
{
public:
    struct Described
    {
        quint16 id = 0;
        quint32 size = 0;
        quint32 timeUtc = 0;
    };

    void clear();
    bool announced() const { return m_announced; }
    // Every answer tells how many logs there are: the first sets the count,
    // a later one that announces more (a log written meanwhile) raises it,
    // and so does its highest number; neither ever shrinks in an exchange.
    // True when the count grew.
    bool announce(int numLogs, int lastLogNum);
    int count() const { return m_count; }
    int lastLogNum() const { return m_lastLogNum; }

    // Holds a described log; false when its number is held already, or
    // when every announced log is described (a number beyond them).
    bool add(const Described &d);
    // Sorted by number: the list's rows in order.
    const QList<Described> &held() const { return m_held; }
    bool complete() const { return m_announced && m_held.size() >= m_count; }

    // The numbers to ask for again: above the highest held one up to the
    // vehicle's highest number, or, when that one is held, every number up
    // to the highest that could still be missing.
    QPair<int, int> nextRequest() const;
    // The numbers not described, when the vehicle's numbering tells them
    // (every number from its first up to last_log_num is a log); empty
    // when it cannot be told (gaps).
    QList<int> missingIds() const;
    // "2, 3": the numbers joined for a reason text.
    static QString joined(const QList<int> &ids);

private:
    bool m_announced = false;
    int m_count = 0;
    int m_lastLogNum = 0;
    QList<Described> m_held;
};
