#include "RowChunks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
const size_t firstChunkBytes = size_t(4) << 10;
const size_t hugePageBytes = size_t(2) << 20;
// From this size on a chunk is mapped from the kernel (see allocateMapped).
const size_t mappedFromBytes = size_t(64) << 10;
}

// Every chunk but the first few small ones is mapped from the kernel and
// unmapped when released: a log of a gigabyte gives its memory back to the
// system when its window closes. Chunks taken from the allocator would stay
// with the process: the parser thread's allocations land in that thread's
// arena, whose free top the allocator keeps (malloc_trim included) below a
// threshold that grows with every big block freed anywhere in the process,
// up to 64 MiB. A log's forty types, each with its half-dozen growing chunks
// below 2 MiB, held some 30 MB there after its window closed.
uchar *RowChunks::allocateMapped(size_t bytes, bool hugePages)
{
#if defined(Q_OS_LINUX)
    if (!hugePages) {
        void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : static_cast<uchar *>(mapped);
    }
    // Twice the size, then what lies outside the aligned middle is unmapped.
    const size_t span = bytes + hugePageBytes;
    void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<quintptr>(mapped);
    const quintptr aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const size_t tail = start + span - (aligned + bytes);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    auto *data = reinterpret_cast<uchar *>(aligned);
#if defined(MADV_HUGEPAGE)
    // Only a hint: where the kernel has no huge page to give, pages stay small.
    madvise(data, bytes, MADV_HUGEPAGE);
#endif
    return data;
#else
    return static_cast<uchar *>(hugePages ? std::aligned_alloc(hugePageBytes, bytes) : std::malloc(bytes));
#endif
}

void RowChunks::freeMapped(uchar *data, size_t bytes)
{
#if defined(Q_OS_LINUX)
    if (data)
        munmap(data, bytes);
#else
    Q_UNUSED(bytes)
    std::free(data);
#endif
}

RowChunks::RowChunks(int rowBytes) : m_rowBytes(std::max(rowBytes, 1)) {}

RowChunks::RowChunks(RowChunks &&other) noexcept
    : m_rowBytes(other.m_rowBytes), m_rowCount(other.m_rowCount), m_chunks(std::move(other.m_chunks)),
      m_next(other.m_next), m_left(other.m_left), m_steadyChunk(other.m_steadyChunk),
      m_steadyFirstRow(other.m_steadyFirstRow), m_steadyRows(other.m_steadyRows), m_heldBytes(other.m_heldBytes)
{
    other.m_chunks.clear();
    other.release();
}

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

    Chunk chunk{nullptr, m_rowCount, rows, steady || budget >= mappedFromBytes, 0};
    if (chunk.mapped) {
        const size_t unit = steady ? hugePageBytes : size_t(getpagesize());
        const size_t allocated = (bytes + unit - 1) / unit * unit;
        chunk.data = allocateMapped(allocated, steady);
        chunk.bytes = allocated;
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
    for (const Chunk &chunk : m_chunks) {
        if (chunk.mapped)
            freeMapped(chunk.data, chunk.bytes);
        else
            std::free(chunk.data);
    }
    std::vector<Chunk>().swap(m_chunks);
    m_rowCount = 0;
    m_next = nullptr;
    m_left = 0;
    m_steadyChunk = 0;
    m_steadyFirstRow = ~quint64(0);
    m_steadyRows = 1;
    m_heldBytes = 0;
}
