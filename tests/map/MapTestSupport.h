#pragma once

#include <QtTest>

#include "DiskCache.h"
#include "MapEndpoints.h"
#include "OPMaps.h"
#include "SimTileServer.h"

// Endpoints of the loopback tile server: plain HTTP (the station's default is
// https), every server of it for both layers, server 0 as main host and
// geocoder.
inline core::MapEndpoints loopbackEndpoints(const SimTileServer &server)
{
    core::MapEndpoints e;
    e.scheme = QStringLiteral("http");
    e.streetHosts = server.hosts();
    e.satelliteHosts = server.hosts();
    e.mainHost = server.hosts().value(0);
    e.geocoderHost = server.hosts().value(0);
    return e;
}

// A fresh engine (and disk cache) on the loopback server. The fetch limit is
// long enough that a loaded machine never turns a slow answer into a
// time-out (suites about time-outs set their own); the pause between attempts
// and the write queue's idle end are short.
inline core::OPMaps *freshEngine(const SimTileServer &server, int timeoutMs = 20000)
{
    core::OPMaps *engine = core::OPMaps::CreateInstance(loopbackEndpoints(server));
    engine->timeoutMs = timeoutMs;
    engine->retryPauseMs = 20;
    engine->cacheQueue.setTimings({50, 0});
    return engine;
}

inline int tileRequests(const SimTileServer &server)
{
    return server.requestCount("/vt/") + server.requestCount("/kh/");
}
