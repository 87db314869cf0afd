/*
 * Reads and writes parameter files as plain text. parse splits the bytes into lines and keeps a
 * row for each name and value it accepts. It quotes every other line that has content and no '#'
 * in `skipped`. format writes one "name,value" line per entry, with values from exportText so that
 * the text reads back as the value sent. localPath turns a local file URL into a path.
 */
#include "ParamFile.h"

#include <charconv>

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

#include "MySerialPort.h"
#include "ParamMetaData.h"

namespace ParamFile {

namespace {

// A name is accepted only if it is non-empty, at most kMaxNameBytes in UTF-8 and free of
// whitespace.
bool nameIsSendable(const QString &name)
{
    if (name.isEmpty() || name.toUtf8().size() > kMaxNameBytes)
        return false;
    for (const QChar c : name)
        if (c.isSpace())
            return false;
    return true;
}

} // namespace

QString exportText(float value)
{
    // The shortest decimal that reads back as the same float (4.05, not the
    // float's full expansion 4.05000019073486328125): a person reads the
    // file, and the next upload sends exactly the value exported. Without
    // an exponent, as parameter files are written.
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    if (result.ec == std::errc())
        return QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Used only when to_chars fails; 9 significant digits are enough for any float to read back
    // exactly.
    return QString::number(double(value), 'g', 9);
}

QString exportText(double value)
{
    // Whole numbers below 9e15 are exact in a double and go out as the link writes integers. For
    // example, 1100.0 gives the link's text for 1100.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return MySerialPort::paramValueToText(value);
    // Beyond float range, a float would overflow, so 17 significant digits keep the double exact.
    // Other values are rounded to float first: 0.1 exports as "0.1".
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return QString::number(value, 'g', 17);
    return exportText(float(value));
}

ParamFileContent parse(const QByteArray &bytes)
{
    ParamFileContent content;
    // The text ends at the first NUL byte. Carriage returns are removed so that CRLF files split
    // like LF ones.
    const int end = bytes.indexOf('\0');
    QString text = QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
    text.remove(QLatin1Char('\r'));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (const QStringRef &line : lines) {
        // Any line containing '#' is dropped whole, and it is not counted as skipped.
        if (line.contains(QLatin1Char('#')))
            continue;
        QString name;
        QString valueText;
        const int comma = line.indexOf(QLatin1Char(','));
        // Comma form: the name is before the first comma and the value is up to the second. Later
        // fields are ignored, so "RC1_MIN,1100,9" gives RC1_MIN and 1100. The name is not trimmed,
        // so a leading space makes the line skipped.
        if (comma >= 0) {
            name = line.left(comma).toString();
            const int next = line.indexOf(QLatin1Char(','), comma + 1);
            valueText = line.mid(comma + 1, next < 0 ? -1 : next - comma - 1).toString();
        } else {
            // Whitespace form: the first word is the name and the second is the value, and further
            // words are ignored. A blank line has no words and is dropped silently.
            const QStringList words = line.toString().split(blanks, Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            name = words.at(0);
            // A lone word has no value: refused below, as written.
            valueText = words.value(1);
        }
        ParamFileRow row;
        row.name = name;
        row.valueText = valueText;
        if (!nameIsSendable(name) || !ParamMetaData::parseValue(valueText, &row.value)) {
            // Quoted as it stands in the file, so the operator can find it there.
            content.skipped.append(line.toString());
            continue;
        }
        content.rows.append(row);
    }
    return content;
}

QByteArray format(const QList<valueFromDB> &entries, const QList<double> &exact)
{
    // The exact values are used only when there is one per entry. Otherwise each float paramValue
    // is exported.
    const bool exactGiven = exact.size() == entries.size();
    QByteArray out;
    out.reserve(entries.size() * 24);
    for (int i = 0; i < entries.size(); ++i) {
        const valueFromDB &e = entries.at(i);
        out += e.paramId.toUtf8();
        out += ',';
        out += (exactGiven ? exportText(exact.at(i)) : exportText(e.paramValue)).toLatin1();
        out += '\n';
    }
    return out;
}

QString localPath(const QString &urlOrPath)
{
    const QUrl url(urlOrPath);
    if (url.isLocalFile())
        return url.toLocalFile();
    return urlOrPath;
}

} // namespace ParamFile
