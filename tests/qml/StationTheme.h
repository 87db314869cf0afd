#pragma once

// The station's two themes, as a test applies them to the pages and windows
// made after the call.

#include "LocalStrings.h"

#include <QString>

// The dark or light theme for the pages made from now on.
inline void applyStationTheme(bool dark)
{
    LocalStrings *strings = LocalStrings::getInstance();
    if (dark)
        strings->readMirokGCSThemeFile();
    else
        strings->readGCSThemeFile();
    strings->setThemeData(QString());
}
