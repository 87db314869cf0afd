/*
 * Reads the station's parameter metadata XML into a name-keyed store for one vehicle type, and
 * judges typed text against a record. load() walks the root's sections, skips every section whose
 * tag is not the vehicle type, and hands each parameter element of the match to readRecord(),
 * which fills the text fields from the known child tags. The static helpers build on each other:
 * accepts() parses the text with parseValue(), then checks it against rangeOf() or against the
 * codes listed in the values field.
 */
#include "ParamMetaData.h"

#include <QDebug>
#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

// Reads one parameter element; the reader stands on its start and is left on
// its end.
ParamMetaRecord readRecord(QXmlStreamReader &xml)
{
    ParamMetaRecord r;
    // The record is named by the element's tag itself, not by an attribute.
    r.name = xml.name().toString();
    while (xml.readNextStartElement()) {
        const QStringRef tag = xml.name();
        // Children nobody reads are skipped without building their text.
        QString *field = nullptr;
        if (tag == QLatin1String("DisplayName"))
            field = &r.displayName;
        else if (tag == QLatin1String("Description"))
            field = &r.description;
        else if (tag == QLatin1String("Range"))
            field = &r.range;
        else if (tag == QLatin1String("Increment"))
            field = &r.increment;
        else if (tag == QLatin1String("Units"))
            field = &r.units;
        else if (tag == QLatin1String("Values"))
            field = &r.values;
        else if (tag == QLatin1String("Bitmask"))
            field = &r.bitmask;
        else if (tag == QLatin1String("Group"))
            field = &r.group;
        if (field) {
            *field = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (tag == QLatin1String("RebootRequired")) {
            // Any other text, "true" included, leaves the flag false.
            r.rebootRequired = xml.readElementText(QXmlStreamReader::IncludeChildElements)
                               == QLatin1String("True");
        } else if (tag == QLatin1String("ReadOnly")) {
            r.readOnly = xml.readElementText(QXmlStreamReader::IncludeChildElements)
                         == QLatin1String("True");
        } else {
            // skipCurrentElement() leaves the reader on the child's end, so the next
            // readNextStartElement() finds the following sibling and the loop ends on the
            // parameter's own end.
            xml.skipCurrentElement();
        }
    }
    return r;
}

} // namespace

bool ParamMetaData::load(const QString &documentPath, const QString &vehicleType)
{
    // Cleared first, so a failed load leaves the store empty.
    m_records.clear();
    QFile file(documentPath);
    if (!file.exists()) {
        qDebug() << "XML Not File exist.";
        return false;
    }
    qDebug() << "File exists..";
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Parameter metadata could not be opened:" << file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    bool found = false;
    // The first start element is the root; its children are the vehicle sections.
    if (xml.readNextStartElement()) {
        // The loop stops after the first matching section: a later section of the same type is not
        // read.
        while (!found && xml.readNextStartElement()) {
            if (xml.name() != vehicleType) {
                xml.skipCurrentElement();
                continue;
            }
            found = true;
            while (xml.readNextStartElement()) {
                ParamMetaRecord r = readRecord(xml);
                const QString name = r.name;
                // The name is copied before the move empties r; a repeated name replaces the
                // earlier record.
                m_records.insert(name, std::move(r));
            }
        }
    }
    if (xml.hasError())
        qDebug() << "Error:" << xml.errorString() << "in line " << xml.lineNumber() << "column"
                 << xml.columnNumber();
    // A matching section holding no parameter elements still gives false.
    return found && !m_records.isEmpty();
}

bool ParamMetaData::parseValue(const QString &text, double *value)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // The float bound refuses e.g. "1e39", a finite double, so the float overload's cast cannot
    // yield infinity.
    if (!ok || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    *value = d;
    return true;
}

bool ParamMetaData::parseValue(const QString &text, float *value)
{
    double d = 0;
    if (!parseValue(text, &d))
        return false;
    *value = static_cast<float>(d);
    return true;
}

bool ParamMetaData::rangeOf(const ParamMetaRecord &record, double *min, double *max)
{
    // Empty pieces are skipped, so "30  300000" with two blanks still gives both ends; a third
    // piece is ignored.
    const QVector<QStringRef> pieces = record.range.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.size() >= 2 && parseValue(pieces.at(0).toString(), min)
           && parseValue(pieces.at(1).toString(), max);
}

QString ParamMetaData::rangeText(const ParamMetaRecord &record)
{
    double min = 0;
    double max = 0;
    if (!rangeOf(record, &min, &max))
        return QString();
    const QVector<QStringRef> pieces = record.range.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Split again to reuse the ends as written: "0.5 10" gives "Min 0.5 - Max 10".
    return QStringLiteral("Min ") + pieces.at(0) + QStringLiteral(" - Max ") + pieces.at(1);
}

bool ParamMetaData::accepts(const ParamMetaRecord &record, const QString &text)
{
    float v = 0;
    if (record.name.isEmpty() || !parseValue(text, &v))
        return false;
    if (!record.range.isEmpty()) {
        double min = 0;
        double max = 0;
        // A bound that is no number makes every comparison fail.
        if (!rangeOf(record, &min, &max))
            return false;
        // Compared as the 32-bit floats the value and the bounds travel as.
        return v >= static_cast<float>(min) && v <= static_cast<float>(max);
    }
    if (record.values.isEmpty())
        return true;
    const QVector<QStringRef> options = record.values.splitRef(QLatin1Char(','));
    // A list without a comma refuses every value.
    if (options.size() < 2)
        return false;
    for (const QStringRef &option : options) {
        float code = 0;
        // The code is the text before ':'; with no ':' indexOf gives -1 and left() keeps the whole
        // option. With "0:Off,1:On", text "1.0" parses to 1 and matches.
        if (parseValue(option.left(option.indexOf(QLatin1Char(':'))).toString(), &code) && v == code)
            return true;
    }
    return false;
}
