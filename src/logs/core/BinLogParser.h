#pragma once

#include "DataFlashFields.h"
#include "LogParserBase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

// Reads a DataFlash ".bin" log block by block into the parsed-log store.
class BinLogParser : public LogParserBase
{
public:
    class binDescriptor : public typeDescriptor
    {
    public:
        bool valid() const override;

        // What a damaged byte of its format record cost, found as the record
        // was read. `unusableBecause`: why none of its rows can be read (its
        // format holds the damage); empty when they can. `damage`: what of
        // a type still read was damaged (its name, shown with '?' for each
        // damaged byte, or field names that stand under placeholders);
        // empty when the record was read as written.
        QString unusableBecause;
        QString damage;
    };

    // The name a field takes when its format record's names do not say it
    // (counted from 1, as the operator counts columns).
    static QString placeholderLabel(int index);

    // XOR keys of the scrambled FMT variant (header B5 A2), one per field of
    // the FMT record. Every writer and reader of scrambled logs uses these.
    struct ScrambleKey
    {
        static constexpr quint8 type = 0x5A;
        static constexpr quint8 length = 0xC3;
        static constexpr quint8 name = 0x3C;
        static constexpr quint8 format = 0xA5;
        static constexpr quint8 labels = 0x69;
    };

    static constexpr int blockSize = 8192;
    static constexpr int fmtTypeId = 128;
    static constexpr int fmtRecordLength = 89;

    BinLogParser(const QSharedPointer<LogdataStorage> &storage, IParserCallback *callback);
    ~BinLogParser() override;

    LogDataStatus parse(QIODevice &device) override;

    // On (the default), packets whose every field the store can keep as bytes
    // go to it as bytes, and no variant is built for them. Off, every packet
    // is decoded into variants first; the results are the same, which is what
    // the tests and the fuzz target check by parsing both ways.
    void setDirectRecords(bool on) { directRecords = on; }

private:
    // Where the store's direct path needs to look into a packet body.
    struct PacketPlan
    {
        bool direct = false;      // every format character known, at least one field
        bool clockInBody = false; // else the newest clock is put in front
        DataFlashFields::Kind clockKind = DataFlashFields::Unknown;
        int clockOffset = 0;
        int clockWidth = 0;
        // Float and double fields, in field order, for the hard-NaN report.
        struct FloatField
        {
            int offset;
            int width;
            DataFlashFields::Kind kind;
        };
        QVector<FloatField> floats;
        int storeHandle = -1;
        quint64 storeGeneration = ~quint64(0);
        quint64 *lastTime = nullptr; // the type's last clock value (base class)
    };

    // One slot per type id: the accepted descriptor and the row list reused for
    // every packet of that type, so decoding allocates nothing per packet.
    struct TypeSlot
    {
        bool known = false;
        bool isParm = false;
        bool hadRow = false;  // a row was read by its format
        bool refused = false; // its format cannot describe its rows: none is read
        int refusedBodyLength = 0; // the body such a row most likely has
        // MSG or VER: where the firmware names itself.
        bool namesFirmware = false;
        binDescriptor descriptor;
        LogFieldList values;
        PacketPlan plan;
    };

    enum class Candidate { Taken, Refused, NeedMore };
    // Whether a header met while searching for the next record starts one.
    Candidate judgeCandidate(const uchar *data, int size, int at, bool lastBlock) const;
    // Whether the record ending at `end` is followed by another (or the log's end).
    Candidate judgeFollower(const uchar *data, int size, int end, bool lastBlock) const;
    // Whether a record at `at` ends at a header with a length other than `length`.
    bool anotherLengthFits(const uchar *data, int size, int at, int length) const;
    // Why rows of this format cannot be read, or empty when they can.
    static QString unreadableBecause(const binDescriptor &descriptor);
    // The body length its fields take (the declared one when a field is unknown).
    static int rowBodyLength(const binDescriptor &descriptor);

    // Rows of an id no format record describes, met where a record begins:
    // whether a format record whose type byte was damaged is theirs (the
    // slot of `type` then holds it, refused, so that they count as its).
    bool adoptRows(int type, const uchar *data, int size, int at, bool lastBlock);
    // A row of such an id met while searching for the next record.
    void noteSightingInPassing(int type, const uchar *data, int size, int at, bool lastBlock);
    // Whether the format put out of the slot of `type` by a later record is
    // the one of the row at `at` (it ends it at the next record): it takes
    // its slot back.
    bool takeIdBack(int type, const uchar *data, int size, int at, bool lastBlock);

    bool readFormat(binDescriptor &descriptor, const uchar *record);
    void storePendingAndCurrent(const binDescriptor &descriptor);
    void storeDescriptor(binDescriptor descriptor);
    bool extractByDescriptor(LogFieldList &values, const binDescriptor &descriptor,
                             const uchar *body, int bodyLength, bool report = true);
    void handleFormatRecord(binDescriptor &descriptor);
    void registerWithoutClock();
    void planPackets(TypeSlot &slot);
    bool storeDirectly(TypeSlot &slot, const uchar *body, int bodyLength);
    // What the row held in the slot's values says of the firmware and the
    // vehicle, while the boot has not named them.
    void noteVehicleFrom(const TypeSlot &slot);
    void reportHardNaN(const binDescriptor &descriptor, DataFlashFields::Kind kind);

    bool directRecords = true;
    bool scrambled = false;
    bool resyncing = false; // searching for the next record after bytes that were none
    int refusedBytesLeft = 0; // bytes of a row of a refused type still to pass over uncounted
    QByteArray buffer;
    qint32 position = 0;
    qint32 messageType = 0;
    QVector<TypeSlot> m_typeToDescriptorMap;
    QList<binDescriptor> pendingDescriptors;
    // Formats put out of their slot by a later record of their id before any
    // row was read by them: a damaged type byte may have lent them that id.
    QList<binDescriptor> displacedFormats;
    // Per id without a format: how often its rows were met where a record
    // begins, and the format that fitted them last.
    struct Sighting
    {
        int rows = 0;
        QString format;
        int fitted = 0; // rows in a row that it fitted
        int length = 0; // its length
        qint64 bytes = 0; // of the rows met, counted as bytes that are no record
    };
    // Rows of an id without a format that one format must fit, one after
    // another, before they are taken as that format's.
    static constexpr int kSightingsToAdopt = 3;
    QHash<int, Sighting> sightings;
    QVector<int> knownLengths{fmtRecordLength};
    QSet<int> describedThisBoot; // type ids whose format came since the log last began // of every type described, the format record's too
};
