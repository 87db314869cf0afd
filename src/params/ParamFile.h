#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "ReadDatabase.h"

// Parameter files: plain text, one parameter per line.
//
// Reading. The bytes are Latin-1 up to the first zero byte; carriage returns
// are dropped. A line holding "#" anywhere is a comment. A line with a comma
// is NAME,VALUE (the name is the text before the first comma, untrimmed; the
// value the text up to the second comma); a line without one is NAME VALUE
// separated by blanks or tabs (the first word and the second), the form other
// tools write. Empty and blank lines are passed over.
//
// A row is refused, and listed in `skipped` as written, when the station
// could not send it faithfully: a value that is missing (a line of one word)
// or not a finite number (it would go out as 0), an empty name, a name with a
// blank, or a name longer than the 16 bytes of PARAM_SET (it would be cut and
// write another parameter, e.g. "SERVO10_FUNCTIONX" would set
// SERVO10_FUNCTION).
struct ParamFileRow
{
    QString name;
    QString valueText;
    double value = 0; // unrounded: an integer parameter's digits all count
};

struct ParamFileContent
{
    QList<ParamFileRow> rows; // in file order
    QStringList skipped;      // refused rows: name and value as written, joined by ","
};

namespace ParamFile {

// The longest name PARAM_SET carries.
constexpr int kMaxNameBytes = 16;

ParamFileContent parse(const QByteArray &bytes);
// Every entry as NAME,VALUE with the value as exportText writes it, "\n"
// line ends, no header. `exact`, when it has a value for every entry, holds
// the values as the tables hold them (ReadDatabase::exactValueAt), so that
// an integer parameter of 2147483647 is not written as 2147483648.
QByteArray format(const QList<valueFromDB> &entries, const QList<double> &exact = {});
// The shortest decimal (no exponent) that reads back as the same float; a
// whole number with all its digits.
QString exportText(float value);
// A whole number with all its digits; anything else as the float above.
QString exportText(double value);
// A file dialog's URL ("file:///...") or a plain path, as a local path.
QString localPath(const QString &urlOrPath);

} // namespace ParamFile
