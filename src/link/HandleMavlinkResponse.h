#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Status texts, warnings and command results shown to the operator: a stamped
// warning list for the dashboard and the fly view, spoken failsafe and mode
// texts, and signals for the few texts and acknowledgements pages react to.
class HandleMavlinkResponse : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList errorMessagesList READ errorMessagesList WRITE setErrorMessagesList NOTIFY errorMessageListChanged)
    Q_PROPERTY(QString m_errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageListChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageListChanged)

public:
    // Only recent texts matter to the rules and the pages: the warning list
    // keeps the newest entries and the text buffer the latest characters.
    static constexpr int kMaxWarnings = 200;
    static constexpr int kMaxBufferedChars = 512;

    static HandleMavlinkResponse *getInstance();
    ~HandleMavlinkResponse() override;

    QStringList errorMessagesList() const { return m_errorMessagesList; }
    void setErrorMessagesList(const QStringList &list);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString &message);
    QString statusTextBuffer() const { return m_statusTextBuffer; }

    Q_INVOKABLE void errorMessages();
    Q_INVOKABLE void clearErrorMessage();

public slots:
    void handleStatusTextMessageNew(int severity, QString text);
    void handleMissionCommands(int command, int result);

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

private:
    explicit HandleMavlinkResponse(QObject *parent = nullptr);
    void appendToBuffer(const QString &text);
    static HandleMavlinkResponse *s_instance;

    QString m_currentStatusText;
    QString m_lastRecordedText;
    QString m_errorMessage;
    QStringList m_errorMessagesList;
    QString m_statusTextBuffer;
    QString m_checksumText;
    bool m_checksumPending = false;
};
