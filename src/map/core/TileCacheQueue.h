#pragma once

#include "CacheTask.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <functional>

namespace core {

// Writes downloaded tiles to the tile database on a thread of its own, so that
// a fetching thread only appends a pointer. The worker starts with the first
// task and ends after an idle interval without work; the next task starts it
// again.
//
// The worker decides to end, and an enqueuer decides whether to wake it or
// start it, under one mutex: a task can neither be left waiting for a worker
// that is on its way out nor miss a wake-up.
class TileCacheQueue : public QThread
{
    Q_OBJECT
public:
    struct Timings {
        int idleEndMs = 4000;       // the worker ends after this long without a task
        int pauseAfterWriteUs = 44; // breathing space for the database after each write
    };

    TileCacheQueue();
    // Writes what is still queued, then ends the worker without waiting out the
    // idle interval.
    ~TileCacheQueue() override;

    void setTimings(const Timings &timings);
    Timings timings() const;

    // Takes ownership of the task.
    void EnqueueCacheTask(CacheTask *task);

    // Tasks not yet taken by the worker.
    int PendingCount() const;

    // What the writes came to: a tile is counted as kept only once the
    // database took it, and one it refused (a full disk, a file that went
    // read-only) is counted as lost. Without a tile database in use nothing
    // is counted.
    struct WriteCounts {
        int stored = 0;
        int notStored = 0;
    };
    WriteCounts Counts() const;

    // Waits until every task enqueued before the call has been written or
    // refused (its count is in Counts()).
    void WaitForWrites();

    // Test seam: runs on the worker right after it has decided to end, before
    // its thread finishes.
    void setEndingHook(std::function<void()> hook);

protected:
    void run() override;

private:
    mutable QMutex queueMutex;
    QQueue<CacheTask *> tasks;
    QWaitCondition wake;
    bool workerActive = false; // a worker is running or about to start; under queueMutex
    bool finishing = false;    // the destructor asks the worker to end once idle
    bool writing = false;      // the worker holds a dequeued task; under queueMutex
    WriteCounts counts;        // under queueMutex
    QWaitCondition written;    // a task's write ended and nothing is queued
    Timings m_timings;
    std::function<void()> endingHook;
    QMutex startMutex; // one starter at a time: wait for the old worker, start the new
};

} // namespace core
