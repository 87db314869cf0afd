#pragma once

// Brings a Qt Quick Test process into the state main leaves the station in
// before a page loads: a working folder of its own, the software renderer when
// headless, types registered, hooks installed, light theme applied.

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include "LocalStrings.h"
#include "QmlRegistration.h"
#include "StationTheme.h"
#include "Wiring.h"

inline void prepareStationQml(const QTemporaryDir &workDir)
{
    if (!workDir.isValid())
        qFatal("no temporary working folder");
    QDir::setCurrent(workDir.path());
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    registerQmlTypes();
    installSubsystemHooks();
    LocalStrings::getInstance()->readGCSThemeFile();
    LocalStrings::getInstance()->setThemeData(QString());
}
