#pragma once

#include <QObject>

// Status texts, warnings and command results shown to the operator. The link
// calls errorMessages() on every arming change; the warning list fills it.
class HandleMavlinkResponse : public QObject
{
    Q_OBJECT
public:
    static HandleMavlinkResponse *getInstance();
    ~HandleMavlinkResponse() override;

    Q_INVOKABLE void errorMessages();

private:
    explicit HandleMavlinkResponse(QObject *parent = nullptr);
    static HandleMavlinkResponse *s_instance;
};
