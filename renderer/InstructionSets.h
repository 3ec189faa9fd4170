#pragma once

/** The instruction sets that the renderer's vector kernels are built for, from the portable form
    up. Every kernel gives the same samples in each; only the speed differs. */
enum class InstructionSet
{
    portable,
    sse2,
    avx2
};

/** The widest set that this CPU runs (portable where no x86 set applies). */
InstructionSet bestInstructionSet();

/** The set that renders use: the best one, unless a test or benchmark chose a narrower one. */
InstructionSet currentInstructionSet();

/** Tests and benchmarks: renders use this set from now on, or the best one where the CPU cannot
    run it. */
void useInstructionSet (InstructionSet set);
