#pragma once

#include <QtGlobal>

#include <vector>

// Rows of a fixed number of bytes, stored in chunks that never move.
//
// A log of hundreds of megabytes becomes hundreds of megabytes of rows, so
// the rows are never copied to grow: chunks double from 4 KiB up to 2 MiB and
// then stay at 2 MiB. Those are aligned to 2 MiB and offered to the kernel as
// transparent huge pages, one page fault where there would be 512; on a
// virtual machine a fault can cost more than parsing the bytes behind it.
// Every chunk from 64 KiB on is the kernel's, so that releasing the rows
// gives their memory back to the system.
class RowChunks
{
public:
    explicit RowChunks(int rowBytes = 0);
    RowChunks(const RowChunks &) = delete;
    RowChunks &operator=(const RowChunks &) = delete;
    // Takes the other's rows, which is left empty.
    RowChunks(RowChunks &&other) noexcept;
    ~RowChunks();

    int rowBytes() const { return m_rowBytes; }
    quint64 rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }

    // Room for one more row, its bytes unset.
    uchar *appendRow()
    {
        if (m_left == 0)
            addChunk();
        uchar *row = m_next;
        m_next += m_rowBytes;
        --m_left;
        ++m_rowCount;
        return row;
    }
    // Takes back the row appendRow gave last.
    void dropLastRow();

    const uchar *row(quint64 index) const
    {
        if (index >= m_steadyFirstRow) {
            const quint64 k = (index - m_steadyFirstRow) / m_steadyRows;
            return m_chunks[m_steadyChunk + size_t(k)].data
                   + size_t(index - m_steadyFirstRow - k * m_steadyRows) * size_t(m_rowBytes);
        }
        size_t c = 0;
        while (index >= m_chunks[c].firstRow + m_chunks[c].rows)
            ++c;
        return m_chunks[c].data + size_t(index - m_chunks[c].firstRow) * size_t(m_rowBytes);
    }

    // Expected rows: the chunk directory is sized once.
    void reserve(quint64 rows);
    // Gives every chunk back.
    void release();
    size_t heldBytes() const { return m_heldBytes; }

private:
    struct Chunk
    {
        uchar *data;
        quint64 firstRow;
        quint64 rows;
        bool mapped;
        size_t bytes; // of a mapped chunk
    };

    void addChunk();
    // Pages from the kernel; with hugePages, aligned to 2 MiB and offered as
    // huge pages.
    static uchar *allocateMapped(size_t bytes, bool hugePages);
    static void freeMapped(uchar *data, size_t bytes);

    int m_rowBytes = 0;
    quint64 m_rowCount = 0;
    std::vector<Chunk> m_chunks;
    uchar *m_next = nullptr;
    quint64 m_left = 0;
    // Every chunk from m_steadyChunk on holds m_steadyRows rows.
    size_t m_steadyChunk = 0;
    quint64 m_steadyFirstRow = ~quint64(0);
    quint64 m_steadyRows = 1;
    size_t m_heldBytes = 0;
};
