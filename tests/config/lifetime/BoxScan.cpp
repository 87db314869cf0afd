/*
 * Reads the station's QML source tree as plain text and lists every message box, every Popup or
 * Dialog, and every chooser, without running any QML. readSources loads each .qml file with
 * comments blanked, locates its root object and sorts the files by path. scan then grows the set
 * of box types outward from MessageBox by following each file's root type. It matches each
 * capitalised object followed by an opening brace, and merges the instance's block with the
 * definition blocks it inherits to fill a ScannedBox. The small regex helpers each read a single
 * level of a block through ownLevel and blockEnd. scanCombos repeats the same type growth starting
 * from ComboBox and also counts inline components.
 */
#include "BoxScan.h"

#include "QmlSource.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

using qmlsource::blankComments;
using qmlsource::blockEnd;
using qmlsource::ownLevel;

// One read file. rootAt is the index of the root type's name in text, or -1 when the file has no
// root. rootName stays empty when the root has no literal objectName.
struct SourceFile
{
    QString path; // relative, "qml/..."
    QString text; // comments blanked, strings kept
    QString rootType;
    int rootAt = -1;
    QString rootName; // the root's objectName
};

// Reads the first line-anchored "name: value" or "property T name: value" and drops one pair of
// surrounding quotes. For example, `objectName: "okBox"` gives okBox, and `property bool
// ownsLinkEnd: true` gives true. It gives an empty string when nothing matches.
QString property(const QString &level, const QString &name)
{
    // The name is escaped, so any regex characters in it are matched literally. A value such as
    // `"row_" + index` fails the anchored end, because a quote cannot sit inside the capture, so
    // it reads as empty.
    const QRegularExpression re(QStringLiteral("^\\s*(?:property\\s+\\w+\\s+)?%1:\\s*\"?([^\"\\n]*)\"?\\s*$")
                                    .arg(QRegularExpression::escape(name)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(level);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The block's own accept handler (one of a nested object, a button's or a
// file dialog's, is not the box's): found on the block's own level, read
// from the full block, as a handler spans nested braces.
QString handler(const QString &block, const QString &name)
{
    const QRegularExpression re(QStringLiteral("^\\s*%1:").arg(name), QRegularExpression::MultilineOption);
    // Matching against ownLevel keeps a nested object's handler of the same name from being taken
    // as the block's own.
    const QRegularExpressionMatch m = re.match(ownLevel(block));
    if (!m.hasMatch())
        return QString();
    // ownLevel starts just after the block's opening brace (and blanks the
    // handler's own braces).
    int at = m.capturedEnd() + block.indexOf(QLatin1Char('{')) + 1;
    while (at < block.size() && (block.at(at) == QLatin1Char(' ') || block.at(at) == QLatin1Char('\t')))
        ++at;
    QString body;
    // A braced body is taken whole, up to blockEnd, so inner braces are kept. Otherwise the rest
    // of the line is taken. For example, `onClicked: root.hide()` gives root.hide().
    if (at < block.size() && block.at(at) == QLatin1Char('{'))
        body = block.mid(at, blockEnd(block, at) - at);
    else
        body = block.mid(at, block.indexOf(QLatin1Char('\n'), at) - at);
    // Collapsing whitespace puts the whole handler on one line, which lets acts and the printed
    // list read it as such.
    return body.simplified();
}

// More than closing the box (hide(), close(), clearing its own text)?
bool acts(const QString &accept)
{
    // Removes every bare hide() or close() call, then looks for any other call that remains. "{
    // box.close() }" becomes "{ box. }" and gives false, while "{ reset(); close() }" gives true.
    // Assignments without a call never count, and an empty handler gives false.
    QString rest = accept;
    rest.remove(QRegularExpression(QStringLiteral("\\b(hide|close)\\(\\)")));
    return rest.contains(QRegularExpression(QStringLiteral("[A-Za-z_][\\w.]*\\s*\\(")));
}

// What a file does when a link ends: its LinkLifetime handlers and its
// vehicleLinkClosed handler, with the bodies of the functions they call.
QString linkEndCode(const QString &text)
{
    // Matches LinkLifetime.onEnded, LinkLifetime.onBegan and a function onVehicleLinkClosed().
    // Each handler body is taken from just after the match.
    static const QRegularExpression kEnd(
        QStringLiteral("(LinkLifetime\\.on(?:Ended|Began):\\s*|function onVehicleLinkClosed\\(\\)\\s*)"));
    QString code;
    auto it = kEnd.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int at = m.capturedEnd();
        // A braced body is taken up to blockEnd, and anything else only to the end of the line. A
        // newline keeps separate handlers apart.
        if (at < text.size() && text.at(at) == QLatin1Char('{'))
            code += text.mid(at, blockEnd(text, at) - at);
        else
            code += text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at);
        code += QLatin1Char('\n');
    }
    // Each name called in those handlers adds the body of the first `function name(` found in the
    // file. Only one level is followed, so calls inside those bodies are not chased, and built-ins
    // such as close( add nothing.
    static const QRegularExpression kCall(QStringLiteral("\\b(\\w+)\\("));
    QString called;
    auto calls = kCall.globalMatch(code);
    while (calls.hasNext()) {
        const QString name = calls.next().captured(1);
        const int fn = text.indexOf(QStringLiteral("function %1(").arg(name));
        const int open = fn < 0 ? -1 : text.indexOf(QLatin1Char('{'), fn);
        if (open >= 0)
            called += text.mid(open, blockEnd(text, open) - open);
    }
    return code + called;
}

// The buttons declared in a pop-up's block (its text starting at `open` in
// the file) whose click does more than close: the instances of any type
// named *Button, with their own onClicked.
QStringList actingButtons(const QString &text, int open, const QString &block)
{
    // The name must follow a line start, whitespace or a colon, so `foo.OkButton {` does not
    // match. Buttons nested anywhere inside the block count.
    static const QRegularExpression kButton(QStringLiteral("(?:^|[\\s:])([A-Z]\\w*Button)\\s*\\{"));
    QStringList names;
    auto it = kButton.globalMatch(block);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int at = block.indexOf(QLatin1Char('{'), m.capturedStart(1));
        const QString button = block.mid(at, blockEnd(block, at) - at);
        // A button without an onClicked gives an empty handler, so it is skipped like one that
        // only closes.
        if (!acts(handler(button, QStringLiteral("onClicked"))))
            continue;
        QString name = property(ownLevel(button), QStringLiteral("objectName"));
        // A name made from an expression (a Repeater's rows) is kept as
        // written; none at all, by its line.
        static const QRegularExpression kExpression(QStringLiteral("^\\s*objectName:\\s*(.+)$"),
                                                    QRegularExpression::MultilineOption);
        // For `objectName: "row_" + index`, property reads empty, so the expression text `"row_" +
        // index` is kept as written.
        if (name.isEmpty())
            name = kExpression.match(ownLevel(button)).captured(1).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("line %1").arg(text.left(open + m.capturedStart(1)).count(QLatin1Char('\n')) + 1);
        names.append(name);
    }
    return names;
}

// The files a pop-up's Loaders show: every "Name.qml" set as a Loader's
// source anywhere in the pop-up's file, read beside it, with their acting
// buttons.
QVariantList loadedFiles(const QVector<SourceFile> &files, const SourceFile &s, const QString &block)
{
    // For each Loader that has an id, finds every `id.source =` assignment anywhere in the file.
    // This includes continuation lines that start with ? or :, so `dlg.source = ok\n ? "A.qml"\n :
    // "B.qml"` yields both A.qml and B.qml.
    static const QRegularExpression kLoader(QStringLiteral("\\bLoader\\s*\\{"));
    static const QRegularExpression kFile(QStringLiteral("\"(\\w+\\.qml)\""));
    QVariantList loaded;
    auto loaders = kLoader.globalMatch(block);
    while (loaders.hasNext()) {
        const int at = block.indexOf(QLatin1Char('{'), loaders.next().capturedStart());
        const QString level = ownLevel(block.mid(at, blockEnd(block, at) - at));
        const QString id = property(level, QStringLiteral("id"));
        const QString loader = property(level, QStringLiteral("objectName"));
        // A Loader without an id cannot be found by its assignments, so it is skipped.
        if (id.isEmpty())
            continue;
        const QRegularExpression set(QStringLiteral("\\b%1\\.source\\s*=([^\\n]*(?:\\n\\s*[:?][^\\n]*)*)").arg(id));
        auto sets = set.globalMatch(s.text);
        QStringList seen;
        while (sets.hasNext()) {
            auto names = kFile.globalMatch(sets.next().captured(1));
            while (names.hasNext()) {
                const QString name = names.next().captured(1);
                // The name is resolved beside the pop-up's own file. For example,
                // qml/Flyview/X.qml setting "Y.qml" gives qml/Flyview/Y.qml.
                const QString path = QFileInfo(s.path).path() + QLatin1Char('/') + name;
                // `seen` is kept per Loader, so a file set twice on one Loader is listed once. Two
                // Loaders may each list the same file.
                if (seen.contains(name))
                    continue;
                seen.append(name);
                for (const SourceFile &f : files) {
                    if (f.path != path || f.rootAt < 0)
                        continue;
                    const int open = f.text.indexOf(QLatin1Char('{'), f.rootAt);
                    // Dropping the four characters of "qml/" maps qml/Flyview/Y.qml to
                    // qrc:/Flyview/Y.qml. The buttons are read from the loaded file's root block,
                    // with line numbers counted in that file.
                    loaded.append(QVariantMap{
                        {QStringLiteral("source"), name},
                        {QStringLiteral("loader"), loader},
                        {QStringLiteral("url"), QStringLiteral("qrc:/") + path.mid(4)},
                        {QStringLiteral("buttons"),
                         actingButtons(f.text, open, f.text.mid(open, blockEnd(f.text, open) - open))}});
                }
            }
        }
    }
    return loaded;
}

// Only the literal value true counts. A binding expression reads as false.
bool declares(const QString &level, const QString &name)
{
    return property(level, name) == QLatin1String("true");
}

// Every .qml file under the folder, comments blanked, with its root, in
// path order.
QVector<SourceFile> readSources(const QString &qmlDir)
{
    QVector<SourceFile> files;
    for (const qmlsource::File &read : qmlsource::readTree(qmlDir)) {
        SourceFile s;
        s.path = read.path;
        s.text = read.text;
        s.rootType = read.rootType;
        s.rootAt = read.rootAt;
        if (s.rootAt >= 0) {
            // The root block starts at the first brace after the root type's name.
            const int open = s.text.indexOf(QLatin1Char('{'), s.rootAt);
            s.rootName = property(ownLevel(s.text.mid(open, blockEnd(s.text, open) - open)),
                                  QStringLiteral("objectName"));
        }
        files.append(s);
    }
    // Sorting by path makes both the listing order and the order of the type-growth passes
    // independent of the order readTree returns.
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return files;
}

} // namespace

// The checks run in priority order. scan folds onlyWithoutLink into belongsToNoVehicle, so the
// first check must stay ahead of the second to keep its own wording. For a pop-up, a link-end
// handler ties it; otherwise acts decides "NOT TIED". A message box that acts and has no flags
// reads "walked".
QString ScannedBox::tie() const
{
    if (onlyWithoutLink)
        return QStringLiteral("asks only while no link is up (onlyWithoutLink)");
    if (belongsToNoVehicle)
        return QStringLiteral("belongs to no vehicle (belongsToNoVehicle)");
    if (!messageBox) {
        if (handlesLinkEnd)
            return QStringLiteral("ends with its link (a LinkLifetime or link-closed handler)");
        return acts ? QStringLiteral("NOT TIED")
                    : QStringLiteral("no accept of its own (not a question); not tied");
    }
    if (ownsLinkEnd)
        return QStringLiteral("its link's, ending in its own words (ownsLinkEnd)");
    if (!acts)
        return QStringLiteral("its link's by default; its Ok only closes it");
    return QStringLiteral("its link's by default; walked");
}

// Where a scanned instance stands and what it is called, as QML reads it.
static QVariantMap placeMap(const QString &file, int line, const QString &type, const QString &id,
                            const QString &objectName)
{
    // The url drops the four-character "qml/" prefix, matching the resource root.
    return {{QStringLiteral("file"), file},
            {QStringLiteral("url"), QStringLiteral("qrc:/") + file.mid(4)},
            {QStringLiteral("line"), line},
            {QStringLiteral("type"), type},
            {QStringLiteral("id"), id},
            {QStringLiteral("objectName"), objectName}};
}

QVariantMap ScannedBox::toMap() const
{
    // The place keys come first, and the box's own keys are added to them. No names are shared, so
    // nothing is overwritten. walked and tie are computed on each call.
    QVariantMap map = placeMap(file, line, type, id, objectName);
    const QVariantMap own{{QStringLiteral("host"), host},
                          {QStringLiteral("messageBox"), messageBox},
                          {QStringLiteral("acts"), acts},
                          {QStringLiteral("walked"), walked()},
                          {QStringLiteral("tie"), tie()},
                          {QStringLiteral("accept"), accept},
                          {QStringLiteral("actingButtons"), actingButtons},
                          {QStringLiteral("loaded"), loaded}};
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVector<ScannedBox> BoxScan::scan(const QString &qmlDir)
{
    const QVector<SourceFile> files = readSources(qmlDir);

    // Box types: MessageBox and every file built on one, with the chain of
    // definitions an instance inherits.
    QHash<QString, QString> parentOf{{QStringLiteral("MessageBox"), QString()}};
    QHash<QString, QString> definition; // type -> its root block
    // Repeats until a pass adds nothing, so chains resolve in any path order. If A.qml has a B
    // root and B.qml a MessageBox root, the first pass adds B only, the second adds A, and the
    // third stops.
    for (bool grew = true; grew;) {
        grew = false;
        for (const SourceFile &s : files) {
            const QString type = QFileInfo(s.path).baseName();
            // Skipped when the file has no root, when its type is already known, or when its root
            // is not yet a box type.
            if (s.rootAt < 0 || parentOf.contains(type) || !parentOf.contains(s.rootType))
                continue;
            if (s.path == QLatin1String("qml/MessageBox.qml"))
                continue;
            parentOf.insert(type, s.rootType);
            // The definition runs from the root type's name to the end of its block.
            definition.insert(type, s.text.mid(s.rootAt, blockEnd(s.text, s.text.indexOf(QLatin1Char('{'), s.rootAt)) - s.rootAt));
            grew = true;
        }
    }
    QVector<ScannedBox> boxes;
    static const QRegularExpression kObject(QStringLiteral("(?:^|[\\s:])([A-Z]\\w*)\\s*\\{"));
    for (const SourceFile &s : files) {
        if (s.path == QLatin1String("qml/MessageBox.qml"))
            continue;
        auto match = kObject.globalMatch(s.text);
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            const QString type = m.captured(1);
            const bool isBox = parentOf.contains(type);
            // Tells a file's root object from the objects nested in it.
            const bool isRoot = m.capturedStart(1) == s.rootAt;
            const QString ownType = QFileInfo(s.path).baseName();
            // A box type's own definition is walked through its instances;
            // a Popup or Dialog file's root is listed once, as itself.
            if (isBox && isRoot && parentOf.contains(ownType))
                continue;
            // A Popup or Dialog counts unless it is the root of a box-type file, whose instances
            // are listed instead.
            const bool rawPopup = (type == QLatin1String("Popup") || type == QLatin1String("Dialog"))
                                  && !(isRoot && parentOf.contains(ownType));
            if (!isBox && !rawPopup)
                continue;
            const int open = s.text.indexOf(QLatin1Char('{'), m.capturedStart(1));
            const QString block = s.text.mid(open, blockEnd(s.text, open) - open);
            ScannedBox b;
            b.file = s.path;
            b.host = s.rootName;
            // The line number is one more than the count of newlines before the type name.
            b.line = s.text.left(m.capturedStart(1)).count(QLatin1Char('\n')) + 1;
            b.type = type;
            b.messageBox = isBox;
            // The instance first, then what its types declare.
            QStringList blocks{block};
            // For an instance of A, blocks becomes [instance, definition of A, definition of B].
            // The loop stops at MessageBox, which has no definition.
            for (QString t = type; definition.contains(t); t = parentOf.value(t))
                blocks.append(definition.value(t));
            // The first non-empty value wins, so the instance overrides what it inherits. The
            // flags are ORed, so a true anywhere in the chain sticks.
            for (const QString &bl : blocks) {
                const QString level = ownLevel(bl);
                // The id is read only from the instance, because an id inside a definition belongs
                // to that definition.
                if (b.id.isEmpty() && bl == block)
                    b.id = property(level, QStringLiteral("id"));
                if (b.objectName.isEmpty())
                    b.objectName = property(level, QStringLiteral("objectName"));
                b.belongsToNoVehicle = b.belongsToNoVehicle || declares(level, QStringLiteral("belongsToNoVehicle"));
                b.onlyWithoutLink = b.onlyWithoutLink || declares(level, QStringLiteral("onlyWithoutLink"));
                b.ownsLinkEnd = b.ownsLinkEnd || declares(level, QStringLiteral("ownsLinkEnd"));
                // This searches the whole block, nested objects included, not just its own level.
                b.handlesLinkEnd = b.handlesLinkEnd || bl.contains(QLatin1String("LinkLifetime.onEnded"));
                if (b.accept.isEmpty())
                    b.accept = handler(bl, isBox ? QStringLiteral("onOkButtonClickSignal") : QStringLiteral("onAccepted"));
            }
            // A pop-up its page ends with the link.
            if (!isBox && !b.id.isEmpty() && !b.handlesLinkEnd)
                b.handlesLinkEnd = linkEndCode(s.text).contains(
                    QRegularExpression(QStringLiteral("\\b%1\\.").arg(b.id)));
            // A box that asks only while no link is up never reaches a vehicle, so walked() leaves
            // it out.
            b.belongsToNoVehicle = b.belongsToNoVehicle || b.onlyWithoutLink;
            b.acts = ::acts(b.accept);
            // Only raw pop-ups get actingButtons and loaded. Message boxes leave both empty.
            if (rawPopup) {
                b.actingButtons = actingButtons(s.text, open, block);
                b.loaded = loadedFiles(files, s, block);
            }
            boxes.append(b);
        }
    }
    return boxes;
}

QVariantMap ScannedCombo::toMap() const
{
    QVariantMap map = placeMap(file, line, type, id, objectName);
    map.insert(QStringLiteral("namePrefix"), namePrefix);
    return map;
}

QVector<ScannedCombo> BoxScan::scanCombos(const QString &qmlDir)
{
    const QVector<SourceFile> files = readSources(qmlDir);
    // Chooser types: ComboBox and every file built on one.
    QSet<QString> types{QStringLiteral("ComboBox")};
    // Grows the set until a pass adds nothing, as scan does for box types.
    for (bool grew = true; grew;) {
        grew = false;
        for (const SourceFile &s : files) {
            const QString type = QFileInfo(s.path).baseName();
            if (s.rootAt >= 0 && !types.contains(type) && types.contains(s.rootType)) {
                types.insert(type);
                grew = true;
            }
        }
    }
    static const QRegularExpression kObject(QStringLiteral("(?:^|[\\s:])([A-Z]\\w*)\\s*\\{"));
    // Matches `component Name: Base {`, capturing the new name and the base type.
    static const QRegularExpression kComponent(QStringLiteral("\\bcomponent\\s+(\\w+)\\s*:\\s*([A-Z]\\w*)\\s*\\{"));
    // On a line of its own or among others after a semicolon.
    static const QRegularExpression kName(
        QStringLiteral("(?:^|;)\\s*objectName:\\s*\"([^\"\\n]*)\"\\s*(\\+)?"), QRegularExpression::MultilineOption);
    static const QRegularExpression kId(QStringLiteral("(?:^|;)\\s*id:\\s*(\\w+)"), QRegularExpression::MultilineOption);
    const auto levelOf = [](const QString &text, int at) {
        const int open = text.indexOf(QLatin1Char('{'), at);
        return ownLevel(text.mid(open, blockEnd(text, open) - open));
    };
    // The name changes only on a match, so a name inherited from a component survives an instance
    // that does not name itself.
    const auto nameIn = [](const QString &level, ScannedCombo *c) {
        const QRegularExpressionMatch name = kName.match(level);
        if (name.hasMatch()) {
            c->objectName = name.captured(1);
            c->namePrefix = !name.captured(2).isEmpty();
        }
    };
    QVector<ScannedCombo> combos;
    for (const SourceFile &s : files) {
        // A type's own definition is walked through its instances.
        if (types.contains(QFileInfo(s.path).baseName()))
            continue;
        // Inline components built on a chooser are choosers in this file;
        // their definitions are not instances, but name the instances that
        // do not name themselves.
        QSet<QString> local = types;
        // Records where each component's base type name starts, so the object match on `ComboBox
        // {` inside `component Pick: ComboBox {` is not counted as an instance.
        QSet<int> definitions;
        QHash<QString, ScannedCombo> named;
        auto defs = kComponent.globalMatch(s.text);
        while (defs.hasNext()) {
            const QRegularExpressionMatch d = defs.next();
            if (!types.contains(d.captured(2)))
                continue;
            local.insert(d.captured(1));
            definitions.insert(d.capturedStart(2));
            // named[] creates the component's entry, which may stay unnamed, so every local
            // component has defaults.
            nameIn(levelOf(s.text, d.capturedStart(2)), &named[d.captured(1)]);
        }
        auto match = kObject.globalMatch(s.text);
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            if (!local.contains(m.captured(1)) || definitions.contains(m.capturedStart(1)))
                continue;
            const QString level = levelOf(s.text, m.capturedStart(1));
            // A component instance starts from its definition's name, while a plain ComboBox
            // starts empty.
            ScannedCombo c = named.value(m.captured(1));
            c.file = s.path;
            c.line = s.text.left(m.capturedStart(1)).count(QLatin1Char('\n')) + 1;
            c.type = m.captured(1);
            // The id is empty when the instance's own level declares none.
            c.id = kId.match(level).captured(1);
            nameIn(level, &c);
            combos.append(c);
        }
    }
    return combos;
}
