/*
 * Finds the number fields bound to parameters by running regular expressions over the raw QML
 * text, without loading any QML. scan reads the tree once and grows the set of field types from
 * GenericRectangle until nothing more is added. It then notes which inline components bind param
 * inside their own body, and keeps each instance of a field type whose own level, or whose
 * component, names a parameter. property pulls one binding's text out of a block's own level, and
 * toMap and toList turn the results into maps for QML.
 */
#include "FieldScan.h"

#include "QmlSource.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

using qmlsource::blockEnd;
using qmlsource::ownLevel;

// A property bound on the block's own level, its expression as written
// (one line, or one statement of a line of several).
QString property(const QString &level, const QString &name)
{
    // The name must start the text or follow a semicolon or newline, so a longer name such as
    // "myparam:" is not taken; without the multiline option ^ matches only the very start. The
    // capture stops at the next semicolon or newline: "width: 4; param: "RTL_ALT"" gives "RTL_ALT"
    // with its quotes.
    const QRegularExpression re(QStringLiteral("(?:^|[;\\n])\\s*%1:\\s*([^;\\n]*)").arg(name));
    const QRegularExpressionMatch m = re.match(level);
    // Empty when the level has no such binding, which callers read as no parameter.
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

QVariantMap ScannedField::toMap() const
{
    // url drops the first four characters of file, so "qml/Safety/Protect.qml" becomes
    // "qrc:/Safety/Protect.qml".
    return {{QStringLiteral("file"), file},
            {QStringLiteral("url"), QStringLiteral("qrc:/") + file.mid(4)},
            {QStringLiteral("line"), line},
            {QStringLiteral("type"), type},
            {QStringLiteral("objectName"), objectName},
            {QStringLiteral("param"), param},
            {QStringLiteral("name"), name}};
}

QVector<ScannedField> FieldScan::scan(const QString &qmlDir)
{
    const QVector<qmlsource::File> files = qmlsource::readTree(qmlDir);

    // The field types: GenericRectangle and what is built on it, to the end.
    QSet<QString> types{QStringLiteral("GenericRectangle")};
    static const QRegularExpression kComponent(QStringLiteral("\\bcomponent\\s+(\\w+)\\s*:\\s*(\\w+)\\s*\\{"));
    // Repeats whole passes until one adds nothing, so file order does not matter. With A.qml
    // rooted on B, B.qml rooted on GenericRectangle, and A read first, pass one adds B, pass two
    // adds A, and pass three ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const qmlsource::File &s : files) {
            // A file defines the type named by its base name, so "Protect.qml" gives "Protect".
            const QString own = QFileInfo(s.path).completeBaseName();
            if (types.contains(s.rootType) && !types.contains(own)) {
                types.insert(own);
                grew = true;
            }
            auto components = kComponent.globalMatch(s.text);
            while (components.hasNext()) {
                const QRegularExpressionMatch m = components.next();
                if (types.contains(m.captured(2)) && !types.contains(m.captured(1))) {
                    types.insert(m.captured(1));
                    grew = true;
                }
            }
        }
    }

    // Components that bind `param` themselves (to a property of their own):
    // each instance is a bound field.
    QHash<QString, QString> selfBound;
    // Only components already known as field types are looked at. A component whose body binds
    // param makes each of its instances a field, even when the instance writes no param itself.
    for (const qmlsource::File &s : files) {
        auto components = kComponent.globalMatch(s.text);
        while (components.hasNext()) {
            const QRegularExpressionMatch m = components.next();
            if (!types.contains(m.captured(1)))
                continue;
            // The first brace after the base name opens the component's body, and its own level is
            // read from there up to blockEnd.
            const int open = s.text.indexOf(QLatin1Char('{'), m.capturedStart(2));
            const QString param = property(ownLevel(s.text.mid(open, blockEnd(s.text, open) - open)),
                                           QStringLiteral("param"));
            if (!param.isEmpty())
                selfBound.insert(m.captured(1), param);
        }
    }

    QVector<ScannedField> found;
    // Group 1 catches a "component Name:" prefix so that definitions can be skipped; group 2 is a
    // capitalised type name directly before a brace.
    static const QRegularExpression kInstance(QStringLiteral("(\\bcomponent\\s+\\w+\\s*:\\s*)?\\b([A-Z]\\w*)\\s*\\{"));
    // Only a whole quoted identifier becomes name; an expression such as root.prefix + "_ALT"
    // leaves it empty.
    static const QRegularExpression kLiteral(QStringLiteral("^\"([A-Za-z0-9_]+)\"$"));
    for (const qmlsource::File &s : files) {
        auto instances = kInstance.globalMatch(s.text);
        while (instances.hasNext()) {
            const QRegularExpressionMatch m = instances.next();
            // A definition is no field; its instances are.
            if (!m.captured(1).isEmpty() || !types.contains(m.captured(2)))
                continue;
            const int open = s.text.indexOf(QLatin1Char('{'), m.capturedStart(2));
            const QString level = ownLevel(s.text.mid(open, blockEnd(s.text, open) - open));
            ScannedField field;
            field.param = property(level, QStringLiteral("param"));
            // A param on the instance itself wins over the one its component binds.
            if (field.param.isEmpty())
                field.param = selfBound.value(m.captured(2));
            if (field.param.isEmpty())
                continue;
            field.file = s.path;
            // One-based line of the type name: the newlines before it, plus one.
            field.line = s.text.left(m.capturedStart(2)).count(QLatin1Char('\n')) + 1;
            field.type = m.captured(2);
            field.objectName = property(level, QStringLiteral("objectName"));
            const QRegularExpressionMatch literal = kLiteral.match(field.param);
            if (literal.hasMatch())
                field.name = literal.captured(1);
            found.append(field);
        }
    }
    return found;
}

QVariantList FieldScan::toList(const QVector<ScannedField> &fields)
{
    QVariantList list;
    for (const ScannedField &f : fields)
        list.append(f.toMap());
    return list;
}
