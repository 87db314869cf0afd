// The write judgement over the 1,484-parameter copter file (goal: the whole
// file judged in at most 50 ms): every row judged against the others of the
// file and the vehicle's values, with the copter's shipped documentation, as
// a file load judges it. The vehicle holds the file's values; the file
// written over them gives every row 0, so every rule of the documentation
// runs (labels, bits, thresholds, channels, orders).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>

#include "ParamFile.h"
#include "ParamWrite.h"
#include "WriteEffects.h"
#include "QtBenchMain.h"

namespace {

QString copterFile()
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
}

void BM_JudgeParameterFile(benchmark::State &state)
{
    QFile f(copterFile());
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("copter parameter file not found");
        return;
    }
    QHash<QString, double> held;
    QVector<ParamWrite::Value> file;
    for (const ParamFileRow &row : ParamFile::parse(f.readAll()).rows) {
        held.insert(row.name, row.value);
        file.append({row.name, 0.0});
    }
    // The documentation loaded once, as at a vehicle's first write.
    WriteEffects::facts(WriteEffects::Documentation::Copter);
    int asked = 0;
    for (auto _ : state) {
        QHash<QString, double> stands;
        for (const ParamWrite::Value &v : file)
            stands.insert(v.name, v.value);
        asked = 0;
        for (const ParamWrite::Value &v : qAsConst(file)) {
            const WriteEffects::Lookup values = [&](const QString &n, double *out) {
                const QHash<QString, double> &from = n == v.name ? held : stands;
                const auto it = from.constFind(n);
                if (it == from.constEnd())
                    return false;
                *out = it.value();
                return true;
            };
            asked += WriteEffects::judge(WriteEffects::Documentation::Copter, v.name, v.value, values).needsConsent();
        }
        benchmark::DoNotOptimize(asked);
    }
    state.counters["rows"] = file.size();
    state.counters["asked"] = asked;
}
BENCHMARK(BM_JudgeParameterFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
