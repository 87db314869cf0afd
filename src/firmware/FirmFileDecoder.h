#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTemporaryDir;

class QJsonObject;

// One contiguous run of an Intel-HEX image.
struct IhxBlock {
    quint16 address = 0;
    QByteArray bytes;
};

// A firmware file (".bin", ".px4", ".apj", ".ihx") loaded, checked against the
// board and turned into the image the bootloader programs.
class FirmFileDecoder : public QObject
{
    Q_OBJECT
public:
    // Largest image a firmware file may declare when the board's flash size is
    // not known; flight controller flash is a few MiB at most.
    static constexpr quint32 kDefaultMaxImageSize = 16u * 1024u * 1024u;

    explicit FirmFileDecoder(QObject *parent = nullptr);
    ~FirmFileDecoder() override;

    bool load(const QString &path, quint32 boardId);
    // Whether the loader takes the file as firmware for the board it names
    // (its kind, its keys, its image whole, at least one byte to program),
    // writing nothing; `why` gets the loader's words when it does not.
    static bool check(const QString &path, QString *why);

    int blockCount() const { return m_blocks.size(); }
    bool blockAt(int index, quint16 &address, QByteArray &bytes) const;

    bool isBinaryImage() const { return m_isBinaryImage; }
    quint32 boardId() const { return m_boardId; }
    QString imageFile() const { return m_imageFile; }
    quint32 imageSize() const { return m_imageSize; }
    QString firmwareVersion() const { return m_firmwareVersion; }

    // Upper bound for the decompressed image size a file declares, checked before
    // the memory for it is taken. The board's flash size where it is known; the
    // metadata documents do not go into flash and keep the default bound.
    void setMaxImageSize(quint32 bytes) { m_maxImageSize = bytes; }
    quint32 maxImageSize() const { return m_maxImageSize; }

signals:
    // A step done.
    void statusMessage(const QString &text);
    // A failure: the file is refused (load() then returns false), or a
    // metadata document beside the image could not be written.
    void errorMessage(const QString &text);

private:
    bool _binLoad(const QString &path);
    bool _ihxLoad(const QString &path);
    bool _jsonLoad(const QString &path);
    bool _extract(const QJsonObject &object, const QString &dataKey, const QString &sizeKey,
                  quint32 limit, QByteArray &out);
    void _writeMetaData(const QJsonObject &object, const QString &dataKey,
                        const QString &sizeKey, const QString &fileName,
                        const QString &openFailText, const QString &writeFailText);

    bool m_isBinaryImage = true;
    quint32 m_boardId = 0;
    // imageFile() of an .apj or .px4: a file in a temporary folder that
    // lives as long as the decoder.
    QString m_imageFile;
    std::unique_ptr<QTemporaryDir> m_scratch;
    QList<IhxBlock> m_blocks;
    quint32 m_imageSize = 0;
    QString m_firmwareVersion;
    quint32 m_maxImageSize = kDefaultMaxImageSize;
    // check(): any board, nothing written.
    bool m_checkOnly = false;
};
