// manifestgen OUT [ENTRIES] [SEED] [URL_BASE]: writes a synthetic firmware
// manifest (gzip) of the given size, e.g. to embed with SKYHOLD_FIRMWARE_MANIFEST
// or to serve from a local HTTP server.
#include "SyntheticManifest.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: manifestgen OUT [ENTRIES] [SEED] [URL_BASE]\n";
        return 2;
    }
    SyntheticManifest::Options options;
    bool ok = true;
    if (args.size() > 2)
        options.entries = args.at(2).toInt(&ok);
    if (ok && args.size() > 3)
        options.seed = args.at(3).toUInt(&ok);
    if (args.size() > 4)
        options.urlBase = args.at(4);
    if (!ok || options.entries < 0) {
        err << "ENTRIES and SEED are whole numbers\n";
        return 2;
    }
    const QVector<SyntheticManifest::Entry> entries = SyntheticManifest::generate(options);
    if (!SyntheticManifest::write(args.at(1), entries)) {
        err << "cannot write " << args.at(1) << "\n";
        return 1;
    }
    QTextStream(stdout) << entries.size() << " entries, " << SyntheticManifest::usableCount(entries)
                        << " usable\n";
    return 0;
}
