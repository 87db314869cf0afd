#include "RowChunks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {
const size_t firstChunkBytes = size_t(4) << 10;
const size_t hugePageBytes = size_t(2) << 20;
}

RowChunks::RowChunks(int rowBytes) : m_rowBytes(std::max(rowBytes, 1)) {}

RowChunks::~RowChunks()
{
    release();
}

void RowChunks::reserve(quint64 rows)
{
    m_chunks.reserve(size_t(rows / std::max<quint64>(1, hugePageBytes / size_t(m_rowBytes))) + 16);
}

void RowChunks::addChunk()
{
    const size_t rowBytes = size_t(m_rowBytes);
    const size_t budget = std::min(hugePageBytes, firstChunkBytes << std::min<size_t>(m_chunks.size(), 20));
    const quint64 rows = std::max<size_t>(1, budget / rowBytes);
    const size_t bytes = size_t(rows) * rowBytes;
    const bool steady = budget == hugePageBytes;

    Chunk chunk{nullptr, m_rowCount, rows, steady};
    if (steady) {
        const size_t allocated = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
        chunk.data = static_cast<uchar *>(std::aligned_alloc(hugePageBytes, allocated));
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
        // Only a hint: where the kernel has no huge page to give, pages stay small.
        if (chunk.data)
            madvise(chunk.data, allocated, MADV_HUGEPAGE);
#endif
        m_heldBytes += allocated;
    } else {
        chunk.data = static_cast<uchar *>(std::malloc(bytes));
        m_heldBytes += bytes;
    }
    if (!chunk.data)
        throw std::bad_alloc();
    if (steady && m_steadyFirstRow == ~quint64(0)) {
        m_steadyChunk = m_chunks.size();
        m_steadyFirstRow = m_rowCount;
        m_steadyRows = rows;
    }
    m_chunks.push_back(chunk);
    m_next = chunk.data;
    m_left = rows;
}

void RowChunks::dropLastRow()
{
    m_next -= m_rowBytes;
    ++m_left;
    --m_rowCount;
}

void RowChunks::release()
{
    for (const Chunk &chunk : m_chunks)
        std::free(chunk.data);
    std::vector<Chunk>().swap(m_chunks);
    m_rowCount = 0;
    m_next = nullptr;
    m_left = 0;
    m_steadyChunk = 0;
    m_steadyFirstRow = ~quint64(0);
    m_steadyRows = 1;
    m_heldBytes = 0;
}
