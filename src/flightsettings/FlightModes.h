#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// A creatable flight-mode object that no page creates: it keeps six mode
// texts that nothing reads, and an SQLite connection of its own that it never
// opens. Its mode request is refused (see setFlightMode).
class FlightModes : public QObject
{
    Q_OBJECT
public:
    explicit FlightModes(QObject *parent = nullptr);
    ~FlightModes() override;

    // The connection name of this instance; used by no other store.
    QString connectionName() const { return m_connectionName; }
    QString modeText(int i) const { return (i >= 0 && i < 6) ? m_modes[i] : QString(); }

    Q_INVOKABLE void temp() {}
    // Keeps the six mode texts, upper-cased; the first two arguments are not used.
    Q_INVOKABLE void changeFlightMode(int unused, QString unusedText, QString m1, QString m2,
                                      QString m3, QString m4, QString m5, QString m6);
    // Whatever it is asked, this request would be mode 0 (STABILIZE on a
    // copter, MANUAL on a plane) to system 5: nothing is sent, a line is
    // logged.
    Q_INVOKABLE void setFlightMode(QString name);

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_modes[6];
};
