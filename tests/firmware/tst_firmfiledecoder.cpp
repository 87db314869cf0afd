/*
 * Unit tests for FirmFileDecoder, which loads a firmware file (JSON .px4/.apj with a base64 zlib
 * image, raw .bin, or Intel-hex .ihx) and exposes either one binary image file or a list of
 * address/byte blocks. Each test builds its input with the fixture helpers, writes it into a
 * scratch folder, calls load() or the static check() and then inspects the result. Outcomes are
 * read from the statusMessage and errorMessage signals through QSignalSpy, so expected texts must
 * match exactly, including any leading spaces. Some tests also look for the side files the decoder
 * writes: the extracted image and the parameter and airframe documents.
 */
#include "FirmFileDecoder.h"
#include "FirmwareFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace fixtures;

namespace {

// Returns the bytes that would go to the board. For a binary image it reads the whole image file,
// or gives an empty array if the file cannot be opened. Otherwise it joins every block in index
// order and drops the addresses, so hashes and comparisons see only the data.
QByteArray programmedBytes(const FirmFileDecoder &d)
{
    if (d.isBinaryImage()) {
        QFile f(d.imageFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray all;
    for (int i = 0; i < d.blockCount(); ++i) {
        quint16 a;
        QByteArray b;
        d.blockAt(i, a, b);
        all += b;
    }
    return all;
}

// Caps the size of any file this process writes, as a full disk would stop it.
class FileSizeLimit
{
public:
    // Lowers the soft RLIMIT_FSIZE to the given byte count and keeps the old limit and SIGXFSZ
    // handler. SIGXFSZ is ignored first, so a write past the limit fails with an error instead of
    // killing the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        // ok() is true only when the new limit was accepted; callers must check it, or a test
        // could pass with no cap in force.
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the limit first and then the handler, so nothing can raise SIGXFSZ under the
    // default handler once the cap is lifted.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestFirmFileDecoder : public QObject
{
    Q_OBJECT

private:
    // Scratch folder shared by every slot; initTestCase enters it and cleanupTestCase leaves it.
    ScratchFolder m_dir;

    // Writes the bytes under the given name in the scratch folder and returns the path for load()
    // or check().
    QString write(const QString &name, const QByteArray &bytes) { return m_dir.write(name, bytes); }

private slots:
    void initTestCase() { QVERIFY(m_dir.enter()); }
    void cleanupTestCase() { m_dir.leave(); }

    // One row per real firmware file: expected board id, kind, image size, block count and the
    // SHA-256 of the programmed bytes.
    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint32>("boardId");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<quint32>("imageSize");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QByteArray>("sha256");
        // References computed once with Python's zlib, base64 and hashlib.
        QTest::newRow("px4") << "copter-3.3dev-fmuv1.px4" << 5u << true << 783572u << 1
                             << QByteArray("68790d086a33181dd6b1547d47f23da73c87ecb801894cfec799be04b45a3dd1");
        QTest::newRow("apj") << "plane-4.4.0-board150.apj" << 150u << true << 1584940u << 1
                             << QByteArray("2ca1c987601bba291f3baf084eeff641337b461fba58160027fe6960be3b627e");
        QTest::newRow("ihx") << "sik-hm_trp.ihx" << 0u << false << 41658u << 50
                             << QByteArray("243f44e7b9e49e700dfe87c2c66561dd4ccbe15b4a5425e7de9013119bee6d38");
    }
    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(quint32, boardId);
        QFETCH(bool, binary);
        QFETCH(quint32, imageSize);
        QFETCH(int, blocks);
        QFETCH(QByteArray, sha256);
        // copyShared gives an empty path when the shared file is absent, and the row is then
        // skipped rather than failed.
        const QString copy = m_dir.copyShared(file);
        if (copy.isEmpty())
            QSKIP("shared test data not present");

        FirmFileDecoder d;
        QSignalSpy status(&d, &FirmFileDecoder::statusMessage);
        // On failure, the last status message is shown as the reason.
        QVERIFY2(d.load(copy, boardId), qPrintable(status.isEmpty() ? QString() : status.last().at(0).toString()));
        QCOMPARE(d.isBinaryImage(), binary);
        QCOMPARE(d.imageSize(), imageSize);
        // A binary image has no block list to count, so 1 stands in for it there and the rows for
        // binary files expect 1.
        QCOMPARE(d.isBinaryImage() ? 1 : d.blockCount(), blocks);
        QCOMPARE(QCryptographicHash::hash(programmedBytes(d), QCryptographicHash::Sha256).toHex(), sha256);
        if (binary) {
            // Binary images are extracted into a file of this fixed name, and the last status line
            // reports the extraction.
            QCOMPARE(QFileInfo(d.imageFile()).fileName(), QStringLiteral("PX4FlashUpgrade.bin"));
            QCOMPARE(status.last().at(0).toString(), QStringLiteral("    Image extraction completed"));
            QCOMPARE(d.firmwareVersion(), QStringLiteral("0.1"));
        }
    }

    // Each row must be refused. The message is compared exactly, so texts with four leading spaces
    // and texts without them both stay as they are.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<quint32>("boardId");
        QTest::addColumn<QString>("message");

        // A 1000-byte image gives the size-mismatch row its "Actual(1000)" against a declared 999.
        const QByteArray image = pattern(1000);
        QTest::newRow("wrong board") << "a.px4" << indented(firmwareObject(50, image)) << 51u
            << "    Downloaded firmware board id does not match hardware board id: 50 != 51";
        QTest::newRow("board 9 does not take 33") << "a.apj" << indented(firmwareObject(33, image)) << 9u
            << "    Downloaded firmware board id does not match hardware board id: 33 != 9";

        QJsonObject badBase64 = firmwareObject(7, image);
        badBase64.insert("image", QStringLiteral("!!!!****"));
        QTest::newRow("bad base64") << "a.px4" << indented(badBase64) << 7u
            << "    Firmware Image has 0 length image";

        QJsonObject badZlib = firmwareObject(7, image);
        QByteArray broken = zlibCompress(image);
        // XOR with 0x5A alters one byte in the middle of the compressed stream. Dropping the last
        // four bytes also removes zlib's Adler-32 trailer, so the stream cannot inflate cleanly.
        broken[broken.size() / 2] = static_cast<char>(broken.at(broken.size() / 2) ^ 0x5A);
        broken.chop(4); // no valid end of stream either
        badZlib.insert("image", QString::fromLatin1(broken.toBase64()));
        QTest::newRow("bad zlib") << "a.px4" << indented(badZlib) << 7u
            << "    Firmware Image has 0 length image";

        QJsonObject tooLarge = firmwareObject(7, image);
        tooLarge.insert("image_size", 2000000000);
        // The default cap reported is 16777216 bytes (16 MiB). A declared 2000000000 is refused
        // before any inflation.
        QTest::newRow("declared size above the cap") << "a.px4" << indented(tooLarge) << 7u
            << "    Firmware file size 2000000000 for image_size exceeds the limit of 16777216 bytes";

        QJsonObject negative = firmwareObject(7, image);
        negative.insert("image_size", -5);
        QTest::newRow("negative size") << "a.px4" << indented(negative) << 7u
            << "    Firmware file has invalid decompressed size for image_size";

        QJsonObject wrongSize = firmwareObject(7, image);
        wrongSize.insert("image_size", 999);
        QTest::newRow("size differs") << "a.px4" << indented(wrongSize) << 7u
            << "    Extracted image size 1000 does not match with stored size: Expected(999) Actual(1000)";

        QJsonObject noSize = firmwareObject(7, image);
        noSize.remove("image_size");
        QTest::newRow("missing image_size") << "a.px4" << indented(noSize) << 7u
            << "    Firmware file missing required key: The following required keys are missing: image_size";

        QJsonObject textBoard = firmwareObject(7, image);
        // board_id given as text is refused by type, not parsed as a number.
        textBoard.insert("board_id", "7");
        QTest::newRow("board id as text") << "a.px4" << indented(textBoard) << 7u
            << "    Firmware file has invalid key: Incorrect value type - key:type:expected board_id:String:Double";

        QJsonObject textImage = firmwareObject(7, image);
        textImage.insert("image", 5);
        QTest::newRow("image not text") << "a.apj" << indented(textImage) << 7u
            << "    Firmware file has invalid key: Incorrect value type - key:type:expected image:Double:String";
        QTest::newRow("not json") << "a.apj" << QByteArray("{ nope") << 7u
            << "    Supplied file is not a valid JSON document";
        // Only the final suffix counts, so "a.apj.txt" is refused as an unsupported format.
        QTest::newRow("another ending") << "a.apj.txt" << indented(firmwareObject(7, image)) << 7u
            << "Unsupported file format";

        const QByteArray data16 = pattern(16);
        // The record at 0x0010 is the one built with the extra argument, and the expected message
        // names that address.
        QTest::newRow("hex checksum") << "a.ihx"
            << (hexRecord(0, 0, data16) + hexRecord(0x10, 0, data16, 1) + hexRecord(0, 1, QByteArray())).toLatin1()
            << 0u << "Checksum mismatch in .ihx file record at address 0x0010";
        QTest::newRow("hex type 4") << "a.ihx"
            << (hexRecord(0, 4, QByteArray(2, '\0')) + hexRecord(0, 1, QByteArray())).toLatin1()
            << 0u << "Unsupported record type in file: 4";
        // Data records alone are not enough: a missing end-of-file record is an error.
        QTest::newRow("hex without end record") << "a.ihx" << hexRecord(0, 0, data16).toLatin1()
            << 0u << "Incorrectly formatted .ihx file, it ends without an end-of-file record";
        // left(20) cuts the second record short, so parsing stops with "line too short".
        QTest::newRow("hex cut inside a record") << "a.ihx"
            << (hexRecord(0, 0, data16) + hexRecord(0x10, 0, data16).left(20)).toLatin1()
            << 0u << "Incorrectly formatted line in .ihx file, line too short";
        QTest::newRow("hex empty line") << "a.ihx"
            << (hexRecord(0, 0, data16) + "\n" + hexRecord(0, 1, QByteArray())).toLatin1()
            << 0u << "Incorrectly formatted .ihx file, line does not begin with :";
        QTest::newRow("hex short line") << "a.ihx" << QByteArray(":1000000001\n")
            << 0u << "Incorrectly formatted line in .ihx file, line too short";
        QTest::newRow("hex non-hex digits") << "a.ihx" << QByteArray(":10ZZ0000\n")
            << 0u << "Incorrectly formatted line in .ihx file, line too short";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(quint32, boardId);
        QFETCH(QString, message);
        const QString path = write(name, content);
        // Clears any image left by an earlier test, so the check at the end proves a refused load
        // wrote none.
        QFile::remove(m_dir.path("PX4FlashUpgrade.bin"));

        FirmFileDecoder d;
        QSignalSpy status(&d, &FirmFileDecoder::errorMessage);
        QVERIFY(!d.load(path, boardId));
        QVERIFY(!status.isEmpty());
        // Only the last error is compared, since a refusal may emit more than one.
        QCOMPARE(status.last().at(0).toString(), message);
        QVERIFY(!QFile::exists(m_dir.path("PX4FlashUpgrade.bin")));
    }

    // The file's layout and the letter case of its name are the maker's:
    // the same firmware loads, whole, from each.
    void layoutsAndNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // A 1001-byte image; all rows hold the same object and differ only in layout and name
        // case.
        const QJsonObject o = firmwareObject(7, pattern(1001));
        QTest::newRow("compact, no blank after the colons") << "a.apj" << QJsonDocument(o).toJson(QJsonDocument::Compact);
        QTest::newRow("UPPER.APJ") << "UPPER.APJ" << indented(o);
        QTest::newRow("Mixed.Px4") << "Mixed.Px4" << indented(o);
        // Written by another tool: one line, blanks on both sides of the colon.
        QTest::newRow("blank before the colon") << "b.apj"
            << QJsonDocument(o).toJson(QJsonDocument::Compact).replace("\":", "\" : ");
    }
    void layoutsAndNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        FirmFileDecoder d;
        QSignalSpy errors(&d, &FirmFileDecoder::errorMessage);
        // The file is written and loaded for board 7, the board the object carries.
        QVERIFY2(d.load(write(name, content), 7), qPrintable(errors.isEmpty() ? QString() : errors.last().at(0).toString()));
        QCOMPARE(d.imageSize(), 1001u);
        // Only the first 1001 bytes are compared, because the programmed image is padded after
        // them.
        QCOMPARE(programmedBytes(d).left(1001), pattern(1001));
        QCOMPARE(d.firmwareVersion(), QStringLiteral("4.5.1"));
        // The check a server's file passes says the same, writing nothing.
        QFile::remove(m_dir.path("PX4FlashUpgrade.bin"));
        QString why;
        // check() takes no board id and reports its reason through the out parameter.
        QVERIFY2(FirmFileDecoder::check(m_dir.path(name), &why), qPrintable(why));
        QVERIFY(!QFile::exists(m_dir.path("PX4FlashUpgrade.bin")));
    }

    // The check takes no board: it refuses what no board could be given.
    void checkRefusesWhatTheLoaderRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        // Rows here carry board 9, yet check() refuses them for reasons unrelated to any board.
        const QByteArray image = pattern(3000);
        QJsonObject wrongSize = firmwareObject(9, image);
        wrongSize.insert("image_size", 4000);
        QTest::newRow("image_size wrong") << "a.apj" << indented(wrongSize)
            << "Extracted image size 3000 does not match with stored size: Expected(4000) Actual(3000)";
        QJsonObject zeroSize = firmwareObject(9, image);
        zeroSize.insert("image_size", 0);
        // A declared size of 0 counts as invalid, just as a negative size does in the refusal
        // table.
        QTest::newRow("image_size 0") << "a.apj" << indented(zeroSize)
            << "Firmware file has invalid decompressed size for image_size";
        QJsonObject cut = firmwareObject(9, image);
        // Keeping the first 40 base64 characters truncates the compressed stream, and the decoder
        // reports a zero-length image.
        cut.insert("image", cut.value("image").toString().left(40));
        QTest::newRow("image cut") << "a.apj" << indented(cut) << "Firmware Image has 0 length image";
        QJsonObject raw = firmwareObject(9, image);
        // Plain base64 of the image, not zlib-compressed, is also seen as a zero-length image.
        raw.insert("image", QString::fromLatin1(image.toBase64()));
        QTest::newRow("no zlib") << "a.apj" << indented(raw) << "Firmware Image has 0 length image";
        // check()'s messages carry no leading spaces, unlike the load() signal texts.
        QTest::newRow("empty .bin") << "a.bin" << QByteArray()
            << "the file holds no firmware image (0 bytes to program)";
    }
    void checkRefusesWhatTheLoaderRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QString said;
        QVERIFY(!FirmFileDecoder::check(write(name, content), &said));
        QCOMPARE(said, why);
    }

    // Pairs where the file's board id differs from, or matches, the hardware and loading still
    // succeeds. A null board_id counts as 0.
    void boardCompatibility_data()
    {
        QTest::addColumn<QJsonValue>("fileBoard");
        QTest::addColumn<quint32>("hardware");
        QTest::newRow("same") << QJsonValue(12) << 12u;
        QTest::newRow("33 takes 9") << QJsonValue(9) << 33u;
        QTest::newRow("255 takes 9") << QJsonValue(9) << 255u;
        QTest::newRow("1083 takes 22336") << QJsonValue(22336) << 1083u;
        QTest::newRow("null is 0") << QJsonValue(QJsonValue::Null) << 0u;
    }
    void boardCompatibility()
    {
        QFETCH(QJsonValue, fileBoard);
        QFETCH(quint32, hardware);
        QJsonObject o = firmwareObject(0, pattern(64));
        o.insert("board_id", fileBoard);
        FirmFileDecoder d;
        // Loading succeeds and the decoder then reports the hardware's id, not the file's.
        QVERIFY(d.load(write("b.apj", indented(o)), hardware));
        QCOMPARE(d.boardId(), hardware);
    }

    // 1001 bytes are padded to the next multiple of four, 1004, with three 0xFF bytes, while
    // imageSize() still reports 1001.
    void imageIsPaddedToWords()
    {
        const QByteArray image = pattern(1001);
        FirmFileDecoder d;
        QVERIFY(d.load(write("p.px4", indented(firmwareObject(3, image))), 3));
        QCOMPARE(d.imageSize(), 1001u);
        const QByteArray programmed = programmedBytes(d);
        QCOMPARE(programmed.size(), 1004);
        QCOMPARE(programmed.left(1001), image);
        QCOMPARE(programmed.mid(1001), QByteArray(3, static_cast<char>(0xFF)));
        QCOMPARE(d.firmwareVersion(), QStringLiteral("4.5.1"));
    }

    void capFollowsTheBoardFlash()
    {
        // The board's flash size, where known, bounds what a file may declare.
        FirmFileDecoder d;
        // With a cap of 512, a 600-byte image is refused. Raising the cap to exactly 600 lets the
        // same file load, so the limit is inclusive.
        d.setMaxImageSize(512);
        QSignalSpy status(&d, &FirmFileDecoder::errorMessage);
        QVERIFY(!d.load(write("c.px4", indented(firmwareObject(3, pattern(600)))), 3));
        QCOMPARE(status.last().at(0).toString(),
                 QStringLiteral("    Firmware file size 600 for image_size exceeds the limit of 512 bytes"));
        d.setMaxImageSize(600);
        QVERIFY(d.load(write("c.px4", indented(firmwareObject(3, pattern(600)))), 3));

        // The parameter document does not go into flash: a larger one is still written.
        QFile::remove("ParameterFactMetaData.xml");
        // 900 bytes, above the 600-byte image cap; the load still succeeds and writes the whole
        // document.
        const QByteArray xml = pattern(900, 4);
        QJsonObject o = firmwareObject(3, pattern(600));
        o.insert("parameter_xml", QString::fromLatin1(zlibCompress(xml).toBase64()));
        o.insert("parameter_xml_size", xml.size());
        QVERIFY(d.load(write("c.px4", indented(o)), 3));
        QFile p("ParameterFactMetaData.xml");
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(p.readAll(), xml);
    }

    void metadataFiles()
    {
        const QByteArray xml("<parameters><p name=\"X\"/></parameters>");
        QJsonObject o = firmwareObject(3, pattern(64));
        // Both metadata files are removed so their presence after loading is caused by this test.
        QFile::remove("ParameterFactMetaData.xml");
        QFile::remove("PX4AirframeFactMetaData.xml");
        o.insert("parameter_xml", QString::fromLatin1(zlibCompress(xml).toBase64()));
        FirmFileDecoder d;
        // Without its size key the document is not extracted and nothing is said.
        QVERIFY(d.load(write("m.px4", indented(o)), 3));
        QVERIFY(!QFile::exists("ParameterFactMetaData.xml"));

        // The same decoder is loaded again, now with both size keys, and writes both documents.
        o.insert("parameter_xml_size", xml.size());
        o.insert("airframe_xml", QString::fromLatin1(zlibCompress(xml).toBase64()));
        o.insert("airframe_xml_size", xml.size());
        QVERIFY(d.load(write("m.px4", indented(o)), 3));
        QFile p("ParameterFactMetaData.xml");
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(p.readAll(), xml);
        QVERIFY(QFile::exists("PX4AirframeFactMetaData.xml"));
    }

    // Under a 1024-byte file-size cap, the 3000-byte image write fails and so does the load. A
    // 3000-byte parameter document also fails to write, yet the load still succeeds with its
    // 64-byte image.
    void shortWrites_data()
    {
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<int>("xmlBytes");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keptFile"); // must hold its earlier content, or be gone
        QTest::newRow("image") << 3000 << 0 << false
                               << "    Write failed for decompressed image file, error: "
                               << "PX4FlashUpgrade.bin";
        QTest::newRow("parameter document") << 64 << 3000 << true
                                            << "    Write failed for parameter meta data file, error: "
                                            << "ParameterFactMetaData.xml";
    }
    void shortWrites()
    {
        QFETCH(int, imageBytes);
        QFETCH(int, xmlBytes);
        QFETCH(bool, loads);
        QFETCH(QString, message);
        QFETCH(QString, keptFile);
        QJsonObject o = firmwareObject(3, pattern(imageBytes));
        if (xmlBytes > 0) {
            const QByteArray xml = pattern(xmlBytes, 7);
            o.insert("parameter_xml", QString::fromLatin1(zlibCompress(xml).toBase64()));
            o.insert("parameter_xml_size", xmlBytes);
        }
        // The input file and the earlier copies are written before the cap is set, so only the
        // decoder's own writes are limited.
        const QString path = write("short.px4", indented(o));
        const QByteArray earlier("from an earlier load");
        write("PX4FlashUpgrade.bin", earlier);
        write("ParameterFactMetaData.xml", earlier);

        FirmFileDecoder d;
        QSignalSpy status(&d, &FirmFileDecoder::errorMessage);
        bool loaded;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.ok());
            loaded = d.load(path, 3);
        }
        QCOMPARE(loaded, loads);
        QStringList texts;
        for (const QList<QVariant> &args : qAsConst(status))
            texts << args.at(0).toString();
        // Any emitted error may carry the expected prefix, since the system's error text follows
        // it.
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                             [&](const QString &t) { return t.startsWith(message); }),
                 qPrintable(texts.join('\n')));
        // Never a cut-off file where a whole one is expected.
        QFile kept(m_dir.path(keptFile));
        // The kept file must either still hold its earlier content or be gone, never a partly
        // written copy.
        if (kept.open(QIODevice::ReadOnly))
            QCOMPARE(kept.readAll(), earlier);
        else
            QVERIFY(xmlBytes > 0); // the document is removed rather than left stale
        // For the parameter document the stale earlier copy must also have been removed.
        if (xmlBytes > 0)
            QVERIFY(!QFile::exists(m_dir.path(keptFile)));
    }

    // The image of an .apj goes among the temporary files, in a folder of
    // each decoder's own that goes with it: the operator's folder holds
    // only the operator's file.
    void imageNeverBesideTheFile()
    {
        QTemporaryDir operatorFolder;
        QVERIFY(operatorFolder.isValid());
        const QString path = operatorFolder.filePath("fw.apj");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(indented(firmwareObject(7, pattern(1001))));
        file.close();
        QString first;
        {
            // Two decoders load the same .apj. Each gets its own image path under the system temp
            // directory, and the operator's folder keeps only fw.apj.
            FirmFileDecoder a;
            FirmFileDecoder b;
            QVERIFY(a.load(path, 7));
            QVERIFY(b.load(path, 7));
            first = a.imageFile();
            QVERIFY2(first.startsWith(QDir::tempPath() + "/"), qPrintable(first));
            QVERIFY(a.imageFile() != b.imageFile());
            QCOMPARE(QDir(operatorFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList {"fw.apj"});
            QVERIFY(QFile::exists(first));
        }
        // Once both decoders are destroyed, the image file and its folder are both deleted.
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFileInfo::exists(QFileInfo(first).absolutePath()));
    }

    void binFile()
    {
        const QByteArray image = pattern(130);
        FirmFileDecoder d;
        // A .bin is used in place: imageFile() is the given path and imageSize() its length, 130.
        const QString path = write("fw.bin", image);
        QVERIFY(d.load(path, 0));
        QVERIFY(d.isBinaryImage());
        QCOMPARE(d.imageFile(), path);
        QCOMPARE(d.imageSize(), 130u);

        // The spy is created after the first load, so it sees only the failing load of a missing
        // file. Only the start of the message is compared, because the system's reason follows it.
        QSignalSpy status(&d, &FirmFileDecoder::errorMessage);
        QVERIFY(!d.load(m_dir.path("missing.bin"), 0));
        QVERIFY(status.last().at(0).toString().startsWith(
            QStringLiteral("    Unabled to open firmware file %1, ").arg(m_dir.path("missing.bin"))));
    }

    // A flight log named ".bin" is no image: refused in words, never handed
    // on as one to be written to the board.
    void binFileThatIsALog_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("plain") << QByteArray("\xA3\x95\x80\x80\x59" "FMT", 8);
        QTest::newRow("scrambled") << QByteArray("\xB5\xA2\x80\xDA\x9A", 5);
    }

    void binFileThatIsALog()
    {
        QFETCH(QByteArray, head);
        const QString path = write("00000042.bin", head + pattern(200));
        FirmFileDecoder d;
        QSignalSpy failures(&d, &FirmFileDecoder::errorMessage);
        QVERIFY(!d.load(path, 0));
        // Exactly one error is emitted, and imageFile() is not set to the log's path.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.last().at(0).toString(),
                 QStringLiteral("    %1 is a DataFlash log, not a firmware image: it begins with a log's format record")
                     .arg(path));
        QVERIFY(d.imageFile() != path);
    }

    // Records at 0x0000 and 0x0010 hold 16 bytes each and touch (0x0000 + 16 = 0x0010), so they
    // merge into block 0 of 32 bytes. The record at 0x0100 does not follow 0x0020 and starts block
    // 1. imageSize() is 16 × 3 = 48, and text after the end record is ignored.
    void hexBlocks()
    {
        const QByteArray a = pattern(16), b = pattern(16).toUpper(), c = QByteArray(16, 'c');
        const QString text = hexRecord(0x0000, 0, a) + hexRecord(0x0010, 0, b) + hexRecord(0x0100, 0, c)
                             + hexRecord(0, 1, QByteArray()) + QStringLiteral("garbage after the end\n");
        FirmFileDecoder d;
        QVERIFY(d.load(write("h.ihx", text.toLatin1()), 0));
        QVERIFY(!d.isBinaryImage());
        QCOMPARE(d.blockCount(), 2);
        QCOMPARE(d.imageSize(), 48u);
        // The outputs start as non-empty values so the out-of-range call below can show that it
        // resets them.
        quint16 address = 1;
        QByteArray bytes("x");
        QVERIFY(d.blockAt(0, address, bytes));
        QCOMPARE(address, quint16(0));
        QCOMPARE(bytes, a + b);
        QVERIFY(d.blockAt(1, address, bytes));
        QCOMPARE(address, quint16(0x100));
        QCOMPARE(bytes, c);
        // An index past the end returns false, sets the address to 0 and empties the bytes.
        QVERIFY(!d.blockAt(2, address, bytes));
        QCOMPARE(address, quint16(0));
        QVERIFY(bytes.isEmpty());

        // Loading again starts from an empty block list.
        QVERIFY(d.load(write("h2.ihx", (hexRecord(0x20, 0, a) + hexRecord(0, 1, QByteArray())).toLatin1()), 0));
        QCOMPARE(d.blockCount(), 1);
        QCOMPARE(d.imageSize(), 16u);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestFirmFileDecoder)
#include "tst_firmfiledecoder.moc"
