#pragma once

#include "StoreFile.h"

#include <QDateTime>
#include <QString>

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
// bytes, a file cut in the middle of a key).
namespace storefile {

// Why the settings file cannot be used; empty when it can (or is missing).
QString settingsProblem(const QString &file);

// Judges the file and keeps it aside when it cannot be used, with one
// warning. Run before anything opens the store in this process.
Outcome keepAsideIfUnusableSettings(const QString &file, const QDateTime &at = QDateTime());

} // namespace storefile
