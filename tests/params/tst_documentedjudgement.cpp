// The write judgement read from each autopilot's shipped documentation (ArduCopter, Rover, PX4)
// and from the station's own table where none is shipped, without a vehicle: every parameter walked.
//
// The cases come from the documentation itself: every guarded parameter
// whose labels turn its function off, every bit of every guarded bitmask.
// A table of harmless writes keeps a judgement that asks everything from
// passing; the facts shipped are checked to be the converter's output and
// to carry no prose.

#include <QFile>

#include <algorithm>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "MySerialPort.h"
#include "ParamMetaData.h"
#include "WriteEffects.h"

#include <skyhold/mavlink.h>

using WriteEffects::Documentation;
using WriteEffects::Kind;

// Registered so that Documentation and Kind can be QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(Documentation)
Q_DECLARE_METATYPE(Kind)

namespace {

// The converter that turns an autopilot's documentation into shipped facts;
// shippedFactsAreTheConvertersOutput runs it with --facts-only.
const QString kConverter = QStringLiteral(SKYHOLD_SOURCE_DIR "/tools/pdef2meta/pdef2meta.py");
// Documentation sources for Rover and PX4, kept outside the source directory; when a source is not
// on the machine, the comparison with the converter is skipped.
const QString kTestData = QStringLiteral(SKYHOLD_SOURCE_DIR "/../shared/testdata/metadata/");

// A kind whose facts are shipped in the resources, with the tag naming its file,
// ":/paramfacts/<tag>.xml".
struct Shipped
{
    Documentation kind;
    const char *tag;
};
// Holds Copter, Rover and PX4 only; per kindPicksDocumentation, a plane and a sub are judged by
// the station's own table.
const Shipped kShipped[] = {{Documentation::Copter, "copter"}, {Documentation::Rover, "rover"},
                            {Documentation::Px4, "px4"}};

// The vehicle's values: the judged name's held value and any others given.
WriteEffects::Lookup valuesOf(const QHash<QString, double> &held)
{
    // The lambda owns a copy of the map. A name not in it returns false and leaves *v unwritten.
    return [held](const QString &n, double *v) {
        const auto it = held.constFind(n);
        if (it == held.constEnd())
            return false;
        *v = it.value();
        return true;
    };
}

// Judges a write of value over held. others is a copy, so the judged name is added without
// touching the caller's map, and it overrides any entry of the same name; judged(Copter,
// "FS_OPTIONS", 19, 0) makes the lookup answer 19 for FS_OPTIONS.
WriteEffects::Effect judged(Documentation kind, const QString &name, double held, double value,
                            QHash<QString, double> others = {})
{
    others.insert(name, held);
    return WriteEffects::judge(kind, name, value, valuesOf(others));
}

// The documentation's own words for a function switched off, as its
// labels spell them.
bool offLabel(const QString &label)
{
    // The whole trimmed label must be one of these words, in any case: "disabled" and " Off "
    // match, but "Disabled on ground" does not.
    static const QRegularExpression off(QStringLiteral("^(Disabled|Disable|None|Unassigned|Nothing|Do Nothing|Off)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return off.match(label.trimmed()).hasMatch();
}

// A label that keeps the function whole: it is not an off label and contains none of warn, report,
// revers or only, in any case. "Enabled" passes, while "Warn only" and "Report Only" count as
// neither side, so a walk never takes them as the value that keeps the function.
bool partLabel(const QString &label)
{
    static const QRegularExpression partial(QStringLiteral("warn|report|revers|only"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !offLabel(label) && !partial.match(label).hasMatch();
}

// Splits a documentation list such as "0:Disabled,1:Enabled" into ("0","Disabled") and
// ("1","Enabled"), trimming both sides. An entry with no colon, or one that starts with a colon,
// is dropped.
QVector<QPair<QString, QString>> pairsOf(const QString &list)
{
    QVector<QPair<QString, QString>> pairs;
    for (const QString &pair : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        if (colon > 0)
            pairs.append({pair.left(colon).trimmed(), pair.mid(colon + 1).trimmed()});
    }
    return pairs;
}

} // namespace

// Checks the write judgement against the shipped documentation without a vehicle. It covers the
// facts themselves, walks over the guarded parameters the facts document, and tables of writes
// that must or must not ask.
class TestDocumentedJudgement : public QObject
{
    Q_OBJECT

private slots:
    // The station's own system id is the link manager's.
    void initTestCase() { MySerialPort::getInstance(); }

    // One row per shipped kind, named by its tag; both walks reuse these rows.
    void shippedFactsLoad_data()
    {
        QTest::addColumn<Documentation>("kind");
        for (const Shipped &s : kShipped)
            QTest::newRow(s.tag) << s.kind;
    }

    // Each kind's facts are shipped and hold every documented parameter.
    void shippedFactsLoad()
    {
        QFETCH(Documentation, kind);
        // The facts are read through WriteEffects, the same way the judgement reads them.
        const ParamMetaData &facts = WriteEffects::facts(kind);
        // Well above a handful, so a truncated or empty resource fails.
        QVERIFY(facts.size() > 1000);
        // Documentation::None has no shipped facts; this is checked on each row alike.
        QVERIFY(WriteEffects::facts(Documentation::None).size() == 0);
    }

    // The shipped facts are the converter's output, facts only: no prose of
    // the documentation is shipped with them.
    void shippedFactsAreTheConvertersOutput_data()
    {
        // Each row gives the resource tag, the section name passed to the converter in front of
        // its source, and the source document.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("source");
        QTest::newRow("copter") << "copter" << "Copter"
                                << QStringLiteral(SKYHOLD_SOURCE_DIR "/third_party/ardupilot-params/copter-4.6-apm.pdef.xml");
        QTest::newRow("rover") << "rover" << "Rover" << kTestData + QStringLiteral("rover-apm.pdef.xml");
        QTest::newRow("px4") << "px4" << "PX4" << kTestData + QStringLiteral("px4-parameters.xml");
    }

    void shippedFactsAreTheConvertersOutput()
    {
        QFETCH(QString, tag);
        QFETCH(QString, section);
        QFETCH(QString, source);
        // The facts as built into the resources.
        QFile shipped(QStringLiteral(":/paramfacts/%1.xml").arg(tag));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray facts = shipped.readAll();
        // The prose checks run before the source is looked for, so they still hold where the
        // comparison is skipped.
        QVERIFY(!facts.contains("<Description>"));
        QVERIFY(!facts.contains("<DisplayName>"));
        if (!QFile::exists(source))
            QSKIP("the documentation the facts were converted from is not on this machine");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("facts.xml"));
        QProcess p;
        // Runs the converter with the interpreter configured for the build. It writes facts only
        // into a temporary file, with the source given as section=source.
        p.start(QStringLiteral(SKYHOLD_PYTHON), {kConverter, QStringLiteral("--facts-only"), QStringLiteral("--output"),
                                                 out, section + QLatin1Char('=') + source});
        // Waits up to two minutes for the converter to finish.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QFile converted(out);
        QVERIFY(converted.open(QIODevice::ReadOnly));
        // Compared byte for byte, so any change in the converter or the documentation shows here
        // until the shipped facts are converted again.
        QVERIFY(converted.readAll() == facts);
    }

    // The same rows as shippedFactsLoad, one per shipped kind.
    void everyDocumentedOffAsks_data() { shippedFactsLoad_data(); }

    // Every guarded parameter whose documented labels turn its function
    // off asks, from any label that keeps it.
    void everyDocumentedOffAsks()
    {
        QFETCH(Documentation, kind);
        const ParamMetaData &facts = WriteEffects::facts(kind);
        QStringList unasked;
        int walked = 0;
        // Walks each documented name of the kind and collects failures, so that one run lists them
        // all.
        for (const QString &name : facts.names()) {
            const ParamMetaRecord r = facts.record(name);
            // Only guarded parameters with value labels and no bitmask are walked here;
            // everyGuardedBitAsks walks the bitmasks.
            if (!WriteEffects::guarded(name, r.group) || !r.bitmask.isEmpty() || r.values.isEmpty())
                continue;
            // A channel's or an output's function is judged by what else
            // holds it (a move clears the old one), not by its label.
            if (QRegularExpression(QStringLiteral("_OPTION$|_FUNCTION$|_FUNC\\d+$")).match(name).hasMatch())
                continue;
            // A list of a protection's exceptions: each set asks, "None"
            // (the protection acts) asks nothing.
            const auto pairs = pairsOf(r.values);
            // A list counts as a protection's exceptions when each label is an exception bit or
            // "None". An empty pair list also passes, and then nothing is walked.
            const bool exceptions = std::all_of(pairs.cbegin(), pairs.cend(), [](const QPair<QString, QString> &p) {
                return WriteEffects::exceptionBit(p.second) || p.second.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0;
            });
            if (exceptions) {
                for (const auto &pair : pairs) {
                    if (pair.second.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
                        continue;
                    ++walked;
                    // Setting an exception over 0 must ask.
                    if (!judged(kind, name, 0, pair.first.toDouble()).needsConsent())
                        unasked.append(QStringLiteral("%1 exception %2 set unasked").arg(name, pair.first));
                    // Going from the exception back to 0, where the protection acts again, must
                    // not ask.
                    if (judged(kind, name, pair.first.toDouble(), 0).needsConsent())
                        unasked.append(QStringLiteral("%1 exception %2 cleared asked").arg(name, pair.first));
                }
                continue;
            }
            // Takes the first off label and the first label that keeps the function, in document
            // order. "0:Disabled,1:Enabled,2:Warn only" gives off 0 and on 1, and 2 is passed
            // over.
            QString off, on;
            for (const auto &pair : pairs) {
                if (off.isEmpty() && offLabel(pair.second))
                    off = pair.first;
                else if (on.isEmpty() && partLabel(pair.second))
                    on = pair.first;
            }
            // A parameter with no off label, or with none that keeps its function, has nothing to
            // walk.
            if (off.isEmpty() || on.isEmpty())
                continue;
            ++walked;
            // The write goes from the keeping value to the off value. It must ask and name the
            // parameter; otherwise the transition and its words are listed.
            const WriteEffects::Effect e = judged(kind, name, on.toDouble(), off.toDouble());
            if (!e.needsConsent() || !e.words.contains(name))
                unasked.append(QStringLiteral("%1 %2 -> %3: %4").arg(name, on, off, e.words));
        }
        // At least one parameter must be walked, so a facts file with nothing guarded cannot pass
        // by walking nothing.
        QVERIFY(walked > 0);
        QVERIFY2(unasked.isEmpty(), qPrintable(unasked.join(QLatin1Char('\n'))));
    }

    void everyGuardedBitAsks_data() { shippedFactsLoad_data(); }

    // Every guarded bitmask: its parts cleared ask, an exception set asks,
    // the exceptions cleared (the protection then acts) ask nothing.
    void everyGuardedBitAsks()
    {
        QFETCH(Documentation, kind);
        const ParamMetaData &facts = WriteEffects::facts(kind);
        QStringList wrong;
        int walked = 0;
        for (const QString &name : facts.names()) {
            const ParamMetaRecord r = facts.record(name);
            if (!WriteEffects::guarded(name, r.group) || r.bitmask.isEmpty())
                continue;
            // parts are the bits that keep a function, and exceptions the bits that exempt from a
            // protection. A documented "0:A,1:B", with B an exception bit, gives parts 1 and
            // exceptions 2.
            quint32 parts = 0, exceptions = 0;
            for (const auto &pair : pairsOf(r.bitmask)) {
                const int bit = pair.first.toInt();
                // Bit numbers below 0 or above 30 are left out of both masks.
                if (bit < 0 || bit > 30)
                    continue;
                (WriteEffects::exceptionBit(pair.second) ? exceptions : parts) |= 1u << bit;
            }
            // Counted once per guarded bitmask, whatever its bits are.
            ++walked;
            // All parts held and then cleared at once must ask.
            if (parts != 0 && !judged(kind, name, parts, 0).needsConsent())
                wrong.append(name + QStringLiteral(": its parts cleared unasked"));
            for (int bit = 0; bit <= 30; ++bit) {
                // Each exception bit alone, set over 0, must ask.
                if (exceptions & (1u << bit) && !judged(kind, name, 0, 1u << bit).needsConsent())
                    wrong.append(name + QStringLiteral(": exception bit %1 set unasked").arg(bit));
            }
            // All exceptions held and then cleared, so the protection acts on everything, must not
            // ask.
            if (exceptions != 0 && judged(kind, name, exceptions, 0).needsConsent())
                wrong.append(name + QStringLiteral(": its exceptions cleared asked"));
        }
        // Guards against a pass that walked nothing, as in everyDocumentedOffAsks.
        QVERIFY(walked > 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Writes a pilot expects to leave at once: speeds, altitudes, filters,
    // a protection switched on, an exception cleared, a harmless family.
    void harmlessWritesAskNothing_data()
    {
        QTest::addColumn<Documentation>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("value");
        struct Row
        {
            Documentation kind;
            const char *name;
            double held;
            double value;
        };
        // Many rows are the reverse of a row in protectiveWritesAsk, such as RC3_REVERSED 1 to 0
        // against 0 to 1, or FS_ACTION 0 to 2 against 2 to 0. This shows the judgement depends on
        // the direction of the write, not only on the parameter.
        const Row rows[] = {
            {Documentation::Copter, "WPNAV_SPEED", 500, 1000},
            {Documentation::Copter, "RTL_ALT", 1500, 3000},
            {Documentation::Copter, "PILOT_SPEED_UP", 250, 500},
            {Documentation::Copter, "INS_GYRO_FILTER", 20, 40},
            {Documentation::Copter, "INS_ACCEL_FILTER", 20, 10},
            {Documentation::Copter, "ATC_RAT_RLL_P", 0.135, 0.12},
            {Documentation::Copter, "FENCE_ENABLE", 0, 1},
            {Documentation::Copter, "FS_THR_ENABLE", 0, 1},
            {Documentation::Copter, "FS_GCS_ENABLE", 0, 1},
            {Documentation::Copter, "BATT_LOW_VOLT", 0, 10.5},
            {Documentation::Copter, "BATT_LOW_VOLT", 10.5, 10.8},
            {Documentation::Copter, "BATT_FS_LOW_ACT", 0, 2},
            {Documentation::Copter, "FS_OPTIONS", 19, 0},
            {Documentation::Copter, "ARMING_CHECK", 0, 1},
            {Documentation::Copter, "INS_ENABLE_MASK", 1, 127},
            {Documentation::Copter, "RC_PROTOCOLS", 512, 1},
            {Documentation::Copter, "FLTMODE_CH", 0, 5},
            {Documentation::Copter, "RC3_REVERSED", 1, 0},
            {Documentation::Copter, "SYSID_MYGCS", 200, 255},
            {Documentation::Copter, "LOG_BITMASK", 65535, 0},
            {Documentation::Copter, "OSD1_ENABLE", 1, 0},
            {Documentation::Copter, "AUTOTUNE_AXES", 7, 3},
            {Documentation::Copter, "COMPASS_LEARN", 2, 0},
            {Documentation::Rover, "CRUISE_SPEED", 2, 3},
            {Documentation::Rover, "WP_SPEED", 2, 4},
            {Documentation::Rover, "FS_ACTION", 0, 2},
            {Documentation::Rover, "FS_THR_ENABLE", 0, 1},
            {Documentation::Rover, "MODE_CH", 0, 8},
            {Documentation::Px4, "MPC_XY_VEL_MAX", 12, 10},
            {Documentation::Px4, "MPC_Z_VEL_MAX_UP", 3, 2},
            {Documentation::Px4, "IMU_GYRO_CUTOFF", 40, 30},
            {Documentation::Px4, "GF_ACTION", 1, 2},
            {Documentation::Px4, "NAV_DLL_ACT", 0, 2},
            {Documentation::Px4, "COM_LOW_BAT_ACT", 0, 2},
            {Documentation::Px4, "RC_MAP_THROTTLE", 0, 3},
            {Documentation::Px4, "COM_RC_IN_MODE", 1, 0},
            {Documentation::None, "THR_FAILSAFE", 0, 1},
            {Documentation::None, "FS_SHORT_ACTN", 3, 0},
            {Documentation::None, "TRIM_ARSPD_CM", 1200, 1500},
        };
        // %g prints both values, as in "BATT_LOW_VOLT 0 to 10.5" and "BATT_LOW_VOLT 10.5 to 10.8",
        // which keeps repeated parameters apart.
        for (const Row &r : rows)
            QTest::addRow("%s %g to %g", r.name, r.held, r.value)
                << r.kind << QString::fromLatin1(r.name) << r.held << r.value;
    }

    void harmlessWritesAskNothing()
    {
        QFETCH(Documentation, kind);
        QFETCH(QString, name);
        QFETCH(double, held);
        QFETCH(double, value);
        // SYSID_ENFORCE held at 1 comes along with each row, so the SYSID_MYGCS 200 to 255 row is
        // judged with enforcement on.
        const WriteEffects::Effect e = judged(kind, name, held, value, {{"SYSID_ENFORCE", 1}});
        // There must be neither a question nor a refusal; the words are printed on failure.
        QVERIFY2(!e.needsConsent() && !e.refused(), qPrintable(e.words));
    }

    // What each class asks, in words that say what the value does.
    void protectiveWritesAsk_data()
    {
        // Each row gives the class the write must fall in and a piece of its words, often the
        // documentation's own labels in quotes.
        QTest::addColumn<Documentation>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("value");
        QTest::addColumn<Kind>("effect");
        QTest::addColumn<QString>("words");
        struct Row
        {
            Documentation kind;
            const char *name;
            double held;
            double value;
            Kind effect;
            const char *words;
        };
        const Row rows[] = {
            {Documentation::Copter, "COMPASS_ENABLE", 1, 0, Kind::SensorOff, "switches off the compasses"},
            {Documentation::Copter, "INS_ENABLE_MASK", 127, 0, Kind::SensorOff, "\"FirstIMU\""},
            {Documentation::Copter, "AHRS_EKF_TYPE", 3, 0, Kind::SensorOff, "\"Enable EKF3\" to \"Disabled\""},
            {Documentation::Copter, "RC_PROTOCOLS", 1, 0, Kind::InputLost, "every radio protocol"},
            {Documentation::Copter, "BATT_LOW_VOLT", 10.5, 0, Kind::ProtectionOff, "low battery voltage failsafe"},
            {Documentation::Copter, "FS_OPTIONS", 0, 1, Kind::ProtectionOff, "Continue if in Auto on RC failsafe"},
            {Documentation::Copter, "FLTMODE_CH", 5, 0, Kind::InputLost, "gives up the flight mode switch"},
            {Documentation::Copter, "RC3_REVERSED", 0, 1, Kind::InputLost, "reverses"},
            {Documentation::Copter, "SYSID_ENFORCE", 0, 1, Kind::StationCut, "system id 200"},
            {Documentation::Copter, "FENCE_ACTION", 1, 0, Kind::ProtectionOff, "turns off the fence's breach action (it would only report) (FENCE_ACTION: \"RTL or Land\" to \"Report Only\")"},
            {Documentation::Copter, "SERIAL1_PROTOCOL", 2, 5, Kind::StationCut, "no longer hears the vehicle"},
            {Documentation::Copter, "RCMAP_THROTTLE", 3, 0, Kind::InputLost, "gives up RCMAP_THROTTLE (3 to 0)"},
            {Documentation::Rover, "FS_ACTION", 2, 0, Kind::ProtectionOff, "\"Hold\" to \"Nothing\""},
            {Documentation::Rover, "MODE_CH", 8, 0, Kind::InputLost, "gives up MODE_CH (8 to 0)"},
            {Documentation::Rover, "FS_OPTIONS", 1, 0, Kind::ProtectionOff, "Failsafe enabled in Hold mode"},
            {Documentation::Rover, "COMPASS_ENABLE", 1, 0, Kind::SensorOff, "compasses"},
            {Documentation::Px4, "RC_MAP_THROTTLE", 3, 0, Kind::InputLost, "throttle stick"},
            {Documentation::Px4, "COM_RC_IN_MODE", 0, 1, Kind::InputLost, "gives up the radio"},
            {Documentation::Px4, "NAV_DLL_ACT", 2, 0, Kind::ProtectionOff, "data link loss failsafe"},
            {Documentation::Px4, "GF_ACTION", 2, 1, Kind::ProtectionOff, "the geofence action (GF_ACTION: \"Hold mode\" to \"Warning\")"},
            {Documentation::Px4, "COM_ARM_WO_GPS", 0, 1, Kind::ProtectionOff, "\"Deny arming\" to \"Warning only\""},
            {Documentation::Px4, "COM_ACT_FAIL_ACT", 3, 0, Kind::ProtectionOff, "leaves only a warning of COM_ACT_FAIL_ACT"},
            {Documentation::Px4, "COM_LOW_BAT_ACT", 2, 0, Kind::ProtectionOff, "\"Land mode\" to \"Warning\""},
            {Documentation::Px4, "EKF2_GPS_CHECK", 2047, 0, Kind::SensorOff, "estimator's GPS checks"},
            {Documentation::Px4, "SYS_HAS_MAG", 1, 0, Kind::SensorOff, "compass"},
            {Documentation::Px4, "RC3_REV", 1, -1, Kind::InputLost, "reverses"},
            {Documentation::None, "FS_SHORT_ACTN", 0, 3, Kind::ProtectionOff, "short radio failsafe action"},
            {Documentation::None, "FS_LONG_ACTN", 1, 0, Kind::ProtectionOff, "the flight would continue"},
            {Documentation::None, "BATT_MONITOR", 4, 0, Kind::ProtectionOff, "battery monitor"},
            {Documentation::None, "FLTMODE_CH", 8, 0, Kind::InputLost, "flight mode switch"},
            {Documentation::None, "RC3_REVERSED", 0, 1, Kind::InputLost, "reverses"},
            {Documentation::None, "Q_ENABLE", 1, 0, Kind::Frame, "Q_ENABLE from 1 to 0"},
            {Documentation::None, "Q_ENABLE", 0, 1, Kind::Frame, "Q_ENABLE from 0 to 1"},
            // A plane's and a sub's actions in the station's own table: the
            // same labels the pages show.
            {Documentation::Plane, "BATT_FS_LOW_ACT", 2, 0, Kind::ProtectionOff, "(BATT_FS_LOW_ACT: \"Land\" to \"None\")"},
            {Documentation::Plane, "BATT2_MONITOR", 4, 0, Kind::ProtectionOff, "battery monitor"},
            {Documentation::Sub, "FS_GCS_ENABLE", 4, 0, Kind::ProtectionOff, "\"Enter surface mode\" to \"Disabled\""},
        };
        // Named by parameter and both values, so "Q_ENABLE 1 to 0" and "Q_ENABLE 0 to 1" are
        // separate rows.
        for (const Row &r : rows)
            QTest::addRow("%s %g to %g", r.name, r.held, r.value)
                << r.kind << QString::fromLatin1(r.name) << r.held << r.value << r.effect << QString::fromLatin1(r.words);
    }

    void protectiveWritesAsk()
    {
        QFETCH(Documentation, kind);
        QFETCH(QString, name);
        QFETCH(double, held);
        QFETCH(double, value);
        QFETCH(Kind, effect);
        QFETCH(QString, words);
        // SYSID_MYGCS held at 200 gives the station id that the SYSID_ENFORCE row expects in its
        // words.
        const WriteEffects::Effect e = judged(kind, name, held, value, {{"SYSID_MYGCS", 200}});
        // The write must ask, fall in the row's class, carry the row's words and name the
        // parameter.
        QVERIFY2(e.needsConsent(), qPrintable(e.words));
        QCOMPARE(e.kind, effect);
        QVERIFY2(e.words.contains(words), qPrintable(e.words));
        QVERIFY2(e.words.contains(name), qPrintable(e.words));
    }

    // A restart is said once, beside the effect that asks.
    void restartSaidOnce()
    {
        // Turning the compasses off needs consent and a restart, and the restart is mentioned
        // exactly once in the words.
        const WriteEffects::Effect e = judged(Documentation::Copter, QStringLiteral("COMPASS_ENABLE"), 1, 0);
        QVERIFY(e.needsConsent());
        QCOMPARE(e.words.count(QStringLiteral("restarts")), 1);
        // Turning them back on again loses no protection: it needs only a restart, which asks
        // nothing.
        const WriteEffects::Effect alone = judged(Documentation::Copter, QStringLiteral("COMPASS_ENABLE"), 0, 1);
        QCOMPARE(alone.kind, Kind::RestartNeeded);
        QVERIFY(!alone.needsConsent());
    }

    // The failsafe options cleared make every failsafe act: no "turns off".
    void exceptionsClearedAreNotTurnedOff()
    {
        // Clearing FS_OPTIONS from 19 to 0 has no effect at all (Kind::None), and its words never
        // say "turns off".
        const WriteEffects::Effect e = judged(Documentation::Copter, QStringLiteral("FS_OPTIONS"), 19, 0);
        QCOMPARE(e.kind, Kind::None);
        QVERIFY(!e.words.contains(QStringLiteral("turns off")));
    }

    // The compass priority names each compass in one place only, whatever
    // documentation judges the vehicle (none says it): a value another
    // place holds, as the places will stand, is refused; 0 (an empty place)
    // and an id no other place holds are not.
    void compassPriorityOnePlaceEach_data()
    {
        // Four rows each for Copter, Rover and None (named plane): a second or third place naming
        // the first place's compass, the second place emptied, and the second place naming another
        // compass.
        QTest::addColumn<Documentation>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("other"); // COMPASS_PRIO1_ID's, for PRIO2 and PRIO3
        QTest::addColumn<bool>("refused");
        const QPair<Documentation, const char *> kinds[] = {
            {Documentation::Copter, "copter"}, {Documentation::Rover, "rover"}, {Documentation::None, "plane"}};
        for (const auto &k : kinds) {
            QTest::addRow("%s: second names the first's compass", k.second)
                << k.first << QStringLiteral("COMPASS_PRIO2_ID") << 97539.0 << 97539.0 << true;
            QTest::addRow("%s: third names the first's compass", k.second)
                << k.first << QStringLiteral("COMPASS_PRIO3_ID") << 97539.0 << 97539.0 << true;
            QTest::addRow("%s: second emptied", k.second)
                << k.first << QStringLiteral("COMPASS_PRIO2_ID") << 0.0 << 0.0 << false;
            QTest::addRow("%s: second another compass", k.second)
                << k.first << QStringLiteral("COMPASS_PRIO2_ID") << 131874.0 << 97539.0 << false;
        }
    }

    void compassPriorityOnePlaceEach()
    {
        QFETCH(Documentation, kind);
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(double, other);
        QFETCH(bool, refused);
        // The judged place held 263178 before, unlike either written value, so only
        // COMPASS_PRIO1_ID, which holds other, can clash. Writing 97539 over a first place of
        // 97539 is refused, while 131874 against 97539, and 0, are not.
        const WriteEffects::Effect e =
            judged(kind, name, 263178, value, {{QStringLiteral("COMPASS_PRIO1_ID"), other}});
        QCOMPARE(e.refused(), refused);
        // A refusal names both places: the one written and the one already holding the compass.
        if (refused)
            QVERIFY2(e.words.contains(QStringLiteral("COMPASS_PRIO1_ID")) && e.words.contains(name),
                     qPrintable(e.words));
    }

    // The vehicle's kind picks its documentation.
    void kindPicksDocumentation()
    {
        // A hexarotor is judged as a copter, and a surface boat as a rover.
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR), Documentation::Copter);
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_HEXAROTOR), Documentation::Copter);
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GROUND_ROVER), Documentation::Rover);
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SURFACE_BOAT), Documentation::Rover);
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR), Documentation::Px4);
        // A plane and a sub: the station's own table.
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING), Documentation::Plane);
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE), Documentation::Sub);
        // A generic autopilot gets no documentation, even on a quadrotor.
        QCOMPARE(WriteEffects::documentationOf(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR), Documentation::None);
    }
};

// Runs without a GUI, since the judgement needs neither a window nor a vehicle.
QTEST_GUILESS_MAIN(TestDocumentedJudgement)
#include "tst_documentedjudgement.moc"
