#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <skyhold/mavlink.h>

class QSerialPort;
class QTcpSocket;
class QUdpSocket;
class QTimer;
class BluetoothLink;
class UIUpdater;

Q_DECLARE_METATYPE(mavlink_message_t)

// The station's one connection to the vehicle: owns the link of the chosen
// kind, the receive path (unmask, parse, dispatch), the single masked writer
// every MAVLink sender goes through, the connection timers and the vehicle's
// parameter tables.
class MySerialPort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPortOpen READ isSerialPortOpen WRITE setIsPortOpen NOTIFY connectionPropertyChanged)
    Q_PROPERTY(QString fmuvProperty READ fmuvProperty WRITE setFmuvProperty NOTIFY firmwareVersionReceived)
    Q_PROPERTY(QString droneIdProperty READ droneIdProperty WRITE setDroneIdProperty NOTIFY droneIdPropertyChanged)
    Q_PROPERTY(QString firmVersion READ firmVersion WRITE setFirmVersion NOTIFY firmwaVerSion)

public:
    enum LinkKind { SerialKind = 0, TcpKind = 1, UdpKind = 2, BluetoothKind = 3 };

    static MySerialPort *getInstance();
    ~MySerialPort() override;

    // Station identity shared by every sender.
    static uint8_t getMavlinkSystemIDValue() { return s_systemId; }
    static QString getMavlinkSystemID() { return QString::number(s_systemId); }
    static uint8_t getMavlinkComponentID() { return 190; }
    static uint8_t getMavlinkChannel() { return 0; }

    Q_INVOKABLE void setInterFace(int interfaceNum);
    Q_INVOKABLE int getInterFace() const { return m_interface; }
    Q_INVOKABLE void setHostAddr(const QString &addr) { m_hostAddress = addr; }
    Q_INVOKABLE QString getHostAddr() const { return m_hostAddress; }
    Q_INVOKABLE void setHostPort(int port) { m_hostPort = static_cast<quint16>(port); }
    Q_INVOKABLE int getHostPort() const { return m_hostPort; }

    Q_INVOKABLE void setDataStreamRate(int streamRawSensors, int streamRcChannel, int streamPosition,
                                       int streamAttitude, int streamExtendedStatus, int streamExtra3);
    Q_INVOKABLE void setTelemTimeOut(int telemTimeout);
    Q_INVOKABLE int getTelemTimeOut();

    // Parameter download (progress and one-parameter requests).
    Q_INVOKABLE void requestParam(const QString &paramName, int16_t paramIndex);
    Q_INVOKABLE void requestParam(const QString &paramName) { requestParam(paramName, 0); }
    Q_INVOKABLE double getRequestedParam() const { return m_lastParamValue; }
    Q_INVOKABLE void setSerialPortParamFlag(int flag) { m_serialPortParamFlag = flag; }
    Q_INVOKABLE int getSerialPortParamFlag() const { return m_serialPortParamFlag; }
    Q_INVOKABLE QString retrieveDroneId() const { return m_droneId; }
    Q_INVOKABLE QString getFirmwareCodeChecksum() const { return m_codeChecksum; }
    Q_INVOKABLE QString getFirmwareDataChecksum() const { return m_dataChecksum; }
    void setFirmwareChecksums(const QString &code, const QString &data)
    {
        m_codeChecksum = code;
        m_dataChecksum = data;
    }

    // The single writer: masks the buffer in place and writes it to the link.
    // Callable from any thread; a write from another thread is handed to the
    // link's thread and reported as accepted.
    qint64 sendMaskedBytes(char *buffer, qint64 length);
    qint64 sendMaskedBytes(QByteArray frame) { return sendMaskedBytes(frame.data(), frame.size()); }

    bool openLink(int mode);
    void closeLink();
    bool isLinkOpen() const;
    QByteArray readLinkBytes();
    void ensureLinkOpen();

    void writeHeartbeat();
    void requestDataStream(int streamId, int rate);
    void requestAllDataStreams();
    void requestAutopilotVersion();
    void requestExtraMessage();
    void loadLinkSettings();
    void saveLinkSettings();

    // Parameter tables (index -> text), read and written by the parameter
    // accessor of the parameter pages.
    int paramIndexOf(const QString &name) const;
    QString paramValueText(int index) const { return m_paramValues.value(index); }
    QString paramTypeText(int index) const { return m_paramTypes.value(index); }
    QString paramCountText(int index) const { return m_paramCounts.value(index); }
    int paramTableSize() const { return m_paramNames.size(); }
    // Sets the value text of a held parameter, or appends it with type "9".
    void updateParamValue(const QString &name, float value);
    void trackParamDownload(const QString &name, float value, int count, int index);
    static QString paramValueToText(float value);
    int waitingParamCount() const { return m_waitingParams.size(); }

    QString fmuvProperty() const { return m_fmuv; }
    void setFmuvProperty(const QString &v);
    QString droneIdProperty() const { return m_droneId; }
    void setDroneIdProperty(const QString &v);
    QString firmVersion() const { return m_firmVersion; }
    void setFirmVersion(const QString &v);
    void setIsPortOpen(bool open);
    void emitStatusTextMessage(const QString &message) { emit mavlinkStatusText(6, message); }

    // Outbound MAVLink version of the link manager's own frames: 100 or 200.
    int outboundMavlinkVersion() const { return m_mavlinkVersion; }
    bool vehicleHeard() const { return m_vehicleHeard; }
    int armedFlag() const { return m_armed; }

    // Length of the "second" of the link timers; tests shorten it.
    void setTimeUnitMs(int ms);
    int disconnectIntervalMs() const;

public slots:
    void openSerialPort();
    void closeSerialPort(int showPopup);
    bool isSerialPortOpen() const { return m_connected; }
    void disconnectDevice(bool closeBluetooth = false);
    void readData();
    void readDataBluetooth(QByteArray inData);
    void readData(QByteArray mdata);
    void sendHeartbeatMessage(bool sendFirst = false);
    void commDataLost();
    void receiveFirmwareVersion(mavlink_message_t message);
    void checkDirectory();
    void callAfterParameterDownload();
    void readWaitingParams();
    void isParamDownload();
    float updateProgressBarValue();

signals:
    void connectionPropertyChanged();
    void vehicleArmed();
    void vehicleDisArmed();
    void heartbeatSignal(mavlink_message_t message);
    void gpsSignal(mavlink_message_t message);
    void resendheartbeatSignal();
    void mavlinkStatusText(int severity, QString text);
    void mavlinkCommandResult(int command, int result);
    void mavlinkKeyReceive(mavlink_message_t message);
    void mavlinkCommandTransfer(mavlink_message_t message);
    void mavlinkCommandAckTransfer(mavlink_message_t message);
    void serialPortConnected(QString text);
    void showMessageBoxToConnectSerialPort();
    void showMessageBoxUnableToConnectSeralPort();
    void showMessageBoxSerialPortAlreadyConnected();
    void showMessageBoxSerialPortDisconnected();
    void manualRebootSignal();
    void firmwareVersionSignal(mavlink_message_t message);
    void firmwareVersionReceived(QString val);
    void firmwaVerSion();
    void droneIdPropertyChanged(QString val);
    void commLostFromTransmitter();
    void paramDownloadSuccessfully();
    void paramDownloadCompleted();
    void commLinkError();
    void paramUpdated(QString paramId, float paramVal);

private:
    explicit MySerialPort(QObject *parent = nullptr);
    qint64 writeMasked(const char *data, qint64 length);
    void dispatch(const mavlink_message_t &msg);
    void handleHeartbeat(const mavlink_message_t &msg);
    void handleParamValue(const mavlink_message_t &msg);
    void handleLinkLoss();
    void onTcpStateChanged();
    void stopConnectionTimers();
    void clearParamTables();
    void writeOwnFrame(mavlink_message_t &msg);
    void sendCommandLong(uint16_t standardCommand, float p1, float p2);

    // UDP link
    bool openUdp();
    void closeUdp();
    QByteArray readUdpDatagrams();
    struct UdpDatagram
    {
        QByteArray bytes;
        QHostAddress address;
        quint16 port = 0;
    };
    QList<UdpDatagram> takeUdpDatagrams();
    void readUdp();
    qint64 writeUdp(const char *data, qint64 length);

    static MySerialPort *s_instance;
    static uint8_t s_systemId;

    int m_interface = SerialKind;
    QString m_hostAddress = QStringLiteral("127.0.0.1");
    quint16 m_hostPort = 5762;
    QString m_portName;
    int m_baudRate = 9600;
    int m_dataBits = 8;
    int m_parity = 0;
    int m_stopBits = 1;
    int m_flowControl = 0;

    QSerialPort *m_serialPort = nullptr;
    QTcpSocket *m_tcpSocket = nullptr;
    QUdpSocket *m_udpSocket = nullptr;
    BluetoothLink *m_bluetooth = nullptr;
    bool m_bluetoothInputConnected = false;

    bool m_connected = false;
    bool m_vehicleHeard = false;
    int m_commLost = 0;
    bool m_firstFrameSeen = false;
    int m_mavlinkVersion = 100;
    int m_disconnectTimeout = 3;
    int m_telemetryTimeout = 10;
    int m_armed = -1; // unknown until the first heartbeat
    bool m_closingLink = false;
    int m_timeUnitMs = 1000;

    mavlink_message_t m_rxMsg;
    mavlink_status_t m_rxStatus;

    QMutex m_linkLock;
    QMutex m_udpLock;

    // UDP
    bool m_udpBound = false;
    struct UdpTarget
    {
        QHostAddress address;
        quint16 port;
    };
    QList<UdpTarget> m_udpTargets;
    QList<QHostAddress> m_localAddresses;
    quint64 m_vehicleFrames = 0; // valid frames of the vehicle, for learning UDP peers

    QTimer *m_heartbeatTimer = nullptr;
    QTimer *m_disconnectTimer = nullptr;
    QTimer *m_telemetryTimer = nullptr;
    QTimer *m_paramWatchdog = nullptr;
    QTimer *m_missingIndexTimer = nullptr;

    int m_streamRawSensors = 2, m_streamRcChannel = 2, m_streamPosition = 3, m_streamAttitude = 4,
        m_streamExtendedStatus = 2, m_streamExtra3 = 2;
    bool m_terrainFolderChecked = false;

    QString m_firmVersion;
    QString m_fmuv;
    QString m_droneId;
    QString m_codeChecksum;
    QString m_dataChecksum;

    // Parameter tables and download bookkeeping.
    QHash<int, QString> m_paramNames, m_paramValues, m_paramCounts, m_paramTypes;
    QHash<uint16_t, uint16_t> m_waitingParams;
    bool m_lastIndexSeen = false;
    float m_progress = 0.0001f;
    mavlink_param_value_t m_lastParam {};
    double m_lastParamValue = 0;
    int m_serialPortParamFlag = 0;

    UIUpdater *m_uiUpdater = nullptr;
};
