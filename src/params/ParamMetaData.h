#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What the metadata document says about one parameter.
struct ParamMetaRecord
{
    QString name;
    QString displayName;
    QString description;
    QString range;     // "min max", one blank between, as written
    QString increment;
    QString units;
    QString values;    // "code:label" pairs joined by ","
    QString bitmask;   // "bit:label" pairs joined by ","
    QString group;     // the list the documentation names it in ("COMPASS_", "Commander")
    bool readOnly = false; // "ReadOnly" is exactly "True"
    // "RebootRequired" is exactly "True": a new value takes effect only at
    // the vehicle's next start.
    bool rebootRequired = false;
};

// The parameter metadata of one vehicle type, read from the station's document
// (a root element, one section per vehicle type named by its type text, one
// element per parameter in a section). Only the vehicle's own section is read;
// every other section is skipped unparsed.
class ParamMetaData
{
public:
    static QString resourcePath() { return QStringLiteral(":/localFiles/ParameterMetaDataBackup.xml"); }

    // Replaces the store with the section of the vehicle type. False when the
    // document is missing or holds no such section (the store is then empty);
    // a document broken part-way keeps what was read before the fault.
    bool load(const QString &documentPath, const QString &vehicleType);
    void clear() { m_records.clear(); }
    // Adds or replaces a record (a table of the station's own).
    void insert(const ParamMetaRecord &record) { m_records.insert(record.name, record); }

    int size() const { return m_records.size(); }
    bool contains(const QString &name) const { return m_records.contains(name); }
    QStringList names() const { return m_records.keys(); }
    // The record, or an empty one (name empty) for a parameter without metadata.
    ParamMetaRecord record(const QString &name) const { return m_records.value(name); }

    // Whether the text is acceptable for the parameter. Text that is not a
    // number is never acceptable (the station would write 0 in its place); a
    // parameter without metadata is not either. A range decides on its own;
    // without one the value list does (at least two entries, one equal to the
    // value); with neither every number is acceptable.
    //
    // This is the one judgement of a typed value against the documentation:
    // the full editor asks it, and so does every page's bound field (through
    // ParamBinding), so a value one refuses the other refuses too.
    static bool accepts(const ParamMetaRecord &record, const QString &text);

    // The record's range, both ends as the numbers written; false when it
    // has none, or one whose ends are no numbers (which accepts() takes as
    // refusing everything, so no page may state it as a range).
    static bool rangeOf(const ParamMetaRecord &record, double *min, double *max);
    // The range in the words every place states it ("Min 30 - Max 300000",
    // the ends as the document writes them); empty when rangeOf() is false.
    static QString rangeText(const ParamMetaRecord &record);

    // Text as a finite 32-bit float, blanks around it allowed; false for
    // anything else (letters, "1.5x", "nan", beyond the float range).
    static bool parseValue(const QString &text, float *value);
    // The same text as the number it spells, unrounded (an integer
    // parameter's 2147483647 is not the float 2147483648).
    static bool parseValue(const QString &text, double *value);

private:
    QHash<QString, ParamMetaRecord> m_records;
};
