#pragma once

// Reading the station's QML as text, for the suites that walk what the
// sources declare (message boxes, bound fields): comments blanked without
// moving offsets or lines, an object's block and its own level.

#include <QString>
#include <QVector>

namespace qmlsource {

// Comments become blanks of the same length, so offsets and lines stay;
// strings are kept.
QString blankComments(const QString &src);
// The offset just past the brace that closes the one at `open`.
int blockEnd(const QString &text, int open);
// The block's own lines: what nested objects (buttons, rows, handlers)
// declare is blanked, as it is theirs, not the block's.
QString ownLevel(const QString &block);

struct File
{
    QString path;     // relative to the source tree, "qml/..."
    QString text;     // comments blanked, strings kept
    QString rootType; // the type of the file's root object
    int rootAt = -1;  // where that type is named
};

// Every .qml file under `qmlDir` (the source tree's qml folder), by path.
QVector<File> readTree(const QString &qmlDir);

} // namespace qmlsource
