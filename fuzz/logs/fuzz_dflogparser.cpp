// Any bytes handed to the DataFlash parser must parse without a crash, a hang
// or undefined behaviour, and the store must answer every query afterwards.
// The parser's direct path (packets stored as record bytes) must leave the
// store answering exactly as its variant path does.

#include "BinLogParser.h"
#include "LogdataStorage.h"

#include <QBuffer>
#include <QDataStream>
#include <QLoggingCategory>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Ignores the parser's progress and error reports; the outcome of each run is read from the status
// that parse() returns.
struct Quiet : IParserCallback
{
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};
}

// Turns off debug output in every logging category, so the parser's debug lines do not drown the
// fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return 0;
}

namespace {

// Parses the input from a read-only in-memory buffer, so no file is touched. The caller's store
// receives the rows and outlives the parser, and directRecords picks the path: the target parses
// the same bytes once with true and once with false.
LogDataStatus parse(const uint8_t *data, size_t size, LogdataStorage &store, bool directRecords)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    Quiet quiet;
    // The parser holds the store by shared pointer; this one must not delete it.
    BinLogParser parser(QSharedPointer<LogdataStorage>(&store, [](LogdataStorage *) {}), &quiet);
    parser.setDirectRecords(directRecords);
    // The buffer and the parser end with this call; only the returned status and the store's rows
    // remain.
    return parser.parse(buffer);
}

// The parse report and every stored row (type name and values with their
// variant types). Cells, series and the time order are computed from these.
QByteArray storedRows(const LogDataStatus &status, const LogdataStorage *store)
{
    // Everything goes into one byte array, so the two paths compare with a single equality.
    // Streaming a QVariant writes its type as well, so an int 3 and a double 3.0 count as
    // different.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << status.corruptionSummary() << status.state() << status.vehicleType() << status.droppedBytes();
    for (const ParseError &e : status.errors())
        out << e.kind << e.line << e.text;
    out << store->startSeconds() << store->endSeconds() << store->rowCount();
    // Rows are written in index order, so a different order between the paths counts as a
    // difference too.
    for (int row = 0; row < store->rowCount(); ++row) {
        QString type;
        QVector<QVariant> values;
        store->fetchRow(row, type, values);
        out << type << values;
    }
    return bytes;
}

// Where the two paths part, for the report of a failed run.
void printFirstDifference(const LogDataStatus &a, const LogdataStorage *storeA, const LogDataStatus &b,
                          const LogdataStorage *storeB)
{
    const auto line = [](const char *what, const QString &direct, const QString &variant) {
        std::fprintf(stderr, "%s\n  direct:  %s\n  variant: %s\n", what, qPrintable(direct), qPrintable(variant));
    };
    if (a.corruptionSummary() != b.corruptionSummary())
        line("summary", a.corruptionSummary(), b.corruptionSummary());
    if (a.droppedBytes() != b.droppedBytes())
        line("dropped bytes", QString::number(a.droppedBytes()), QString::number(b.droppedBytes()));
    // Errors are compared pair by pair up to the longer list, and a missing side shows "(none)".
    // If a has three errors and b has two, i = 2 prints a's third against "(none)". Only the first
    // differing error is printed.
    for (int i = 0; i < std::max(a.errors().size(), b.errors().size()); ++i) {
        const auto error = [i](const LogDataStatus &s) {
            return i < s.errors().size() ? QStringLiteral("%1 %2").arg(s.errors().at(i).line).arg(s.errors().at(i).text)
                                         : QStringLiteral("(none)");
        };
        if (error(a) != error(b)) {
            line(qPrintable(QStringLiteral("error %1").arg(i)), error(a), error(b));
            break;
        }
    }
    if (a.state() != b.state() || a.vehicleType() != b.vehicleType())
        line("state and vehicle", QStringLiteral("%1 %2").arg(int(a.state())).arg(int(a.vehicleType())),
             QStringLiteral("%1 %2").arg(int(b.state())).arg(int(b.vehicleType())));
    if (storeA->startSeconds() != storeB->startSeconds() || storeA->endSeconds() != storeB->endSeconds())
        line("time range", QStringLiteral("%1 %2").arg(storeA->startSeconds()).arg(storeA->endSeconds()),
             QStringLiteral("%1 %2").arg(storeB->startSeconds()).arg(storeB->endSeconds()));
    if (storeA->rowCount() != storeB->rowCount())
        line("rows", QString::number(storeA->rowCount()), QString::number(storeB->rowCount()));
    // Each value with its type and its streamed bytes (a NaN's payload too).
    const auto text = [](const LogdataStorage *store, int row) {
        QString type;
        QVector<QVariant> values;
        store->fetchRow(row, type, values);
        QStringList cells{type};
        for (const QVariant &v : values) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << v;
            // The hex of the streamed bytes tells apart values whose text is the same, such as two
            // NaNs with different payloads.
            cells << QStringLiteral("%1:%2(%3)").arg(QString::fromLatin1(v.typeName()), v.toString(),
                                                   QString::fromLatin1(bytes.toHex()));
        }
        return cells.join(QLatin1Char(' '));
    };
    // Rows are compared only up to the shorter count, because a count difference is already
    // reported above. Only the first differing row is printed.
    for (int row = 0; row < std::min(storeA->rowCount(), storeB->rowCount()); ++row) {
        const QString x = text(storeA, row);
        const QString y = text(storeB, row);
        if (x != y) {
            line(qPrintable(QStringLiteral("row %1").arg(row)), x, y);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The parser gets a pointer to this store that does not own it; this shared pointer alone
    // frees it.
    auto store = QSharedPointer<LogdataStorage>::create();
    const LogDataStatus status = parse(data, size, *store, true);
    status.corruptionSummary();
    // The parser's direct path (record bytes) stores what its variant path stores.
    {
        // A stack object: the no-op deleter in parse() keeps the parser from deleting it.
        LogdataStorage variantStore;
        const LogDataStatus variantStatus = parse(data, size, variantStore, false);
        // The abort, after the report, makes the fuzzer keep this input as a failure.
        if (storedRows(status, store.data()) != storedRows(variantStatus, &variantStore)) {
            std::fprintf(stderr, "the direct and the variant path stored different rows\n");
            printFirstDifference(status, store.data(), variantStatus, &variantStore);
            std::abort();
        }
    }

    // Each type and field pair in the tree is fetched as a plot series named "type.field". The two
    // vectors are reused across calls.
    const auto tree = store->fieldTree(false);
    QVector<double> x, y;
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        for (const QString &field : it.value())
            store->fetchPlotSeries(it.key() + QLatin1Char('.') + field, true, x, y);
    }
    // Only the last label of each format is fetched, and formats with no labels are skipped.
    for (const auto &format : store->messageFormats()) {
        if (!format.labels.isEmpty())
            store->fieldSeries(format.name, format.labels.last(), true);
    }
    const int rows = store->rowCount();
    const int columns = store->columnCount();
    // Model queries stop at 64 rows, so a long log keeps each run short; every column of those
    // rows is read, with its header.
    for (int row = 0; row < rows && row < 64; ++row) {
        store->setHeaderSourceRow(store->index(row, 0));
        for (int column = 0; column < columns; ++column) {
            store->data(store->index(row, column));
            store->headerData(column, Qt::Horizontal);
        }
    }
    // Lookups at both ends of the stored time range and far outside it.
    store->rowAtSeconds(store->startSeconds());
    store->rowAtSeconds(store->endSeconds());
    store->rowAtSeconds(-1e300);
    store->rowAtSeconds(1e300);
    // The records of all four types share one map. Each record goes through all three formatters,
    // whatever vehicle the log names.
    QMap<quint64, QSharedPointer<MessageBase>> records;
    for (const char *type : {"MODE", "ERR", "EV", "MSG"})
        store->collectMessageRecords(QString::fromLatin1(type), records);
    for (const auto &record : qAsConst(records)) {
        CopterMessageFormatter::format(record);
        PlaneMessageFormatter::format(record);
        RoverMessageFormatter::format(record);
    }
    return 0;
}
