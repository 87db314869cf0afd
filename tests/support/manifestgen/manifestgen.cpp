// manifestgen OUT [ENTRIES] [SEED] [URL_BASE]: writes a synthetic firmware
// manifest (gzip) of the given size, e.g. to embed with SKYHOLD_FIRMWARE_MANIFEST
// or to serve from a local HTTP server, and says how many entries the station
// would keep and why it drops the others.
#include "SyntheticManifest.h"
#include "ToolArgs.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

namespace {
// Three times the real manifest; each entry takes about 4 kB while the
// manifest is built, so ten million would need some 40 GB.
constexpr qint64 kMaxEntries = 100000;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const tool::Program program(
        QStringLiteral("manifestgen"),
        QStringLiteral("usage: manifestgen OUT [ENTRIES] [SEED] [URL_BASE]\n"
                       "  writes a synthetic ArduPilot firmware manifest (gzip) of ENTRIES entries (default 32211,\n"
                       "  at most 100000: about 4 kB of memory each while it is built)\n"));
    const QStringList args = app.arguments().mid(1);
    if (tool::Program::helpAsked(args))
        return program.help();
    // No options besides --help: a word that looks like one is a mistake,
    // never a file name.
    for (const QString &a : args)
        if (a.startsWith(QLatin1Char('-')))
            return program.refuse(QStringLiteral("unknown argument ") + a);
    if (args.isEmpty())
        return program.refuse(QStringLiteral("OUT is needed"));
    if (args.size() > 4)
        return program.refuse(QStringLiteral("unknown argument ") + args.at(4));
    SyntheticManifest::Options options;
    QString problem;
    qint64 value = 0;
    if (args.size() > 1) {
        problem = tool::wholeNumber(QStringLiteral("ENTRIES"), args.at(1), 0, kMaxEntries, &value);
        options.entries = int(value);
    }
    if (problem.isEmpty() && args.size() > 2) {
        problem = tool::wholeNumber(QStringLiteral("SEED"), args.at(2), 0, 0xFFFFFFFFLL, &value);
        options.seed = quint32(value);
    }
    if (problem.isEmpty())
        problem = tool::fileToWrite(QStringLiteral("OUT"), args.at(0));
    if (problem.isEmpty() && args.size() > 3) {
        const QUrl base(args.at(3), QUrl::StrictMode);
        if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
            problem = QStringLiteral("URL_BASE: %1 is not a URL with a scheme and a host").arg(args.at(3));
    }
    if (!problem.isEmpty())
        return program.refuse(problem);
    if (args.size() > 3)
        options.urlBase = args.at(3);
    const QVector<SyntheticManifest::Entry> entries = SyntheticManifest::generate(options);
    if (!SyntheticManifest::write(args.at(0), entries))
        return program.fail(QStringLiteral("cannot write ") + args.at(0));
    QTextStream out(stdout);
    out << entries.size() << " entries, " << SyntheticManifest::usableCount(entries) << " usable\n";
    QMap<QString, int> reasons;
    for (const SyntheticManifest::Entry &e : entries)
        if (!e.usable)
            ++reasons[e.unusable];
    for (auto it = reasons.constBegin(); it != reasons.constEnd(); ++it)
        out << it.value() << " not usable: " << it.key() << '\n';
    out.flush();
    return program.finish(tool::Done);
}
