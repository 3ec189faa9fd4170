#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The renderer's worker threads, made once for the whole process on first use and shared by
    every render. A render hands its independent pieces of work to them and takes part itself;
    it returns only when every piece is done. Renders on several threads at once share the
    workers and each waits for its own pieces only. The audio thread never renders. */
class RenderThreads
{
public:
    /** The process's threads, made on the first call. */
    static RenderThreads& shared();

    explicit RenderThreads (int numWorkers);
    ~RenderThreads();

    /** Calls task (0) .. task (numTasks - 1), each once, on the workers and the calling thread,
        and returns when all have returned. Tasks must not depend on each other's order. */
    void run (int numTasks, const std::function<void (int)>& task);

    /** The threads that take part in a run: the workers and the caller. */
    int numThreads() const { return (int) workers.size() + 1; }

private:
    struct Batch;

    void work();
    static void runTasksOf (Batch& batch);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Batch>> queue;
    bool stopping = false;
    std::vector<std::thread> workers;
};
