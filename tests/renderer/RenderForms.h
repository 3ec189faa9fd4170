#pragma once

#include "InstructionSets.h"
#include "LoopPieces.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

/** The forms a render can run in: an instruction set and a way of splitting its loops among the
    render threads. Every form must give the samples of the portable one on the calling thread. */
namespace renderforms
{
    struct Form
    {
        InstructionSet set;
        LoopSplitting splitting;
        std::string name;
    };

    /** The portable set with whole loops on the calling thread: the form the others must match. */
    inline Form reference()
    {
        return { InstructionSet::portable, { false, 0 }, "portable on one thread" };
    }

    /** Every set up to the best one the CPU runs, each with loops whole on the calling thread, in
        their own pieces on the render threads, and in pieces of a few samples on the render
        threads and on the calling thread. */
    inline std::vector<Form> others()
    {
        const char* setNames[] = { "portable", "sse2", "avx2" };
        std::vector<Form> forms;

        for (int set = 0; set <= (int) bestInstructionSet(); ++set)
        {
            const std::string setName = setNames[set];
            const auto instructionSet = (InstructionSet) set;

            if (instructionSet != InstructionSet::portable)
                forms.push_back ({ instructionSet, { false, 0 }, setName + " on one thread" });

            forms.push_back ({ instructionSet, { true, 0 }, setName + " on the render threads" });
            forms.push_back ({ instructionSet, { true, 7 }, setName + " in pieces of 7 on the render threads" });
            forms.push_back ({ instructionSet, { false, 5 }, setName + " in pieces of 5 on one thread" });
        }

        return forms;
    }

    /** Renders use the form while this lives, and the best set on the render threads afterwards. */
    class UsingForm
    {
    public:
        explicit UsingForm (const Form& form)
        {
            useInstructionSet (form.set);
            useLoopSplitting (form.splitting);
        }

        ~UsingForm()
        {
            useInstructionSet (bestInstructionSet());
            useLoopSplitting ({});
        }

        UsingForm (const UsingForm&) = delete;
        UsingForm& operator= (const UsingForm&) = delete;
    };

    /** What a step leaves: its buffer and, for steps that return one, a number. */
    struct Result
    {
        juce::AudioBuffer<float> samples;
        float value = 0.0f;
    };

    /** Runs step in every form and expects each result bit for bit as in the reference form. */
    inline void expectEveryFormMatches (const std::string& what, const std::function<Result()>& step)
    {
        const auto expected = [&]
        {
            const UsingForm chosen (reference());
            return step();
        }();

        for (const auto& form : others())
        {
            const UsingForm chosen (form);
            const auto result = step();
            EXPECT_TRUE (testsignals::bitIdentical (result.samples, expected.samples)) << what << ", " << form.name;
            EXPECT_EQ (std::memcmp (&result.value, &expected.value, sizeof (float)), 0)
                << what << ", " << form.name << ": " << result.value << " against " << expected.value;
        }
    }
}
