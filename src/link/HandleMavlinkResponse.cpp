#include "HandleMavlinkResponse.h"

HandleMavlinkResponse *HandleMavlinkResponse::s_instance = nullptr;

HandleMavlinkResponse *HandleMavlinkResponse::getInstance()
{
    if (!s_instance)
        s_instance = new HandleMavlinkResponse();
    return s_instance;
}

HandleMavlinkResponse::HandleMavlinkResponse(QObject *parent) : QObject(parent) {}

HandleMavlinkResponse::~HandleMavlinkResponse()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void HandleMavlinkResponse::errorMessages() {}
