#pragma once

#include "StoreFile.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QSettings;

// The station's Qt settings store (QSettings' own file,
// "~/.config/tesk/SkyholdConfig.conf": the link settings, the signed-in user,
// the map window's place) follows the rule of the other stores: a file that
// cannot be used is kept aside as "<file>.unreadable-<stamp>", said once, and
// the station starts with a new one. Qt itself would read what it can of a
// damaged file and write the rest over it at the next change, turning the link
// settings silently into their defaults; a folder or a file it may not read
// would give an empty store without a word.
//
// Unusable: a folder, a file that cannot be read or written, a file holding
// NUL bytes (no text file of settings does), one Qt's reader refuses (a line
// that is neither a section, a key with its value, a comment nor blank: binary
// bytes, a file cut in the middle of a key), or a file that ends inside a
// line. Qt ends every line it writes, so the file's end is known: a file cut
// anywhere inside a line (a key, or a value: "hostPort=250" of 2501) is
// judged cut. A cut that falls exactly at a line's end leaves a shorter file
// of whole lines that no reader can tell from one with fewer keys: Qt's
// format carries no end marker, and every program that writes this store
// (the station's tools, Qt's own QSettings in each) writes it without one.
namespace storefile {

// Why the settings file cannot be used; empty when it can (or is missing).
QString settingsProblem(const QString &file);

// The file a QSettings object of organization and application keeps in the
// user's native store, found without reading it: a QSettings object reads
// its file (and its organization's) the moment it is made, and a FIFO there
// would hold the reader for good.
QString userSettingsFile(const QString &organization, const QString &application);

// Why path is there but is no regular file that a read can take (a FIFO, a
// socket, a device: opening one waits for a writer or reads what no file
// holds); judged from its status, never opened. Empty for a regular file, a
// folder (its judge keeps it aside) or nothing at all.
QString notRegularFileProblem(const QString &path);

// Judges the file and keeps it aside when it cannot be used, with one
// warning. Run before anything opens the store in this process.
Outcome keepAsideIfUnusableSettings(const QString &file, const QDateTime &at = QDateTime());

// The store is shared: the station, its tools and the demo cloud (pointing a
// station at a vehicle) write it, and a second station judges it at its
// start. Judging, keeping aside and every change happen in one turn of the
// stores' lock (WriteTurn), so that no program writes into a file another is
// keeping aside, and no change is made on a file read before another's.
// Qt keeps a lock file of its own at "<file>.lock" for the moment of each
// write and removes it (waiting up to half a minute for one it finds); the
// stores' lock of this store is "<file>.store.lock".

// One change of the store file in one turn: a file that cannot be used is
// kept aside first (said), what others wrote since this program last read
// it is read, change sets its keys, and Qt writes the file back whole (its
// keys as read, with those change set or removed), replacing it at once.
// False when the store was not written: problem (when given) says why, and
// it is said once as a warning.
bool changeSettings(const QString &file, const std::function<void(QSettings &)> &change,
                    QString *problem = nullptr);
// The same on the program's own store (QSettings()).
bool changeSettings(const std::function<void(QSettings &)> &change, QString *problem = nullptr);

} // namespace storefile
