#pragma once

// Every message box the station's QML declares, read from the source tree,
// so that a box added later is walked without a suite being edited: the
// instances of `MessageBox` and of every component built on it (a file
// whose root is a box type is a box type itself, and its instances take its
// objectName, properties and accept handler). Also every `Popup` and
// `Dialog` that is not a message box, with how it is tied to the link.

#include <QString>
#include <QVariantList>
#include <QVector>

struct ScannedBox
{
    QString file;       // relative to the source tree, "qml/Flyview/Flyview.qml"
    int line = 0;
    QString type;       // MessageBox, BinSignatureBox, ..., Popup, Dialog
    QString id;
    QString objectName;
    QString host;       // the objectName of its file's root
    bool messageBox = false;
    // Its accept (Ok or Yes) does more than close the box: it may reach a
    // vehicle unless the box says it belongs to none.
    bool acts = false;
    bool belongsToNoVehicle = false;
    bool onlyWithoutLink = false;
    bool ownsLinkEnd = false;
    // A Popup or Dialog with a handler of the link's end of its own.
    bool handlesLinkEnd = false;
    QString accept;     // the accept handler, on one line
    // A Popup or Dialog's own buttons (any type named *Button declared in
    // its block) whose click does more than close it: they start a job or
    // send. Their objectNames (an expression as written); an unnamed one as
    // "line N".
    QStringList actingButtons;
    // The files a Loader in a Popup or Dialog shows (its source set to a
    // file's name anywhere in the pop-up's file), each with its acting
    // buttons: [{source, loader (its objectName), url, buttons}].
    QVariantList loaded;

    // How the box is tied, in words for the list the walk prints.
    QString tie() const;
    // Walked: it can send to a vehicle and belongs to the link it opens on.
    bool walked() const { return messageBox && acts && !belongsToNoVehicle; }
    QVariantMap toMap() const;
};

// Every chooser the station's QML declares: the instances of `ComboBox`, of
// every file built on one (GenericComboBox) and of every inline component
// built on one, so that a chooser added later is walked without a suite
// being edited.
struct ScannedCombo
{
    QString file; // relative to the source tree, "qml/Safety/Protect.qml"
    int line = 0;
    QString type;
    QString id;
    // Its objectName; for a name made from an expression ("monitorBox_" +
    // index) the literal text it starts with, and namePrefix set.
    QString objectName;
    bool namePrefix = false;

    QVariantMap toMap() const;
};

class BoxScan
{
public:
    // Reads every .qml file under `qmlDir` (the source tree's qml folder);
    // file names are given relative to its parent.
    static QVector<ScannedBox> scan(const QString &qmlDir);
    static QVector<ScannedCombo> scanCombos(const QString &qmlDir);
    // Either list, as maps for QML.
    template <class Scanned>
    static QVariantList toList(const QVector<Scanned> &scanned)
    {
        QVariantList out;
        for (const Scanned &s : scanned)
            out.append(s.toMap());
        return out;
    }
};
