#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "WarningList.h"

// Status texts, warnings and command results shown to the operator: a stamped
// warning list for the dashboard and the fly view, spoken failsafe and mode
// texts, and signals for the few texts and acknowledgements pages react to.
class HandleMavlinkResponse : public QObject
{
    Q_OBJECT
    // Each property has a signal of its own: a binding to one text must not
    // be evaluated again for every change of the list, nor the reverse.
    Q_PROPERTY(QStringList errorMessagesList READ errorMessagesList WRITE setErrorMessagesList NOTIFY errorMessageListChanged)
    Q_PROPERTY(QString m_errorMessage READ errorMessage WRITE setErrorMessage NOTIFY m_errorMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    // The same warnings as a list model, for views: one row in per text.
    Q_PROPERTY(QAbstractItemModel *warnings READ warnings CONSTANT)

public:
    // Only recent texts matter to the rules and the pages: the warning list
    // keeps the newest entries and the text buffer the latest characters.
    static constexpr int kMaxWarnings = 200;
    static constexpr int kMaxBufferedChars = 512;

    static HandleMavlinkResponse *getInstance();
    ~HandleMavlinkResponse() override;

    QStringList errorMessagesList() const { return m_warnings->entries(); }
    QAbstractItemModel *warnings() const { return m_warnings; }
    void setErrorMessagesList(const QStringList &list);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString &message);
    QString statusTextBuffer() const { return m_statusTextBuffer; }

    Q_INVOKABLE void errorMessages();
    Q_INVOKABLE void clearErrorMessage();
    // Part of the reset when a link closes: the texts, the warnings and the
    // half-read reports were the last vehicle's, and a text of the next one
    // equal to its last must be recorded again.
    void forgetVehicle();

public slots:
    void handleStatusTextMessageNew(int severity, QString text);
    // The end of a command, as CommandSender tells it (its own number and
    // the outcome): the vehicle's answer reaches the signals below once.
    void handleMissionCommands(int command, int outcome);

signals:
    void armingPropertyChanged();
    void takeOffPropertyChanged();
    void landPropertyChanged();
    void flightPlanRecived();
    void preArmError(QString msg);
    void pauseResumePropertyChanged();
    void rtlPropertyChanged();
    void firmwareUpgradeMsg(QString msg);
    void firmwareChecksum(QString msg);
    void camTrriger();
    void errorMessageListChanged();
    void camTriggeredSignal();
    void rngFND1data();
    void rngFND2data();
    void rngFND3data();
    void m_errorMessageChanged();
    void errorMessageChanged();

private:
    explicit HandleMavlinkResponse(QObject *parent = nullptr);
    void appendToBuffer(const QString &text);
    void storeErrorMessage(const QString &message);
    static HandleMavlinkResponse *s_instance;

    QString m_currentStatusText;
    QString m_lastRecordedText;
    QString m_errorMessage;
    WarningList *m_warnings;
    QString m_statusTextBuffer;
    QString m_checksumText;
    bool m_checksumPending = false;
};
