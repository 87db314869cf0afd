// Any bytes handed to the DataFlash parser must parse without a crash, a hang
// or undefined behaviour, and the store must answer every query afterwards.

#include "BinLogParser.h"
#include "LogdataStorage.h"

#include <QBuffer>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {
struct Quiet : IParserCallback
{
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    auto store = QSharedPointer<LogdataStorage>::create();
    Quiet quiet;
    LogDataStatus status;
    {
        BinLogParser parser(store, &quiet);
        status = parser.parse(buffer);
    }
    status.corruptionSummary();

    const auto tree = store->fieldTree(false);
    QVector<double> x, y;
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        for (const QString &field : it.value())
            store->fetchPlotSeries(it.key() + QLatin1Char('.') + field, true, x, y);
    }
    for (const auto &format : store->messageFormats()) {
        if (!format.labels.isEmpty())
            store->fieldSeries(format.name, format.labels.last(), true);
    }
    const int rows = store->rowCount();
    const int columns = store->columnCount();
    for (int row = 0; row < rows && row < 64; ++row) {
        store->setHeaderSourceRow(store->index(row, 0));
        for (int column = 0; column < columns; ++column) {
            store->data(store->index(row, column));
            store->headerData(column, Qt::Horizontal);
        }
    }
    store->rowAtSeconds(store->startSeconds());
    store->rowAtSeconds(store->endSeconds());
    store->rowAtSeconds(-1e300);
    store->rowAtSeconds(1e300);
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
