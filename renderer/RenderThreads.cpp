#include "RenderThreads.h"

#include <algorithm>
#include <atomic>

struct RenderThreads::Batch
{
    Batch (int count, const std::function<void (int)>& taskToRun)
        : numTasks (count),
          task (taskToRun)
    {
    }

    const int numTasks;
    const std::function<void (int)>& task;  // the caller's, alive until every task has finished
    std::atomic<int> next { 0 };
    std::atomic<int> unfinished { numTasks };
    std::mutex doneMutex;
    std::condition_variable done;
};

RenderThreads& RenderThreads::shared()
{
    // One worker fewer than the cores: the rendering thread itself is the last one.
    static RenderThreads threads ((int) std::clamp (std::thread::hardware_concurrency(), 1u, 16u) - 1);
    return threads;
}

RenderThreads::RenderThreads (int numWorkers)
{
    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([this] { work(); });
}

RenderThreads::~RenderThreads()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wake.notify_all();

    for (auto& worker : workers)
        worker.join();
}

void RenderThreads::run (int numTasks, const std::function<void (int)>& task)
{
    if (numTasks <= 0)
        return;

    auto batch = std::make_shared<Batch> (numTasks, task);

    if (numTasks > 1 && ! workers.empty())
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            queue.push_back (batch);
        }

        wake.notify_all();
    }

    runTasksOf (*batch);

    std::unique_lock<std::mutex> lock (batch->doneMutex);
    batch->done.wait (lock, [&] { return batch->unfinished.load() == 0; });
}

void RenderThreads::work()
{
    for (;;)
    {
        std::shared_ptr<Batch> batch;

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return stopping || ! queue.empty(); });

            if (stopping)
                return;

            batch = queue.front();

            // A batch whose tasks have all been taken leaves the queue; its last ones may still run.
            if (batch->next.load() >= batch->numTasks)
            {
                queue.pop_front();
                continue;
            }
        }

        runTasksOf (*batch);
    }
}

void RenderThreads::runTasksOf (Batch& batch)
{
    for (auto index = batch.next++; index < batch.numTasks; index = batch.next++)
    {
        batch.task (index);

        if (--batch.unfinished == 0)
        {
            const std::lock_guard<std::mutex> lock (batch.doneMutex);
            batch.done.notify_all();
        }
    }
}
