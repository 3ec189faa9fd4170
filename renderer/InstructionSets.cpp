#include "InstructionSets.h"

#include <atomic>

namespace
{
    std::atomic<InstructionSet>& chosen()
    {
        static std::atomic<InstructionSet> set { bestInstructionSet() };
        return set;
    }
}  // namespace

InstructionSet bestInstructionSet()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports ("avx2"))
        return InstructionSet::avx2;

    return __builtin_cpu_supports ("sse2") ? InstructionSet::sse2 : InstructionSet::portable;
#else
    return InstructionSet::portable;
#endif
}

InstructionSet currentInstructionSet()
{
    return chosen().load (std::memory_order_relaxed);
}

void useInstructionSet (InstructionSet set)
{
    chosen().store ((int) set <= (int) bestInstructionSet() ? set : bestInstructionSet(), std::memory_order_relaxed);
}
