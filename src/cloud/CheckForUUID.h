#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;

// The installation's own identity: a random UUID kept in "UIDNo.json" in the
// working folder ({"time": "yyyy.MM.dd hh:mm:ss", "uid": ...}), made on the
// first start and reported with the locale's country to the cloud's
// installation-tracking endpoint. The file is written whole (temporary file,
// then rename); an id read from it is used in a URL only when it is a UUID.
class CheckForUUID : public QObject
{
    Q_OBJECT
public:
    static CheckForUUID *instance();
    ~CheckForUUID() override;

    static QString fileName() { return QStringLiteral("UIDNo.json"); }
    // 36 characters: lower-case hex digits in groups of 8-4-4-4-12.
    static bool isInstallationId(const QString &text);
    QString installationId() const { return m_uid; }

public slots:
    void handleGetGCSTrackResponse(QNetworkReply *reply);

public:
    Q_INVOKABLE QString generateUUID();
    Q_INVOKABLE void checkUIDFile();
    Q_INVOKABLE void callGCSTrackAPI(const QString &uid);

private:
    explicit CheckForUUID(QObject *parent = nullptr);
    void writeUIDFile();

    static CheckForUUID *s_instance;
    QString m_uid;
};
