#include "TileCacheQueue.h"

#include "DiskCache.h"
#include "MapTrace.h"

#include <QDeadlineTimer>

namespace core {

TileCacheQueue::TileCacheQueue() = default;

TileCacheQueue::~TileCacheQueue()
{
    {
        QMutexLocker locker(&queueMutex);
        finishing = true;
        wake.wakeAll();
    }
    QMutexLocker starter(&startMutex);
    wait();
    // Left only when the worker never ran or ended before the last enqueue
    // could start it (a destructor racing an enqueue is a caller's bug).
    qDeleteAll(tasks);
}

void TileCacheQueue::setTimings(const Timings &timings)
{
    QMutexLocker locker(&queueMutex);
    m_timings = timings;
}

TileCacheQueue::Timings TileCacheQueue::timings() const
{
    QMutexLocker locker(&queueMutex);
    return m_timings;
}

void TileCacheQueue::setEndingHook(std::function<void()> hook)
{
    QMutexLocker locker(&queueMutex);
    endingHook = std::move(hook);
}

int TileCacheQueue::PendingCount() const
{
    QMutexLocker locker(&queueMutex);
    return tasks.size();
}

TileCacheQueue::WriteCounts TileCacheQueue::Counts() const
{
    QMutexLocker locker(&queueMutex);
    return counts;
}

void TileCacheQueue::WaitForWrites()
{
    QMutexLocker locker(&queueMutex);
    while (!tasks.isEmpty() || writing)
        written.wait(&queueMutex);
}

void TileCacheQueue::EnqueueCacheTask(CacheTask *task)
{
    MAP_TRACE << "DB Do I EnqueueCacheTask" << task->Pos().X << "," << task->Pos().Y;
    MAP_TRACE << "EnqueueCacheTask" << task->Pos().X << "," << task->Pos().Y;
    {
        QMutexLocker locker(&queueMutex);
        tasks.enqueue(task);
        if (workerActive) {
            MAP_TRACE << "Wake Thread";
            wake.wakeAll();
            return;
        }
        workerActive = true;
    }
    MAP_TRACE << "Start Thread";
    // A worker that has just decided to end may still be returning from run();
    // start() would do nothing until it is gone, so wait for it first.
    QMutexLocker starter(&startMutex);
    wait();
    start(QThread::NormalPriority);
}

void TileCacheQueue::run()
{
    MAP_TRACE << "Cache Engine Start";
    QMutexLocker locker(&queueMutex);
    for (;;) {
        MAP_TRACE << "Cache";
        if (!tasks.isEmpty()) {
            CacheTask *task = tasks.dequeue();
            const int pauseUs = m_timings.pauseAfterWriteUs;
            writing = true;
            locker.unlock();
            MAP_TRACE << "Cache engine Put:" << task->Pos().X << "," << task->Pos().Y;
            // Without a tile database (none was asked for) there is nothing
            // to keep and nothing lost.
            TileDatabase &database = DiskCache::Instance()->tileDatabase;
            const bool wanted = database.IsEnabled();
            const bool stored =
                wanted && database.StoreImage(task->Image(), task->Type(), task->Pos(), task->Zoom);
            if (wanted && !stored)
                MAP_TRACE << "Cache engine: tile not stored" << task->Pos().X << "," << task->Pos().Y;
            if (pauseUs > 0)
                QThread::usleep(ulong(pauseUs));
            delete task;
            locker.relock();
            if (wanted)
                ++(stored ? counts.stored : counts.notStored);
            writing = false;
            if (tasks.isEmpty())
                written.wakeAll();
            continue;
        }
        if (finishing)
            break;
        MAP_TRACE << "Cache engine BEGIN WAIT";
        // The wait releases queueMutex, so an enqueuer either queued before the
        // emptiness check above or finds us waiting: no wake-up is lost.
        if (wake.wait(&queueMutex, QDeadlineTimer(m_timings.idleEndMs))) {
            MAP_TRACE << "Cache Engine DID NOT TimeOut";
            continue;
        }
        MAP_TRACE << "Cache Engine TimeOut";
        if (!tasks.isEmpty()) {
            MAP_TRACE << "Cache Engine DID NOT TimeOut";
            continue;
        }
        break;
    }
    // Decided under the same mutex the enqueuers take: from here on an enqueue
    // starts a new worker instead of waking this one.
    workerActive = false;
    const std::function<void()> hook = endingHook;
    locker.unlock();
    MAP_TRACE << "Cache Engine Stopped";
    if (hook)
        hook();
}

} // namespace core
