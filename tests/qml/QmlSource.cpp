/*
 * Reads every .qml file under a directory tree into records whose comments are blanked out, and
 * offers helpers that work on that blanked text. readTree walks subdirectories, keeps each file's
 * path relative to the parent of the given directory, and records as its root type the first line
 * that starts with a capitalised name followed by a brace, along with that name's offset. blockEnd
 * finds where a brace block closes, and ownLevel keeps only a block's top-level characters.
 */
#include "QmlSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace qmlsource {

// Comments become blanks of the same length, so offsets and lines stay.
QString blankComments(const QString &src)
{
    QString out = src;
    int i = 0;
    while (i < out.size()) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const QChar quote = c;
            ++i;
            // A string ends at its matching quote or at the end of the line, and a backslash skips
            // the character after it.
            while (i < out.size() && out.at(i) != quote && out.at(i) != QLatin1Char('\n')) {
                if (out.at(i) == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            // Steps past the closing quote so it is not read as the start of a new string.
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out.at(i + 1) == QLatin1Char('/')) {
            while (i < out.size() && out.at(i) != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out.at(i + 1) == QLatin1Char('*')) {
            while (i < out.size() && !(out.at(i) == QLatin1Char('*') && i + 1 < out.size()
                                       && out.at(i + 1) == QLatin1Char('/'))) {
                // Newlines inside a block comment are kept so line numbers still match.
                if (out.at(i) != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
                ++i;
            }
            // Only true when the comment was closed; an unclosed comment simply runs to the end.
            if (i + 1 < out.size()) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                i += 2;
            }
        } else {
            ++i;
        }
    }
    return out;
}

// The offset just past the brace that closes the one at `open`.
int blockEnd(const QString &text, int open)
{
    // Braces inside quotes are not counted; for "{a{b}}" with open at 0, depth returns to 0 at
    // offset 5, so the result is 6.
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const QChar quote = c;
            for (++i; i < text.size() && text.at(i) != quote; ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth == 0)
                return i + 1;
        }
    }
    // Unbalanced braces give the text's length.
    return text.size();
}

// The block's own lines: what nested objects (buttons, rows) declare is
// theirs, not the box's.
QString ownLevel(const QString &block)
{
    QString out;
    int depth = 0;
    const int open = block.indexOf(QLatin1Char('{'));
    // With no brace, open is -1 and the scan starts at offset 0.
    for (int i = open + 1; i < block.size(); ++i) {
        const QChar c = block.at(i);
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            --depth;
        // A nested block's closing brace stays visible because depth is already back to 0 when it
        // is appended; the outer closing brace drops to -1 and is blanked.
        out.append(depth == 0 || c == QLatin1Char('\n') ? c : QLatin1Char(' '));
    }
    return out;
}

QVector<File> readTree(const QString &qmlDir)
{
    QVector<File> files;
    // For "src/qml", paths come out as "qml/Main.qml".
    const QDir base = QFileInfo(qmlDir).dir();
    // With the multiline option, ^ matches at the start of any line, so the first capitalised line
    // with a brace wins.
    static const QRegularExpression kRoot(QStringLiteral("^([A-Z]\\w*)\\s*\\{"), QRegularExpression::MultilineOption);
    QDirIterator it(qmlDir, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Files that cannot be opened are skipped silently.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        File s;
        s.path = base.relativeFilePath(f.fileName());
        s.text = blankComments(QString::fromUtf8(f.readAll()));
        const QRegularExpressionMatch root = kRoot.match(s.text);
        if (root.hasMatch()) {
            s.rootType = root.captured(1);
            // If nothing matches, rootType and rootAt keep their defaults.
            s.rootAt = root.capturedStart(1);
        }
        files.append(s);
    }
    // Sorting by path makes the order independent of the directory iteration order.
    std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.path < b.path; });
    return files;
}

} // namespace qmlsource
