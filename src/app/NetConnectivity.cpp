#include "NetConnectivity.h"

NetConnectivity *NetConnectivity::s_instance = nullptr;

NetConnectivity *NetConnectivity::getInstance()
{
    if (!s_instance)
        s_instance = new NetConnectivity();
    return s_instance;
}

NetConnectivity::NetConnectivity(QObject *parent) : QObject(parent) {}

NetConnectivity::~NetConnectivity()
{
    if (s_instance == this)
        s_instance = nullptr;
}
