#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The two ways the station writes a whole file, and the mark of its
// temporaries.
//
// Every write goes first to a temporary beside the final name, called
// "<final name>.<six random characters>.skyhold-part": the last suffix is
// the station's own mark, so that a clean-up after a killed run deletes only
// what the station made (a ".Backup" or ".copy01" of the operator's is never
// taken for a leftover).
//
// writeFileAtomically() is for the station's own files (settings, registries,
// records): the new bytes replace the old.
//
// Files the operator keeps (downloads, exports, backups, signatures,
// pictures) go through KeptFile / writeKeptFile(): an existing file is never
// written over. The file takes the first free name of "3_LogFile.bin",
// "3_LogFile (2).bin", "3_LogFile (3).bin" and so on, and the caller says the
// name taken where the file is named. A name is taken only when all its
// companions are free too ("3_LogFile.bin" with ".sig": a log and its
// signature share a name, so a new log never lands beside an earlier log's
// signature). The name is taken with a link that refuses an existing target,
// so a file another program makes meanwhile is not replaced either.

// The station's mark, the last suffix of each of its temporary files.
extern const char kTemporaryMark[];

// Replaces a file's whole content so that readers see either the old or the
// new bytes, never a mix: a failed open, a short write (full disk, size limit)
// or a failed rename leaves the previous file as it was. A link is followed
// and the file's permissions kept. False on failure.
bool writeFileAtomically(const QString &fileName, const QByteArray &bytes);

// A file the operator keeps, written as it comes (a log download). Open it,
// write, seek and flush as any QFile (the bytes go to the marked temporary);
// commit() gives it the first free name. Dropped without commit(), the
// temporary is removed and nothing the operator has is touched.
class KeptFile : public QFile
{
public:
    // Names tried before giving up (a folder full of earlier copies).
    static constexpr int kMaxNames = 999;

    // wantedPath: the folder and the name the file takes when free.
    // companionSuffixes: other suffixes that must be free under the same
    // name (".sig" beside a ".bin").
    explicit KeptFile(const QString &wantedPath, const QStringList &companionSuffixes = {});
    ~KeptFile() override;

    // Creates the temporary (WriteOnly; ReadWrite when asked). False with
    // errorString() when the folder takes no file.
    bool open(OpenMode mode = WriteOnly) override;
    // Flushes, closes and names the file; false (errorString() says why)
    // when the bytes or a free name could not be had: the temporary is gone
    // and nothing the operator had is changed.
    bool commit();
    // The name taken (empty before a successful commit).
    QString path() const { return m_path; }

    // The n-th name for a wanted one: n = 1 is the name itself, then
    // "stem (n).suffix".
    static QString numberedName(const QString &wantedPath, int n);
    // The first name whose companions are free as well, as commit() would
    // take it now; empty when none is free within kMaxNames.
    static QString freeName(const QString &wantedPath, const QStringList &companionSuffixes = {});
    // The path with its last suffix swapped: "a/3_LogFile (2).bin", ".sig"
    // gives "a/3_LogFile (2).sig".
    static QString withSuffix(const QString &path, const QString &suffix);

private:
    QString m_wanted;
    QStringList m_companions;
    QString m_path;
    bool m_made = false; // the temporary exists and is this object's
    bool m_committed = false;
};

// Writes bytes as a kept file: the path taken, empty when it could not be
// written (*error says why when given).
QString writeKeptFile(const QString &wantedPath, const QByteArray &bytes,
                      const QStringList &companionSuffixes = {}, QString *error = nullptr);
