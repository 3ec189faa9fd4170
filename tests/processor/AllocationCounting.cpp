#include "AllocationCounting.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own entry points, so that the replacements below forward without calling themselves.
extern "C"
{
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* pointer, size_t size);
    void __libc_free (void* pointer);
    void* __libc_memalign (size_t alignment, size_t size);
}

namespace
{
    // Plain data only: these are touched from inside malloc, before and after main, on every thread.
    thread_local bool counting = false;
    // Keeps its value after stop, until the next start on this thread clears it.
    thread_local std::int64_t calls = 0;

    // Must not allocate: it runs inside malloc, so an allocation here would come back to it
    // without end.
    inline void note() noexcept
    {
        if (counting)
            ++calls;
    }

    // Goes straight to glibc instead of through the malloc below, so that one new counts as one
    // call, not two. A size of 0 becomes 1, because operator new must return a non-null pointer
    // even then.
    void* allocate (std::size_t size)
    {
        note();

        if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
            return pointer;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        note();

        if (auto* pointer = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return pointer;

        throw std::bad_alloc();
    }

    void* allocateNoThrow (std::size_t size) noexcept
    {
        note();
        return __libc_malloc (size == 0 ? 1 : size);
    }

    void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
    {
        note();
        return __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
    }

    // A null pointer is counted too: the number is of calls, not of blocks released.
    void release (void* pointer) noexcept
    {
        note();
        __libc_free (pointer);
    }
}  // namespace

namespace allocationcounting
{
    // Regions don't nest: a second start before stop drops what the first had counted.
    void start()
    {
        calls = 0;
        counting = true;
    }

    std::int64_t stop()
    {
        counting = false;
        return calls;
    }
}  // namespace allocationcounting

//==============================================================================
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        note();
        return __libc_calloc (count, size);
    }

    // Counts as one call even when the block moves, as glibc does its own allocating and freeing
    // inside.
    void* realloc (void* pointer, size_t size) noexcept
    {
        note();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        note();
        __libc_free (pointer);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        note();
        return __libc_memalign (alignment, size);
    }

    // Errors come back as the return value, and *result is then left untouched.
    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        note();

        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 24 & 23 is 16
        // and is refused. Zero would pass that test, but the size comparison has already caught
        // it.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return 22;  // EINVAL

        auto* pointer = __libc_memalign (alignment, size);

        // Null for a size of 0 is not a failure; it is stored and reported as success.
        if (pointer == nullptr && size != 0)
            return 12;  // ENOMEM

        *result = pointer;
        return 0;
    }
}

//==============================================================================
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, alignment);
}

void operator delete (void* pointer) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer) noexcept
{
    release (pointer);
}
void operator delete (void* pointer, std::size_t) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer, std::size_t) noexcept
{
    release (pointer);
}
void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    release (pointer);
}
void operator delete (void* pointer, std::align_val_t) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    release (pointer);
}
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    release (pointer);
}
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (pointer);
}
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (pointer);
}
