#pragma once

// The FRAM file on the simulated vehicle's SD card in each state the station
// must tell apart before it tells the vehicle to write its FRAM: the whole
// file of the backup, one cut part-way, another file of the same size, none.
// One table for every way the FRAM step is taken (by hand on the firmware
// page, from the connection page after a backup from the cloud), so that
// both walk the same cards and expect the same words.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include "FileManager.h"
#include "LocalStrings.h"
#include "SimFtpServer.h"

namespace framcard {

// Where the station puts the FRAM file, from its own names.
inline QString path()
{
    return QString::fromLatin1(FileManager::kBackupFolder) + QString::fromLatin1(FileManager::kFramUploadName);
}

struct State
{
    const char *name;
    // The LocalStrings key of the refusal the station says for it; empty:
    // the card holds the backup's whole FRAM, the vehicle may write it.
    const char *refusal;
};

inline const QVector<State> &states()
{
    static const QVector<State> all {{"whole", ""},
                                     {"cut at 10 %", "framOnCardCut"},
                                     {"cut at 50 %", "framOnCardCut"},
                                     {"cut at 99 %", "framOnCardCut"},
                                     {"another file", "framOnCardForeign"},
                                     {"none", "framNotOnCard"}};
    return all;
}

// "cut at 10 %" is 10; 100 for a state that is no cut.
inline int percentOf(const QString &state)
{
    return state.startsWith(QLatin1String("cut at ")) ? state.mid(7).section(QLatin1Char(' '), 0, 0).toInt() : 100;
}

// The bytes of the backup's FRAM a card cut at `percent` keeps.
inline int keptBytes(const QByteArray &fram, int percent)
{
    return fram.size() * percent / 100;
}

// Of the same size as the FRAM image, every byte another: only its CRC
// tells it apart.
inline QByteArray anotherFile(const QByteArray &fram)
{
    QByteArray other = fram;
    for (char &c : other)
        c = char(~c);
    return other;
}

// Leaves the card in `state` for the backup whose FRAM image is `fram`.
inline bool arrange(SimFtpServer *ftp, const QByteArray &fram, const QString &state)
{
    const QString onCard = path();
    QFile::remove(ftp->localPath(onCard));
    if (state == QLatin1String("none"))
        return !QFile::exists(ftp->localPath(onCard));
    if (state == QLatin1String("whole"))
        return ftp->putFile(onCard, fram);
    if (state == QLatin1String("another file"))
        return ftp->putFile(onCard, anotherFile(fram));
    if (state.startsWith(QLatin1String("cut at ")))
        return ftp->putFile(onCard, fram.left(keptBytes(fram, percentOf(state))));
    return false;
}

// The words the station opens its refusal with (up to its first figure).
inline QString refusalOpening(const QString &key)
{
    const QString words = LocalStrings::getInstance()->getLocalTextValue(key);
    const int figure = words.indexOf(QLatin1Char('%'));
    return figure > 0 ? words.left(figure) : words;
}

} // namespace framcard
