#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    const juce::File bundle { CALDERVANE_VST3_BUNDLE };

    juce::OwnedArray<juce::PluginDescription> describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        return types;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        auto types = describeBundle();

        if (types.size() != 1)
            return {};

        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());

        juce::String error;
        return formats.createPluginInstance (*types.getFirst(), 44100.0, 512, error);
    }

    juce::uint32 fourCharCode (const char* code)
    {
        return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
               | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
    }

    // Normalised parameter values, worked out from each parameter's range the way a host sees them.
    float linear (float value, float start, float end)
    {
        return (value - start) / (end - start);
    }

    float skewed (float value, float start, float end, float skew)
    {
        return std::pow (linear (value, start, end), skew);
    }

    float choice (int index, int numChoices)
    {
        return (float) index / (float) (numChoices - 1);
    }

    constexpr float onValue = 1.0f;
    constexpr float offValue = 0.0f;

    // JUCE's step count of a parameter without steps of its own.
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();

    struct ParameterRow
    {
        const char* name;
        float defaultValue;
        const char* defaultText;
        int numSteps;
    };

    // JUCE prints a choice as its name, a switch as "Off" or "On", and a float with as many
    // decimals as its step needs: none for whole steps, one for 0.1 and 0.5, two for 0.01. Choices
    // and switches reach the host as lists of steps, floats as continuous values. The VST3 client
    // appends its own "Bypass" switch after the processor's parameters.
    const ParameterRow parameterTable[] {
        { "Mode", choice (0, 2), "REVERB", 2 },
        { "Length / Repeats", linear (8.0f, 1.0f, 16.0f), "8", continuous },
        { "Grid", choice (2, 4), "1/16", 4 },
        { "Dotted", offValue, "Off", 2 },
        { "Triplet", offValue, "Off", 2 },
        { "Character", choice (0, 5), "CLASSIC", 5 },
        { "Swell", linear (0.5f, 0.0f, 1.0f), "0.50", continuous },
        { "Tone", linear (0.0f, -1.0f, 1.0f), "0.00", continuous },
        { "Width", linear (1.0f, 0.0f, 2.0f), "1.00", continuous },
        { "Drive", linear (0.0f, 0.0f, 1.0f), "0.00", continuous },
        { "Include Word", offValue, "Off", 2 },
        { "Level", linear (-1.0f, -24.0f, 0.0f), "-1.0", continuous },
        { "BPM", linear (140.0f, 60.0f, 200.0f), "140.0", continuous },
        { "Sync", onValue, "On", 2 },
        { "Word Length", skewed (350.0f, 40.0f, 1500.0f, 0.5f), "350", continuous },
        { "Bypass", offValue, "Off", 2 },
    };

    constexpr float normalisedTolerance = 1.0e-6f;

    juce::String textOf (const juce::AudioProcessorParameter& parameter, float normalisedValue)
    {
        return parameter.getText (normalisedValue, 1024);
    }

    juce::String nameOf (const juce::AudioChannelSet& channels)
    {
        return channels.isDisabled() ? "disabled" : channels.getDescription();
    }

    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }

    //==============================================================================
    juce::uint32 bitsOf (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    float fromBits (juce::uint32 bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // Values a host may hand over that arithmetic would alter: quiet and signalling not-a-numbers
    // with payloads and both signs, infinities, denormals, signed zero and the ends of the range.
    const juce::uint32 awkwardBits[] {
        0x7fc00000u, 0xffc00000u, 0x7fc12345u, 0xffe54321u, 0x7f800001u, 0x7fa5a5a5u,
        0xff800abcu, 0x7f800000u, 0xff800000u, 0x00000001u, 0x807fffffu, 0x00400000u,
        0x80000001u, 0x80000000u, 0x7f7fffffu, 0xff7fffffu, 0x00800000u,
    };

    // Each channel mixes ordinary audio, large values and runs of awkward values at positions that
    // fall on block edges for some block sizes and inside blocks for others.
    std::vector<float> makeAwkwardSignal (int numSamples, int channel)
    {
        constexpr int numAwkward = (int) (sizeof (awkwardBits) / sizeof (awkwardBits[0]));
        std::vector<float> signal ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            auto value = 0.6f * std::sin (0.013f * (float) i * (float) (channel + 1));

            if (i % 7 == 3 || i % 512 < 3)
                value = fromBits (awkwardBits[(i / 7 + channel * 5) % numAwkward]);
            else if (i % 13 == 5)
                value = (i % 2 == 0 ? 1.0e30f : -3.0e38f);
            else if (i % 29 == 11)
                value = 1.0e-40f * (float) (channel + 1);

            signal[(size_t) i] = value;
        }

        return signal;
    }

    //==============================================================================
    class Vst3Host : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
            plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr) << "the VST3 bundle did not load: " << bundle.getFullPathName();
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();

            plugin.reset();
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    //==============================================================================
    TEST_F (Vst3Host, DescribesAStereoEffectWithoutMidi)
    {
        const auto types = describeBundle();
        ASSERT_EQ (types.size(), 1);
        const auto& description = *types.getFirst();

        EXPECT_EQ (description.pluginFormatName, "VST3");
        EXPECT_EQ (description.name, "Caldervane");
        EXPECT_EQ (description.manufacturerName, "Lunoptic");
        EXPECT_EQ (description.version, "1.0.0");
        EXPECT_EQ (description.category, "Fx|Reverb|Delay");
        EXPECT_FALSE (description.isInstrument);
        EXPECT_EQ (description.numInputChannels, 2);
        EXPECT_EQ (description.numOutputChannels, 2);

        // JUCE's client builds the component's class id from two fixed words and the manufacturer
        // and plug-in codes (no VST2 id to replace); JUCE's host hashes the four words into the id.
        juce::uint32 hash = 0;

        for (auto word : { 0xABCDEF01u, 0x9182FAEBu, fourCharCode ("Lnpt"), fourCharCode ("Cldv") })
            hash = hash * 31u + word;

        EXPECT_EQ (description.uniqueId, (int) hash);

        EXPECT_EQ (plugin->getName(), "Caldervane");
        EXPECT_FALSE (plugin->acceptsMidi());
        EXPECT_FALSE (plugin->producesMidi());
        EXPECT_FALSE (plugin->isMidiEffect());

        ASSERT_EQ (plugin->getBusCount (true), 1);
        ASSERT_EQ (plugin->getBusCount (false), 1);
        EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
        const auto stereo = juce::AudioChannelSet::stereo();
        EXPECT_TRUE (plugin->getBusesLayout() == layoutOf (stereo, stereo));
    }

    TEST_F (Vst3Host, ExposesTheParametersInOrderWithTheirDefaults)
    {
        const auto& parameters = plugin->getParameters();
        constexpr int numRows = (int) (sizeof (parameterTable) / sizeof (parameterTable[0]));
        ASSERT_EQ (parameters.size(), numRows);

        for (int i = 0; i < numRows; ++i)
        {
            const auto& row = parameterTable[i];
            const auto& parameter = *parameters[i];
            SCOPED_TRACE (row.name);

            EXPECT_EQ (parameter.getName (1024), row.name);
            EXPECT_NEAR (parameter.getDefaultValue(), row.defaultValue, normalisedTolerance);
            EXPECT_NEAR (parameter.getValue(), row.defaultValue, normalisedTolerance);
            EXPECT_EQ (textOf (parameter, parameter.getDefaultValue()), row.defaultText);
            EXPECT_EQ (parameter.getNumSteps(), row.numSteps);
            EXPECT_EQ (parameter.getLabel(), "");
            EXPECT_TRUE (parameter.isAutomatable());
        }

        EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
    }

    TEST_F (Vst3Host, AcceptsMatchingMonoOrStereoLayoutsOnly)
    {
        const auto disabled = juce::AudioChannelSet::disabled();
        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();
        const auto surround = juce::AudioChannelSet::create5point1();

        // A VST3 bus is never removed, only switched off, and keeps its last arrangement: a host
        // gives the input the output's channels before it switches the input off.
        const struct
        {
            juce::AudioChannelSet input, output, previousInput;
            bool accepted;
        } rows[] {
            { stereo, stereo, stereo, true },      { mono, mono, stereo, true },
            { disabled, stereo, stereo, true },    { disabled, mono, mono, true },
            { stereo, mono, stereo, false },       { mono, stereo, stereo, false },
            { surround, surround, stereo, false }, { stereo, surround, stereo, false },
            { surround, stereo, stereo, false },
        };

        for (const auto& row : rows)
        {
            const auto previous = layoutOf (row.previousInput, row.previousInput);
            const auto layout = layoutOf (row.input, row.output);
            SCOPED_TRACE (nameOf (row.input) + " in, " + nameOf (row.output) + " out");

            ASSERT_TRUE (plugin->setBusesLayout (previous));
            EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), row.accepted);
            EXPECT_EQ (plugin->setBusesLayout (layout), row.accepted);
            EXPECT_TRUE (plugin->getBusesLayout() == (row.accepted ? layout : previous));
        }
    }

    TEST_F (Vst3Host, PassesAudioThroughBitForBit)
    {
        const int blockSizes[] { 1, 17, 512, 4096 };
        const double sampleRates[] { 44100.0, 48000.0 };
        const juce::AudioChannelSet channelSets[] { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() };
        constexpr int numSamples = 2 * 4096 + 100;

        for (const auto& channelSet : channelSets)
        {
            ASSERT_TRUE (plugin->setBusesLayout (layoutOf (channelSet, channelSet)));
            const auto numChannels = channelSet.size();

            for (auto sampleRate : sampleRates)
            {
                for (auto blockSize : blockSizes)
                {
                    SCOPED_TRACE (channelSet.getDescription() + " at " + juce::String (sampleRate) + " Hz in blocks of "
                                  + juce::String (blockSize));

                    std::vector<std::vector<float>> expected, audio;

                    for (int channel = 0; channel < numChannels; ++channel)
                        expected.push_back (makeAwkwardSignal (numSamples, channel));

                    audio = expected;
                    std::vector<float*> channels;

                    for (auto& channel : audio)
                        channels.push_back (channel.data());

                    plugin->prepareToPlay (sampleRate, blockSize);
                    EXPECT_EQ (plugin->getLatencySamples(), 0);
                    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
                    juce::MidiBuffer midi;

                    for (int start = 0; start < numSamples; start += blockSize)
                    {
                        juce::AudioBuffer<float> block (channels.data(), numChannels, start,
                                                        juce::jmin (blockSize, numSamples - start));
                        plugin->processBlock (block, midi);
                    }

                    plugin->releaseResources();

                    for (int channel = 0; channel < numChannels; ++channel)
                    {
                        const auto& in = expected[(size_t) channel];
                        const auto& out = audio[(size_t) channel];

                        if (std::memcmp (in.data(), out.data(), in.size() * sizeof (float)) == 0)
                            continue;

                        size_t i = 0;

                        while (bitsOf (in[i]) == bitsOf (out[i]))
                            ++i;

                        ADD_FAILURE() << "channel " << channel << ", sample " << i << ": in 0x" << std::hex
                                      << bitsOf (in[i]) << ", out 0x" << bitsOf (out[i]);
                    }
                }
            }
        }
    }

    TEST_F (Vst3Host, RestoresParametersFromItsSavedState)
    {
        const struct
        {
            int index;
            float value;
            const char* text;
        } changes[] {
            { 0, choice (1, 2), "DELAY" },
            { 1, linear (12.0f, 1.0f, 16.0f), "12" },
            { 2, choice (0, 4), "1/4" },
            { 4, onValue, "On" },
            { 5, choice (4, 5), "PING-PONG" },
            { 6, linear (0.73f, 0.0f, 1.0f), "0.73" },
            { 7, linear (-0.4f, -1.0f, 1.0f), "-0.40" },
            { 11, linear (-6.5f, -24.0f, 0.0f), "-6.5" },
            { 12, linear (97.5f, 60.0f, 200.0f), "97.5" },
            { 13, offValue, "Off" },
            { 14, skewed (820.0f, 40.0f, 1500.0f, 0.5f), "820" },
            { 15, onValue, "On" },
        };

        const auto& parameters = plugin->getParameters();

        for (const auto& change : changes)
            parameters[change.index]->setValue (change.value);

        // One block carries the changes to the processor, as a playing host would.
        plugin->prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);
        plugin->releaseResources();

        std::vector<float> saved;

        for (auto* parameter : parameters)
            saved.push_back (parameter->getValue());

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        auto restored = loadPlugin();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), (int) state.getSize());

        const auto& restoredParameters = restored->getParameters();
        ASSERT_EQ (restoredParameters.size(), parameters.size());

        const auto matches = [&]
        {
            for (int i = 0; i < restoredParameters.size(); ++i)
                if (std::abs (restoredParameters[i]->getValue() - saved[(size_t) i]) > normalisedTolerance)
                    return false;

            return true;
        };

        // The controller may follow the restored component on a later message: wait, but not forever.
        for (auto deadline = juce::Time::getMillisecondCounter() + 2000;
             ! matches() && juce::Time::getMillisecondCounter() < deadline;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        for (int i = 0; i < restoredParameters.size(); ++i)
        {
            SCOPED_TRACE (parameterTable[i].name);
            EXPECT_NEAR (restoredParameters[i]->getValue(), saved[(size_t) i], normalisedTolerance);
        }

        for (const auto& change : changes)
        {
            const auto& parameter = *restoredParameters[change.index];
            SCOPED_TRACE (parameterTable[change.index].name);
            EXPECT_NEAR (parameter.getValue(), change.value, 1.0e-5f);
            EXPECT_EQ (textOf (parameter, parameter.getValue()), change.text);
        }

        restored->releaseResources();
    }
}  // namespace
