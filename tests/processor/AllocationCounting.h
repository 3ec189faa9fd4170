#pragma once

#include <cstdint>

/** Counts the calls of the global allocation functions (operator new and delete in all their
    forms, malloc, calloc, realloc, free, aligned_alloc, posix_memalign) that the current thread
    makes between start and stop. Other threads are never counted. */
namespace allocationcounting
{
    void start();

    /** Stops counting and returns the calls counted since start. */
    std::int64_t stop();

    /** The calls that fn makes on this thread. */
    template <typename Function>
    std::int64_t callsDuring (Function&& fn)
    {
        start();
        fn();
        return stop();
    }
}  // namespace allocationcounting
