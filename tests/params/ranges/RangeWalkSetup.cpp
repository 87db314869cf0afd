#include "RangeWalkSetup.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>
#include <QXmlStreamReader>

#include "FieldScan.h"

namespace {

// The kind the walk connects as (the simulated vehicle's own heartbeat, a
// quadrotor), as its shipped facts name their section.
const QString kVehicleKind = QStringLiteral("Copter");

// name -> {min, max} as the document writes them, for every parameter of the
// section with a range.
QVariantMap documentedRanges(const QString &path, const QString &type)
{
    QVariantMap ranges;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ranges;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return ranges;
    while (xml.readNextStartElement()) {
        if (xml.name() != type) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Range")) {
                    const QStringList ends = xml.readElementText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    if (ends.size() == 2)
                        ranges.insert(name, QVariantMap{{QStringLiteral("min"), ends.at(0)},
                                                        {QStringLiteral("max"), ends.at(1)}});
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    return ranges;
}

} // namespace

void RangeWalkSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    BenchSetupOf<SafetyBench>::qmlEngineAvailable(engine);
    const QVariantMap scan{
        {QStringLiteral("fields"),
         FieldScan::toList(FieldScan::scan(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml")))},
        {QStringLiteral("ranges"),
         documentedRanges(QStringLiteral(SKYHOLD_SOURCE_DIR "/resources/localFiles/paramfacts/copter.xml"),
                          kVehicleKind)}};
    engine->rootContext()->setContextProperty(QStringLiteral("rangeScan"), scan);
}
