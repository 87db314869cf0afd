#pragma once

// Every bound number field the station's QML declares, read from the source
// tree, so that a field added later is walked without a suite being edited:
// the instances of GenericRectangle and of every type built on it (a file
// whose root is such a type, an inline component based on one) that name a
// parameter (`param:`) on their own level.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

struct ScannedField
{
    QString file;       // relative to the source tree, "qml/Safety/Protect.qml"
    int line = 0;
    QString type;       // NumberField, DistanceField, GenericRectangle, ...
    QString objectName; // as written (a string literal or an expression)
    QString param;      // as written
    // The name, when `param` is one string literal ("RTL_ALT").
    QString name;

    QVariantMap toMap() const;
};

class FieldScan
{
public:
    // Reads every .qml file under `qmlDir` (the source tree's qml folder);
    // file names are given relative to its parent.
    static QVector<ScannedField> scan(const QString &qmlDir);
    static QVariantList toList(const QVector<ScannedField> &fields);
};
