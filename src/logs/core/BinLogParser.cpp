#include "BinLogParser.h"

#include <QDebug>
#include <QFileDevice>
#include <QIODevice>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

namespace {

const uchar plainSync1 = 0xA3;
const uchar plainSync2 = 0x95;
const uchar scrambledSync1 = 0xB5;
const uchar scrambledSync2 = 0xA2;
const int fmtBodyLength = 86;

// Text of a fixed-width field: the bytes up to the first NUL, as UTF-8.
QString fieldText(const uchar *bytes, int width, bool scrambled, quint8 key)
{
    char plain[64];
    int used = 0;
    for (; used < width; ++used) {
        const char c = char(scrambled ? bytes[used] ^ key : bytes[used]);
        if (c == 0)
            break;
        plain[used] = c;
    }
    return QString::fromUtf8(plain, used);
}

// Whether a record that ends at `end` is followed by the next one's header
// (or by the end of the log).
bool endsAtRecord(const uchar *data, int size, int end, bool lastBlock)
{
    if (end + 2 > size)
        return lastBlock && end == size;
    return (data[end] == plainSync1 && data[end + 1] == plainSync2)
           || (data[end] == scrambledSync1 && data[end + 1] == scrambledSync2);
}

// A byte that a name or a field name of a format record can hold: the
// logger writes printable ASCII only, and a comma only between field names.
bool nameByte(uchar c)
{
    return c > 0x20 && c < 0x7F && c != ',';
}

bool readableName(const QByteArray &piece)
{
    if (piece.isEmpty())
        return false;
    for (const char c : piece) {
        if (!nameByte(uchar(c)))
            return false;
    }
    return true;
}

// A fixed-width text field whole, as written before scrambling.
QByteArray plainBytes(const uchar *bytes, int width, bool scrambled, quint8 key)
{
    QByteArray plain(width, '\0');
    for (int i = 0; i < width; ++i)
        plain[i] = char(scrambled ? bytes[i] ^ key : bytes[i]);
    return plain;
}

// The logger pads every text field with NULs. A NUL between two bytes of
// text is a damaged byte that cut the text there; a byte after two NULs or
// more is damage in the padding, which leaves the text whole.
bool cutByDamage(const QByteArray &field)
{
    for (int i = 0; i + 1 < field.size(); ++i) {
        if (field.at(i) == '\0' && field.at(i + 1) != '\0' && (i == 0 || field.at(i - 1) != '\0'))
            return true;
    }
    return false;
}

// The text of a field as far as it goes: up to its padding (two NULs or the
// field's end), a lone NUL inside kept as the damaged byte it is.
QByteArray textOf(const QByteArray &field)
{
    int end = field.indexOf(QByteArray(2, '\0'));
    if (end < 0)
        end = field.size();
    while (end > 0 && field.at(end - 1) == '\0')
        --end;
    return field.left(end);
}

// The text of a field with every byte that cannot stand in a name shown as '?'.
QString shownText(const QByteArray &field)
{
    QString shown;
    for (const char c : textOf(field))
        shown += nameByte(uchar(c)) ? QChar::fromLatin1(c) : QLatin1Char('?');
    return shown;
}

QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + items.last();
}

// The field names of a format record of `fieldCount` fields. Undamaged, they
// are the names before the padding, one per field. Otherwise every name that
// can still be placed is kept and the other fields take placeholders, so that
// a damaged byte costs names, never rows:
// - the list up to its first damaged name is whole, so those names keep their
//   places; the names after its last damaged one are placed from its end;
// - one name short, with one damaged name that a single foreign byte splits
//   into two readable ones: that byte stood for the comma (one damaged byte
//   explains it, and nothing else does);
// - more names than fields and none damaged: nothing says where the extra
//   comma is, so no name is placed.
QStringList readFieldNames(const QByteArray &field, int fieldCount, QString &damage)
{
    damage.clear();
    const int nul = field.indexOf('\0');
    const QByteArray written = field.left(nul < 0 ? field.size() : nul);
    QList<QByteArray> pieces = written.isEmpty() ? QList<QByteArray>() : written.split(',');
    if (!cutByDamage(field) && pieces.size() == fieldCount
        && std::all_of(pieces.cbegin(), pieces.cend(), readableName)) {
        QStringList labels;
        for (const QByteArray &piece : qAsConst(pieces))
            labels << QString::fromLatin1(piece);
        return labels;
    }

    const QByteArray text = textOf(field);
    pieces = text.isEmpty() ? QList<QByteArray>() : text.split(',');
    const bool foreignByte = std::any_of(text.cbegin(), text.cend(),
                                         [](char c) { return c != ',' && !nameByte(uchar(c)); });
    QString commaBetween;
    if (pieces.size() == fieldCount - 1) {
        const int damaged = int(std::count_if(pieces.cbegin(), pieces.cend(),
                                              [](const QByteArray &p) { return !readableName(p); }));
        const auto it = std::find_if(pieces.begin(), pieces.end(),
                                     [](const QByteArray &p) { return !readableName(p); });
        if (damaged == 1) {
            const QByteArray piece = *it;
            const int foreign = int(std::count_if(piece.cbegin(), piece.cend(),
                                                  [](char c) { return !nameByte(uchar(c)); }));
            const int at = int(std::find_if(piece.cbegin(), piece.cend(),
                                            [](char c) { return !nameByte(uchar(c)); })
                               - piece.cbegin());
            if (foreign == 1 && at > 0 && at < piece.size() - 1) {
                const int index = int(it - pieces.begin());
                pieces[index] = piece.left(at);
                pieces.insert(index + 1, piece.mid(at + 1));
                commaBetween = QStringLiteral("%1 and %2").arg(QString::fromLatin1(pieces.at(index)),
                                                               QString::fromLatin1(pieces.at(index + 1)));
            }
        }
    }

    QVector<QString> placed(fieldCount);
    const int count = pieces.size();
    if (count == fieldCount) {
        for (int i = 0; i < count; ++i) {
            if (readableName(pieces.at(i)))
                placed[i] = QString::fromLatin1(pieces.at(i));
        }
    } else {
        int first = 0;
        while (first < count && readableName(pieces.at(first)))
            ++first;
        int last = count - 1;
        while (last >= 0 && readableName(pieces.at(last)))
            --last;
        if (first < count) {
            const int head = std::min(first, fieldCount);
            for (int i = 0; i < head; ++i)
                placed[i] = QString::fromLatin1(pieces.at(i));
            if (last >= 0) {
                for (int j = count - 1, i = fieldCount - 1; j > last && i >= head; --j, --i)
                    placed[i] = QString::fromLatin1(pieces.at(j));
            }
        }
    }

    QStringList labels;
    QStringList missingAt;
    QStringList missingAs;
    for (int i = 0; i < fieldCount; ++i) {
        if (placed.at(i).isEmpty()) {
            labels << BinLogParser::placeholderLabel(i);
            missingAt << QString::number(i + 1);
            missingAs << labels.last();
        } else {
            labels << placed.at(i);
        }
    }
    const QString cause = foreignByte || cutByDamage(field)
        ? QStringLiteral("its format record's field names hold a damaged byte")
        : QStringLiteral("its format record has %1 field name%2 for %3 field%4")
              .arg(count)
              .arg(count == 1 ? QString() : QStringLiteral("s"))
              .arg(fieldCount)
              .arg(fieldCount == 1 ? QString() : QStringLiteral("s"));
    if (!missingAt.isEmpty())
        damage = QStringLiteral("%1; every row is read, field%2 %3 under the name%2 %4")
                     .arg(cause, missingAt.size() > 1 ? QStringLiteral("s") : QString(), listed(missingAt),
                          listed(missingAs));
    else if (!commaBetween.isEmpty())
        damage = QStringLiteral("%1, taken for the comma between %2; every row is read").arg(cause, commaBetween);
    return labels;
}

} // namespace

QString BinLogParser::placeholderLabel(int index)
{
    return QStringLiteral("Field%1").arg(index + 1);
}

bool BinLogParser::binDescriptor::valid() const
{
    if (id == fmtTypeId) {
        if (labels.size() != format.size())
            qDebug() << "binDescriptor::valid() Corrupt FMT descriptor found - known bug in some logs";
        return length >= 1 && !name.isEmpty() && !format.isEmpty() && !labels.isEmpty();
    }
    if (name == QLatin1String("STRT")) {
        if (format.isEmpty() && length == 3)
            qDebug() << "binDescriptor::valid() Corrupt STRT descriptor found - known bug in some logs";
        return id != -1 && length >= 1 && !name.isEmpty() && labels.size() == format.size();
    }
    return id != -1 && length >= 1 && !name.isEmpty() && !format.isEmpty()
           && labels.size() == format.size();
}

BinLogParser::BinLogParser(const QSharedPointer<LogdataStorage> &storage_,
                           IParserCallback *callback_)
    : LogParserBase(storage_, callback_), m_typeToDescriptorMap(256)
{
    qDebug() << "BinLogParser::BinLogParser - CTOR";
}

BinLogParser::~BinLogParser()
{
    qDebug() << "BinLogParser::BinLogParser - DTOR";
}

LogDataStatus BinLogParser::parse(QIODevice &device)
{
    const auto *file = qobject_cast<QFileDevice *>(&device);
    qDebug() << "BinLogParser::parse:" << (file ? file->fileName() : QString());
    if (!storage || !callback) {
        qDebug() << "BinLogParser::parse - No valid datastorage or callback object - parsing stopped";
        return status;
    }

    qint64 droppedBytes = 0;
    buffer.reserve(blockSize + 128);
    storage->reserveForLogBytes(device.size());

    while (!device.atEnd() && !stopRequested) {
        callback->onProgress(device.pos(), device.size());

        // Unconsumed bytes (an incomplete packet from its header on, or a few
        // bytes too short for a header test) move to the front.
        if (position > 0) {
            buffer.remove(0, position);
            position = 0;
        }
        const int kept = buffer.size();
        buffer.resize(kept + blockSize);
        const qint64 got = device.read(buffer.data() + kept, blockSize);
        buffer.resize(kept + int(std::max<qint64>(got, 0)));
        if (got <= 0 && device.atEnd() == false)
            break; // read error: keep what was parsed
        const bool lastBlock = device.atEnd();
        // Near the end of the file a packet may be as short as its header.
        const int minRemaining = lastBlock ? 2 : 5;

        const uchar *data = reinterpret_cast<const uchar *>(buffer.constData());
        const int size = buffer.size();
        while (size - position > minRemaining && !stopRequested) {
            const uchar *p = data + position;
            if (p[0] == scrambledSync1 && p[1] == scrambledSync2) {
                scrambled = true;
            } else if (p[0] == plainSync1 && p[1] == plainSync2) {
                scrambled = false;
            } else {
                messageType = 0;
                if (refusedBytesLeft > 0)
                    --refusedBytesLeft; // part of a row already counted as lost
                else
                    ++droppedBytes;
                ++position;
                resyncing = true;
                continue;
            }
            messageType = p[2];
            const int bodyStart = position + 3;
            const bool resyncingBefore = resyncing;
            if (resyncing) {
                const Candidate candidate = judgeCandidate(data, size, position, lastBlock);
                if (candidate == Candidate::NeedMore)
                    break;
                if (candidate == Candidate::Refused) {
                    noteSightingInPassing(messageType, data, size, position, lastBlock);
                    if (refusedBytesLeft > 0)
                        --refusedBytesLeft;
                    else
                        ++droppedBytes;
                    ++position;
                    continue;
                }
                resyncing = false;
                refusedBytesLeft = 0;
            }

            if (messageType == fmtTypeId) {
                if (size - bodyStart < fmtBodyLength)
                    break; // incomplete: tested again from its header with the next block
                binDescriptor descriptor;
                readFormat(descriptor, data + bodyStart);
                position = bodyStart + fmtBodyLength;
                handleFormatRecord(descriptor);
                continue;
            }

            TypeSlot *slot = &m_typeToDescriptorMap[messageType];
            if (!pendingDescriptors.isEmpty()) {
                // Data has come before any format record of its boot named a
                // clock: rather than drop its rows, or read them by a format
                // of the boot before, register what is known now.
                for (const binDescriptor &pending : qAsConst(pendingDescriptors)) {
                    if (pending.id == messageType) {
                        registerWithoutClock();
                        break;
                    }
                }
            }
            if (!slot->known && !resyncingBefore && adoptRows(messageType, data, size, position, lastBlock)) {
                slot = &m_typeToDescriptorMap[messageType];
                // The rows met before are counted as the type's, not as bytes.
                droppedBytes -= std::min<qint64>(droppedBytes, sightings.value(messageType).bytes);
            }
            if (!slot->known) {
                const QString text =
                    QStringLiteral("Read data without having a valid format descriptor - Message type is ");
                qDebug() << text << messageType;
                status.addDataError(messageCount, text + QString::number(messageType));
                position = bodyStart; // the body is skipped byte by byte
                resyncing = true;
                continue;
            }
            if (slot->refused) {
                // A row cut off by the end of the log is said as the cut.
                if (lastBlock && size - bodyStart < slot->refusedBodyLength)
                    break;
                // Its length cannot be believed: the next record is searched
                // for, so that the types after it are read as ever.
                status.noteRowLost(slot->descriptor.name);
                refusedBytesLeft = slot->refusedBodyLength;
                position = bodyStart;
                resyncing = true;
                continue;
            }

            const int bodyLength = std::max(0, slot->descriptor.length - 3);
            if (size - bodyStart < bodyLength)
                break; // incomplete: decoded whole once the next block is in
            // A record is believed by its own bytes: where it ends, the next
            // one begins. A header whose type byte was damaged names another
            // type and length, and what it reads is no record.
            Candidate follower = judgeFollower(data, size, bodyStart + bodyLength, lastBlock);
            if (follower == Candidate::Refused) {
                // Bytes that are no header after a record are believed to be
                // junk after it, unless the length of another type ends the
                // record at a header: then its type byte was damaged.
                if (!lastBlock && size - position < 258)
                    follower = Candidate::NeedMore;
                else if (!anotherLengthFits(data, size, position, slot->descriptor.length))
                    follower = Candidate::Taken;
            }
            if (follower == Candidate::NeedMore)
                break;
            if (follower == Candidate::Refused && !resyncingBefore
                && takeIdBack(messageType, data, size, position, lastBlock))
                continue; // read again by the format that is its own
            if (follower == Candidate::Refused) {
                ++droppedBytes;
                ++position;
                resyncing = true;
                continue;
            }
            slot->hadRow = true;
            if (storeDirectly(*slot, data + bodyStart, bodyLength)) {
                position = bodyStart + bodyLength;
                // A boot that began while the row was stored names its vehicle
                // anew, from this row on, as when the row is read as values.
                if ((!firmwareNamed && slot->namesFirmware) || (!kindDecided() && slot->isParm)) {
                    extractByDescriptor(slot->values, slot->descriptor, data + bodyStart, bodyLength, false);
                    noteVehicleFrom(*slot);
                }
                continue;
            }
            extractByDescriptor(slot->values, slot->descriptor, data + bodyStart, bodyLength);
            position = bodyStart + bodyLength;

            if (slot->values.isEmpty()) {
                qDebug() << "BinLogParser::parse - No values within data message";
                status.addDataError(messageCount, QStringLiteral("No values within data message"));
                continue;
            }
            if (!storeMessage(slot->values, slot->descriptor))
                return status;
            noteVehicleFrom(*slot);
        }
    }

    // Bytes of a packet cut off by the end of the file were never read either.
    if (!stopRequested && device.atEnd()) {
        const int left = buffer.size() - position;
        const uchar *tail = reinterpret_cast<const uchar *>(buffer.constData()) + position;
        const bool cut = left > 0 && (tail[0] == plainSync1 || tail[0] == scrambledSync1);
        droppedBytes += cut ? left : std::max(0, left - refusedBytesLeft);
        if (cut) {
            QString type;
            if (left >= 3 && (tail[1] == plainSync2 || tail[1] == scrambledSync2)) {
                if (tail[2] == fmtTypeId)
                    type = QStringLiteral("FMT");
                else if (m_typeToDescriptorMap[tail[2]].known)
                    type = m_typeToDescriptorMap[tail[2]].descriptor.name;
            }
            status.setCutRecord(left, type);
        }
    }
    if (!stopRequested)
        flushPending();
    if (!pendingDescriptors.isEmpty())
        registerWithoutClock();

    if (droppedBytes > 0) {
        qDebug() << "BinLogParser::parse(): Non packet bytes found in log file. " << droppedBytes
                 << " bytes filtered out. This may be a corrupt log";
        status.setDroppedBytes(droppedBytes);
    }
    // A stopped load is abandoned (the parser thread drops its rows), so the
    // store is left as filled so far, as a parse ended early always left it:
    // resolving units and ordering hundreds of millions of rows by time would
    // keep a cancel waiting for seconds.
    if (stopRequested)
        return status;
    if (hasUnitInfo) {
        const QStringList warnings = storage->resolveFieldUnits(timeFieldName, timeDivider);
        for (const QString &warning : warnings) {
            qDebug() << warning;
            status.addFormatError(messageCount, QStringLiteral("Unit or scaling error. ") + warning);
        }
    } else {
        storage->applyTimeField(timeFieldName, timeDivider);
    }
    storage->applyDefaultScaling();
    return status;
}

void BinLogParser::handleFormatRecord(binDescriptor &descriptor)
{
    noteSpecialFormat(descriptor);
    if (!timeFieldName.isEmpty()) {
        if (descriptor.findTimeField(timeFieldName) < 0 && restartPending && descriptor.id != fmtTypeId) {
            // A new header: its boot's clock is read from its own formats.
            // One without a clock waits for the first that has one, so that
            // its rows are put on the clock of their own boot.
            if (!clockChangesWith(descriptor)) {
                pendingDescriptors.append(descriptor);
                return;
            }
            descriptor.findTimeField(timeFieldName);
        }
        storePendingAndCurrent(descriptor);
        return;
    }
    detectTimeField(descriptor);
    if (!timeFieldName.isEmpty()) {
        // The clock is known now: everything that waited for it is registered
        // at once, so packets that follow straight away find their format.
        storePendingAndCurrent(descriptor);
        return;
    }
    pendingDescriptors.append(descriptor);
}

void BinLogParser::registerWithoutClock()
{
    if (timeFieldName.isEmpty()) {
        timeFieldName = timeFieldCandidates.first().first;
        timeDivider = timeFieldCandidates.first().second;
        const QString text = QStringLiteral("No time stamp field declared before the data - using ")
                             + timeFieldName + QStringLiteral(" with the newest time seen");
        qDebug() << "BinLogParser:" << text;
        status.addFormatError(messageCount, text);
    }
    const QList<binDescriptor> pending = pendingDescriptors;
    pendingDescriptors.clear();
    for (const binDescriptor &descriptor : pending)
        storeDescriptor(descriptor);
}

// One damaged byte turns a format record's type id into another: its rows
// keep their own id, which no record describes. Their format is the one that
// has had no row, of their length (the next record begins where it ends them)
// and, where unit records are logged, of as many fields as the unit record
// of their id, while its own id has no unit record of its field count. Only
// one such format names them: two would be a guess. The rows are not read by
// it (nothing proves the pairing field by field); they are counted as lost
// rows of its type, named.
//
// Rows whose own header's type byte was damaged look alike, and a card that
// flips bits makes many: so the id must have a unit record where the log
// logs them (every type with rows has one), it must not be one bit from a
// type of the same length that has rows (its flipped headers), and its rows
// must be met kSightingsToAdopt times, each time fitting that one format.
void BinLogParser::noteSightingInPassing(int type, const uchar *data, int size, int at, bool lastBlock)
{
    if (sightings.isEmpty())
        return;
    const auto it = sightings.find(type);
    if (it == sightings.end() || it->length < 3 || !endsAtRecord(data, size, at + it->length, lastBlock))
        return;
    // A row right after another of its id is met while searching for the
    // next record: counted as one, its bytes with it.
    ++it->rows;
    it->bytes += it->length;
}

bool BinLogParser::adoptRows(int type, const uchar *data, int size, int at, bool lastBlock)
{
    const auto flippedFrom = [&](const binDescriptor &d) {
        for (int bit = 0; bit < 8; ++bit) {
            const TypeSlot &neighbour = m_typeToDescriptorMap[type ^ (1 << bit)];
            if (neighbour.known && neighbour.hadRow && neighbour.descriptor.length == d.length)
                return true;
        }
        return false;
    };
    const bool unitsSayNothing = !unitFieldCounts.isEmpty() && !unitFieldCounts.contains(type);
    const auto fits = [&](const binDescriptor &d) {
        if (unitsSayNothing)
            return false;
        if ((d.id == fmtTypeId && d.name == QLatin1String("FMT")) || d.length < 3
            || status.droppedTypes().contains(d.name))
            return false;
        if (unitFieldCounts.contains(type) && unitFieldCounts.value(type) != d.format.size())
            return false;
        if (unitFieldCounts.value(d.id, -1) == d.format.size())
            return false;
        return endsAtRecord(data, size, at + d.length, lastBlock) && !flippedFrom(d);
    };
    const binDescriptor *found = nullptr;
    int candidates = 0;
    for (const TypeSlot &slot : qAsConst(m_typeToDescriptorMap)) {
        if (slot.known && !slot.hadRow && !slot.refused && fits(slot.descriptor)) {
            found = &slot.descriptor;
            ++candidates;
        }
    }
    for (const binDescriptor &d : qAsConst(displacedFormats)) {
        if (fits(d)) {
            found = &d;
            ++candidates;
        }
    }
    Sighting &sighting = sightings[type];
    ++sighting.rows;
    const QString candidate = candidates == 1 ? found->name : QString();
    if (candidate.isEmpty() || candidate != sighting.format) {
        sighting.format = candidate;
        sighting.length = candidate.isEmpty() ? 0 : found->length;
        sighting.fitted = 0;
    }
    if (!candidate.isEmpty())
        sighting.bytes += found->length - 3; // its body, skipped as bytes that are no record
    if (candidate.isEmpty() || ++sighting.fitted < kSightingsToAdopt)
        return false;
    TypeSlot adopted;
    adopted.known = true;
    adopted.refused = true;
    adopted.descriptor = *found;
    adopted.refusedBodyLength = found->length - 3;
    const QString reason = QStringLiteral("its format record gives it type %1, its rows are of type %2")
                               .arg(found->id)
                               .arg(type);
    qDebug() << "BinLogParser: rows of type" << type << "are" << found->name << ", not read:" << reason;
    status.noteTypeDropped(found->name, reason);
    for (int earlier = 1; earlier < sighting.rows; ++earlier)
        status.noteRowLost(found->name); // the row at hand is counted as every refused row is
    m_typeToDescriptorMap[type] = adopted;
    return true;
}

// A format record whose type byte was damaged into the id of a type
// described before it takes that id from it. The id's own rows then do not
// end where the new format says, and the one it took the id from ends them
// at the next record: that one is theirs again, and the damaged record
// waits for its own rows (adoptRows) as it would have done.
bool BinLogParser::takeIdBack(int type, const uchar *data, int size, int at, bool lastBlock)
{
    for (int i = displacedFormats.size() - 1; i >= 0; --i) {
        const binDescriptor &d = displacedFormats.at(i);
        if (d.id != type || d.length < 3 || !endsAtRecord(data, size, at + d.length, lastBlock))
            continue;
        const binDescriptor own = displacedFormats.takeAt(i);
        qDebug() << "BinLogParser: type" << type << "is" << own.name << "again, not"
                 << m_typeToDescriptorMap[type].descriptor.name;
        storeDescriptor(own);
        return m_typeToDescriptorMap[type].known && m_typeToDescriptorMap[type].descriptor.name == own.name;
    }
    return false;
}

bool BinLogParser::readFormat(binDescriptor &descriptor, const uchar *record)
{
    const bool s = scrambled;
    descriptor.id = s ? (record[0] ^ ScrambleKey::type) : record[0];
    descriptor.length = s ? (record[1] ^ ScrambleKey::length) : record[1];
    descriptor.name = fieldText(record + 2, 4, s, ScrambleKey::name);
    descriptor.format = fieldText(record + 6, 16, s, ScrambleKey::format);
    if (descriptor.id == fmtTypeId) {
        // Format records are read by their fixed layout, whatever their own
        // record says.
        const QString labels = fieldText(record + 22, 64, s, ScrambleKey::labels);
        if (!labels.isEmpty())
            descriptor.labels = labels.split(QLatin1Char(','));
        return true;
    }
    // A damaged byte in the format leaves no way to read the type's rows. A
    // damaged name still describes them: they are read under the name as far
    // as it can be read, and the words say so.
    const QByteArray name = plainBytes(record + 2, 4, s, ScrambleKey::name);
    const QByteArray format = plainBytes(record + 6, 16, s, ScrambleKey::format);
    const int nameEnd = name.indexOf('\0');
    QString nameDamage;
    if (!readableName(name.left(nameEnd < 0 ? name.size() : nameEnd)) || cutByDamage(name)) {
        const QString shown = shownText(name);
        descriptor.name = shown.isEmpty() ? QStringLiteral("Type%1").arg(descriptor.id) : shown;
        nameDamage = QStringLiteral("its name in its format record holds a damaged byte (type %1)").arg(descriptor.id);
    }
    if (cutByDamage(format) && !unreadableBecause(descriptor).isEmpty()) {
        descriptor.unusableBecause = QStringLiteral("a damaged byte cuts its format \"%1\" short")
                                         .arg(shownText(format));
    } else if (shownText(format.left(format.indexOf('\0'))).contains(QLatin1Char('?'))) {
        descriptor.unusableBecause = QStringLiteral("its format \"%1\" holds a damaged byte").arg(shownText(format));
    }
    QString labelDamage;
    descriptor.labels = readFieldNames(plainBytes(record + 22, 64, s, ScrambleKey::labels),
                                       descriptor.format.size(), labelDamage);
    if (!nameDamage.isEmpty())
        descriptor.damage = nameDamage + (labelDamage.isEmpty() ? QStringLiteral("; every row is read under this name")
                                                                : QStringLiteral("; ") + labelDamage);
    else
        descriptor.damage = labelDamage;
    return true;
}

void BinLogParser::storePendingAndCurrent(const binDescriptor &descriptor)
{
    const QList<binDescriptor> pending = pendingDescriptors;
    pendingDescriptors.clear();
    for (const binDescriptor &p : pending)
        storeDescriptor(p);
    storeDescriptor(descriptor);
}

void BinLogParser::storeDescriptor(binDescriptor descriptor)
{
    // A record that cannot describe its rows costs its own type, named.
    const QString refusal = descriptor.id == fmtTypeId
        ? QString()
        : (descriptor.unusableBecause.isEmpty() ? unreadableBecause(descriptor) : descriptor.unusableBecause);
    if (refusal.isEmpty() && !descriptor.valid()) {
        qDebug() << "BinLogParser::storeDescriptor(): Invalid type descriptor found for type"
                 << descriptor.id << ":" << descriptor.name;
        status.addFormatError(messageCount,
                              descriptor.name
                                  + QStringLiteral(" format data: Corrupt or missing. Message type is:0x")
                                  + QString::number(descriptor.id, 16));
        return;
    }
    if (descriptor.id < 0 || descriptor.id > 255)
        return;
    TypeSlot &slot = m_typeToDescriptorMap[descriptor.id];
    if (slot.known && slot.descriptor.name == descriptor.name && slot.descriptor.format == descriptor.format
        && slot.descriptor.labels == descriptor.labels && slot.descriptor.length == descriptor.length) {
        // The same description again after rows: the next log of a joined
        // file, or a reboot that wrote its header again. The logger writes
        // some formats only before a type's first row, so the header begins
        // again only at a format already written since the last beginning.
        if (describedThisBoot.contains(descriptor.id)) {
            describedThisBoot.clear();
            noteLogStartsAgain();
        }
        describedThisBoot.insert(descriptor.id);
        return;
    }
    if (slot.known) {
        // A later format record of an id holds for the rows after it: a
        // firmware change between boots lays its types out anew, and a
        // format record whose type byte was damaged lends another type's id
        // until that type's own record comes. Rows already read keep the
        // format they were read by; none is read as another type's.
        if (descriptor.id == fmtTypeId) {
            // Format records are read by their fixed layout whatever a record
            // says. Every header begins with the one of the format record:
            // worded otherwise (an older firmware names one column less), it
            // begins the header of another firmware's log.
            if (descriptor.name == QLatin1String("FMT") && describedThisBoot.contains(descriptor.id)) {
                describedThisBoot.clear();
                noteLogStartsAgain();
                noteFormatChanged();
                describedThisBoot.insert(descriptor.id);
            } else if (descriptor.name != QLatin1String("FMT")) {
                // Another type's record whose type byte was damaged into
                // the format record's own id: its rows keep their own.
                displacedFormats.append(descriptor);
            }
            return;
        }
        qDebug() << "BinLogParser::storeDescriptor(): type" << descriptor.id << "was" << slot.descriptor.name
                 << "and is now" << descriptor.name;
        flushPending(slot.descriptor.name);
        flushPending(descriptor.name);
        noteFormatChanged();
        if (!slot.hadRow && !slot.refused)
            displacedFormats.append(slot.descriptor);
        slot = TypeSlot();
    }
    slot.known = true;
    describedThisBoot.insert(descriptor.id);
    if (!knownLengths.contains(descriptor.length))
        knownLengths.append(descriptor.length);
    slot.isParm = descriptor.name == QLatin1String("PARM");
    slot.namesFirmware = descriptor.name == QLatin1String("MSG")
                         || descriptor.name == QLatin1String("VER");
    slot.descriptor = descriptor;
    slot.values.clear();
    if (!refusal.isEmpty()) {
        slot.refused = true;
        slot.refusedBodyLength = std::max(0, rowBodyLength(descriptor));
        qDebug() << "BinLogParser: rows of" << descriptor.name << "are not read:" << refusal;
        status.noteTypeDropped(descriptor.name, refusal);
        return;
    }
    planPackets(slot);
    if (descriptor.id == fmtTypeId)
        return;
    if (!descriptor.damage.isEmpty())
        status.noteFormatDamaged(descriptor.name, descriptor.damage);

    if (descriptor.needsTimeField())
        descriptor.addTimeField(timeFieldName);
    // Built only when someone reads it: a log has hundreds of formats.
    if (QLoggingCategory::defaultCategory()->isDebugEnabled())
        qDebug() << "addData" << descriptor.name << descriptor.id << descriptor.length
                 << descriptor.format << descriptor.labels << descriptor.timeFieldIndex;
    // A waiting row is stored by its format as it is now: it is judged first.
    flushPending(descriptor.name);
    storage->registerMessageFormat(descriptor.name, descriptor.id, descriptor.length,
                                   descriptor.format, descriptor.labels,
                                   descriptor.timeFieldIndex);
}

int BinLogParser::rowBodyLength(const binDescriptor &descriptor)
{
    int fieldBytes = 0;
    for (const QChar c : descriptor.format) {
        const DataFlashFields::Kind kind = DataFlashFields::kindOf(c);
        if (kind == DataFlashFields::Unknown)
            return descriptor.length - 3;
        fieldBytes += DataFlashFields::width(kind);
    }
    return fieldBytes;
}

QString BinLogParser::unreadableBecause(const binDescriptor &descriptor)
{
    int fieldBytes = 0;
    for (const QChar c : descriptor.format) {
        const DataFlashFields::Kind kind = DataFlashFields::kindOf(c);
        if (kind == DataFlashFields::Unknown)
            return QStringLiteral("its format has the field character '%1', which no reader knows").arg(c);
        fieldBytes += DataFlashFields::width(kind);
    }
    if (descriptor.length != fieldBytes + 3)
        return QStringLiteral("its format record gives each row %1 bytes, its fields take %2")
            .arg(descriptor.length)
            .arg(fieldBytes + 3);
    return QString();
}

void BinLogParser::noteVehicleFrom(const TypeSlot &slot)
{
    if (slot.values.isEmpty())
        return;
    if (!firmwareNamed && slot.namesFirmware)
        noteFirmware(slot.values, slot.descriptor.name);
    if (!kindDecided() && slot.isParm)
        guessVehicleType(slot.values);
}

BinLogParser::Candidate BinLogParser::judgeCandidate(const uchar *data, int size, int at, bool lastBlock) const
{
    const uchar type = data[at + 2];
    int length = 0;
    if (type == fmtTypeId) {
        length = fmtRecordLength;
    } else {
        const TypeSlot &slot = m_typeToDescriptorMap[type];
        if (!slot.known)
            return Candidate::Refused;
        if (slot.refused)
            return Candidate::Taken; // counted as a lost row of its type
        length = slot.descriptor.length;
    }
    // A header found by searching is believed only when its record ends
    // where the next header or the log begins.
    const int end = at + length;
    if (end + 2 > size)
        return lastBlock ? Candidate::Taken : Candidate::NeedMore;
    const bool header = (data[end] == plainSync1 && data[end + 1] == plainSync2)
                        || (data[end] == scrambledSync1 && data[end + 1] == scrambledSync2);
    return header ? Candidate::Taken : Candidate::Refused;
}

BinLogParser::Candidate BinLogParser::judgeFollower(const uchar *data, int size, int end, bool lastBlock) const
{
    if (end + 3 > size)
        return lastBlock ? Candidate::Taken : Candidate::NeedMore;
    const uchar a = data[end];
    const uchar b = data[end + 1];
    if ((a == plainSync1 && b == plainSync2) || (a == scrambledSync1 && b == scrambledSync2))
        return Candidate::Taken;
    // The next header with one of its two sync bytes damaged still marks
    // where this record ends, when its type is one the log describes.
    const uchar type = data[end + 2];
    const bool oneKept = (a == plainSync1) != (b == plainSync2);
    if (oneKept && (type == fmtTypeId || m_typeToDescriptorMap[type].known))
        return Candidate::Taken;
    return Candidate::Refused;
}

bool BinLogParser::anotherLengthFits(const uchar *data, int size, int at, int length) const
{
    for (const int other : knownLengths) {
        const int end = at + other;
        if (other != length && end + 2 <= size
            && ((data[end] == plainSync1 && data[end + 1] == plainSync2)
                || (data[end] == scrambledSync1 && data[end + 1] == scrambledSync2)))
            return true;
    }
    return false;
}

bool BinLogParser::extractByDescriptor(LogFieldList &values, const binDescriptor &descriptor,
                                       const uchar *body, int bodyLength, bool report)
{
    const QString &format = descriptor.format;
    const int count = format.size();
    if (values.size() != count) {
        values.clear();
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(qMakePair(descriptor.labelAt(i), QVariant()));
    }

    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const DataFlashFields::Kind kind = DataFlashFields::kindOf(format.at(i));
        if (kind == DataFlashFields::Unknown) {
            qDebug() << "BinLogParser::extractByDescriptor(): ERROR UNKNOWN DATA TYPE " << format.at(i);
            status.addDataError(messageCount, QStringLiteral("Unknown data type: ") + format.at(i)
                                                  + QStringLiteral(" when decoding ") + descriptor.name);
            values.clear();
            return true;
        }
        // Bytes past the end of the body read as zero.
        const int width = DataFlashFields::width(kind);
        const uchar *bytes = body + offset;
        uchar padded[DataFlashFields::maxWidth] = {};
        if (offset + width > bodyLength) {
            if (offset < bodyLength)
                std::memcpy(padded, body + offset, size_t(bodyLength - offset));
            bytes = padded;
        }
        if (report && DataFlashFields::isHardNaN(kind, bytes))
            reportHardNaN(descriptor, kind);
        values[i].second = DataFlashFields::decode(kind, bytes);
        offset += width;
    }
    return true;
}

void BinLogParser::reportHardNaN(const binDescriptor &descriptor, DataFlashFields::Kind kind)
{
    qDebug() << (kind == DataFlashFields::Float32
                     ? "Float resolves to hard NaN - This is a serious log error as data is corrupted."
                     : "Double resolves to hard NaN - This is a serious log error as data is corrupted.")
             << "Graphing may not work as expected for data of type" << descriptor.name;
    status.addDataError(messageCount, QStringLiteral("Corrupt data element found when decoding ")
                                          + descriptor.name + QStringLiteral(" data."));
}

void BinLogParser::planPackets(TypeSlot &slot)
{
    PacketPlan &plan = slot.plan;
    plan = PacketPlan();
    const binDescriptor &d = slot.descriptor;
    const int count = d.format.size();
    if (d.id == fmtTypeId || count == 0 || d.labels.size() != count)
        return;
    plan.clockInBody = !d.needsTimeField();
    if (plan.clockInBody && (d.timeFieldIndex < 0 || d.timeFieldIndex >= count))
        return;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const DataFlashFields::Kind kind = DataFlashFields::kindOf(d.format.at(i));
        if (kind == DataFlashFields::Unknown)
            return;
        const int width = DataFlashFields::width(kind);
        if (plan.clockInBody && i == d.timeFieldIndex) {
            plan.clockKind = kind;
            plan.clockOffset = offset;
            plan.clockWidth = width;
        }
        if (kind == DataFlashFields::Float32 || kind == DataFlashFields::Float64)
            plan.floats.append(PacketPlan::FloatField{offset, width, kind});
        offset += width;
    }
    plan.direct = true;
    plan.lastTime = &lastTimeStampOf(d.name);
}

// The direct path: the same checks, reports and clock repairs as decoding the
// packet into variants and storing them, with the body handed to the store as
// it is. False when the packet must take the variant path.
bool BinLogParser::storeDirectly(TypeSlot &slot, const uchar *body, int bodyLength)
{
    PacketPlan &plan = slot.plan;
    const binDescriptor &d = slot.descriptor;
    // Unit records fill the store's tables rather than rows, and parameters
    // are read for the vehicle class until it is known; the firmware's name
    // is read again once a new log's header came (its boot may be another
    // vehicle's).
    if (!directRecords || !plan.direct || d.id == unitTypeId || d.id == multTypeId
        || d.id == fmtuTypeId || (slot.isParm && !kindDecided())
        || (slot.namesFirmware && (!firmwareNamed || restartPending)))
        return false;
    if (plan.storeGeneration != storage->formatGeneration()) {
        QStringList rowLabels;
        if (!plan.clockInBody)
            rowLabels << addedClockLabel(d.name);
        for (int i = 0; i < d.format.size(); ++i)
            rowLabels << d.labelAt(i);
        plan.storeHandle = storage->recordHandle(d.name, d.format, rowLabels,
                                                 plan.clockInBody ? d.timeFieldIndex : 0,
                                                 plan.clockInBody);
        plan.storeGeneration = storage->formatGeneration();
    }
    if (plan.storeHandle < 0)
        return false;

    // A field cut off by the end of the body has zero bytes, never the NaN pattern.
    for (const PacketPlan::FloatField &field : qAsConst(plan.floats)) {
        if (field.offset + field.width <= bodyLength
            && DataFlashFields::isHardNaN(field.kind, body + field.offset))
            reportHardNaN(d, field.kind);
    }
    quint64 raw = maxTimeStamp;
    if (plan.clockInBody) {
        uchar padded[DataFlashFields::maxWidth] = {};
        const uchar *bytes = body + plan.clockOffset;
        if (plan.clockOffset + plan.clockWidth > bodyLength) {
            if (plan.clockOffset < bodyLength)
                std::memcpy(padded, bytes, size_t(bodyLength - plan.clockOffset));
            bytes = padded;
        }
        raw = DataFlashFields::toUnsigned64(plan.clockKind, bytes);
    }
    quint64 noClock = 0;
    quint64 &lastOfType = plan.clockInBody ? *plan.lastTime : noClock;
    if (!takeAtOnce(plan.clockInBody, raw, lastOfType)) {
        queueRow(d.name, plan.clockInBody, raw, lastOfType, plan.storeHandle, body, bodyLength, LogFieldList(), 0);
        return true;
    }
    const quint64 time = raw;
    storage->appendRecord(plan.storeHandle, body, bodyLength, time);
    status.noteCleanMessage();
    ++messageCount;
    return true;
}
