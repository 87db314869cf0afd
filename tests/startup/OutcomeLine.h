#pragma once

// What the operator can read of command ends: the outcome line and the list
// of earlier ends it opens, as the vehicle suites check verdict words there.

#include <QString>
#include <QVariant>

#include "CommandSender.h"

// Whether the outcome line, or the list it opens, holds these words.
inline bool onOutcomeLine(const QString &text)
{
    const QVariantList ends = CommandSender::instance()->earlierEnds()
                              + CommandSender::instance()->shownEnds();
    for (const QVariant &e : ends)
        if (e.toMap().value(QStringLiteral("text")).toString() == text)
            return true;
    return false;
}
