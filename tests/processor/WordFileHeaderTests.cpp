#include "WordFileFixtures.h"
#include "WordReading.h"

using namespace proctest;
using namespace wordfiles;

namespace
{
    struct HeaderCase
    {
        const char* what;
        const char* fileName;
        juce::MemoryBlock bytes;
    };
}  // namespace

TEST (WordFileHeaders, FramesWiderThanTheReadersBufferAreRefusedPromptly)
{
    // 108 bytes each: far less than one frame, under a data chunk that claims 4 GiB.
    const HeaderCase cases[] = {
        { "1441 channels of 32 bits", "wide32.wav", wavFile (1441, 32, 8000, 0xffffffffu, rampBytes (64)) },
        { "1921 channels of 24 bits", "wide24.wav", wavFile (1921, 24, 8000, 0xffffffffu, rampBytes (64)) },
        { "2881 channels of 16 bits", "wide16.wav", wavFile (2881, 16, 8000, 0xffffffffu, rampBytes (64)) },
        { "AIFF-C of bit depth 0x8010", "wide.aif", aiffcFile (1, 0x8010, 100000, rampBytes (64)) },
    };

    for (const auto& road : roads)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + road.what);
            auto folder = std::make_shared<TempFolder>();
            auto processor = std::make_shared<CaldervaneProcessor>();
            const auto file = writeBytes (folder->file (c.fileName), c.bytes);
            auto accepted = std::make_shared<bool> (true);

            ASSERT_TRUE (finishesWithin (std::chrono::seconds (10), [=] { *accepted = road.load (*processor, file); }));
            EXPECT_FALSE (*accepted);
        }
    }
}

TEST (WordFileHeaders, SizesThatWouldOverflowAreRefused)
{
    // JUCE's reader adds the RF64 sizes to stream positions.
    const HeaderCase cases[] = {
        { "RF64 data of 2^63 - 1 bytes", "huge.wav",
          rf64File (2, 16, 48000, std::numeric_limits<juce::int64>::max(), rampBytes (4000)) },
        { "RF64 data of 2^62 + 1 bytes", "large.wav",
          rf64File (2, 16, 48000, ((juce::int64) 1 << 62) + 1, rampBytes (4000)) },
    };

    for (const auto& road : roads)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + road.what);
            TempFolder folder;
            CaldervaneProcessor processor;
            EXPECT_FALSE (road.load (processor, writeBytes (folder.file (c.fileName), c.bytes)));
        }
    }
}

TEST (WordFileHeaders, MetadataIsNeitherAllocatedAsClaimedNorReadPastItsEnd)
{
    const auto wav = wavFile (2, 16, 44100, 4000, rampBytes (4000));
    const auto aiff = aiffcFile (2, 16, 1000, rampBytes (4000));

    // JUCE's tag walk over an Apple loop "cate" chunk reads three bytes at a time, and a tag
    // starting at the block's last byte reads past it.
    auto tags = rampBytes (56);
    tags[4] = 0;
    tags[54] = 'A';

    struct Case
    {
        const char* what;
        const char* fileName;
        juce::MemoryBlock plain, withChunk;
    };

    // JUCE allocates the first ones at the length they claim.
    const Case cases[] = {
        { "WAV cue chunk claiming 3.75 GiB", "cue.wav", wav,
          withTrailingChunk (wav, "cue ", 0xf0000000u, rampBytes (16)) },
        { "WAV bext chunk claiming 3.75 GiB", "bext.wav", wav,
          withTrailingChunk (wav, "bext", 0xf0000000u, rampBytes (16)) },
        { "WAV smpl chunk claiming 3.75 GiB", "smpl.wav", wav,
          withTrailingChunk (wav, "smpl", 0xf0000000u, rampBytes (16)) },
        { "WAV inst chunk claiming 3.75 GiB", "inst.wav", wav,
          withTrailingChunk (wav, "inst", 0xf0000000u, rampBytes (16)) },
        { "AIFF INST chunk claiming 3.75 GiB", "inst.aif", aiff,
          withTrailingChunk (aiff, "INST", 0xf0000000u, rampBytes (16)) },
        { "AIFF cate chunk with a tag at its last byte", "cate.aif", aiff, withTrailingChunk (aiff, "cate", 55, tags) },
        { "WAV cue chunk of what it holds", "fine.wav", wav, withTrailingChunk (wav, "cue ", 16, rampBytes (16)) },
    };

    for (const auto& road : roads)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + road.what);
            TempFolder folder;

            CaldervaneProcessor plain;
            ASSERT_TRUE (road.load (plain, writeBytes (folder.file (juce::String ("plain ") + c.fileName), c.plain)));

            CaldervaneProcessor processor;
            ASSERT_TRUE (loadsWithinMemoryBound (
                [&] { return road.load (processor, writeBytes (folder.file (c.fileName), c.withChunk)); }));
            EXPECT_EQ (maxDifference (processor.source, plain.source), 0.0f);
        }
    }
}

TEST (WordFileHeaders, OnlyDepthsThatTheReaderConvertsAreTaken)
{
    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        bool taken;
    };

    // Stereo, 4096 bytes of samples each: whole frames for every depth here.
    const auto samples = rampBytes (4096);
    const auto wav = [&] (int bits) { return wavFile (2, bits, 44100, (juce::uint32) samples.getSize(), samples); };
    const auto aiff = [&] (int bits) { return aiffcFile (2, (juce::uint16) bits, 4096 * 8 / (2 * bits), samples); };

    const Case cases[] = {
        { "4.wav", wav (4), false },    { "12.wav", wav (12), false },  { "20.wav", wav (20), false },
        { "7.aif", aiff (7), false },   { "12.aif", aiff (12), false }, { "33.aif", aiff (33), false },
        { "64.aif", aiff (64), false }, { "8.wav", wav (8), true },     { "16.wav", wav (16), true },
        { "24.wav", wav (24), true },   { "32.wav", wav (32), true },   { "8.aif", aiff (8), true },
        { "16.aif", aiff (16), true },  { "24.aif", aiff (24), true },  { "32.aif", aiff (32), true },
    };

    for (const auto& road : roads)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.fileName) + ", " + road.what);
            TempFolder folder;
            CaldervaneProcessor processor;
            EXPECT_EQ (road.load (processor, writeBytes (folder.file (c.fileName), c.bytes)), c.taken);

            // A taken file is the ramp it holds, never silence or leftovers.
            if (c.taken)
            {
                EXPECT_GT (processor.source.getMagnitude (0, processor.source.getNumSamples()), 0.5f);
            }
        }
    }
}

TEST (WordFileHeaders, LengthIsOnlyWhatTheFileHolds)
{
    struct Case
    {
        const char* what;
        const char* fileName;
        juce::MemoryBlock lying, truthful;
        int slack;  // samples a decoder may give beyond the real end: its last block, untrimmed
    };

    const auto payload = rampBytes (956);  // 1 kB files with the WAV header
    const auto stereo = rampBytes (4000);

    TempFolder made;
    // Noise, so that the Ogg stream has many pages: the granule of the first page of audio
    // would mark where the stream starts instead.
    juce::Random random (5);
    const auto word = makeSignal (2, 3 * 44100, [&] (int, int) { return 0.5f * random.nextFloat() - 0.25f; });
    ASSERT_TRUE (writeAudioFile (made.file ("word.flac"), word, 44100.0, 24));
    ASSERT_TRUE (writeAudioFile (made.file ("word.ogg"), word, 44100.0, 16));
    const auto flac = fileBytes (made.file ("word.flac"));
    const auto ogg = fileBytes (made.file ("word.ogg"));
    auto lyingFlac = flac;
    claimFlacLength (lyingFlac, 0xfffffffffull);
    auto unknownFlac = flac;
    claimFlacLength (unknownFlac, 0);  // a total of 0: not known, the stream is read to its end
    auto lyingOgg = ogg;
    claimOggLength (lyingOgg, 0xf0000000ll);

    const Case cases[] = {
        { "8-bit WAV at 384 kHz claiming 4 GiB", "lying8.wav", wavFile (1, 8, 384000, 0xffffffffu, payload),
          wavFile (1, 8, 384000, (juce::uint32) payload.getSize(), payload), 0 },
        { "16-bit WAV at 384 kHz claiming 4 GiB", "lying16.wav", wavFile (1, 16, 384000, 0xffffffffu, payload),
          wavFile (1, 16, 384000, (juce::uint32) payload.getSize(), payload), 0 },
        { "RF64 claiming 1 TiB", "lying.wav", rf64File (2, 16, 48000, (juce::int64) 1 << 40, stereo),
          rf64File (2, 16, 48000, (juce::int64) stereo.getSize(), stereo), 0 },
        { "FLAC claiming 2^36 samples", "lying.flac", lyingFlac, flac, 0 },
        { "FLAC of a length not known", "unknown.flac", unknownFlac, flac, 0 },
        { "Ogg whose last page claims 2^32 samples", "lying.ogg", lyingOgg, ogg, 4096 },
        { "the same Ogg inside a WAV", "lying ogg.wav", wavWrappedOgg (lyingOgg), wavWrappedOgg (ogg), 4096 },
    };

    for (const auto& road : roads)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + road.what);
            TempFolder folder;

            CaldervaneProcessor truthful;
            const auto truthfulFile = folder.file (juce::String ("true ") + c.fileName);
            ASSERT_TRUE (road.load (truthful, writeBytes (truthfulFile, c.truthful)));
            const auto& expected = truthful.source;

            CaldervaneProcessor processor;
            const auto file = writeBytes (folder.file (c.fileName), c.lying);
            ASSERT_TRUE (loadsWithinMemoryBound ([&] { return road.load (processor, file); }));

            // The real audio, all of it, and no tail made up after it.
            const auto& source = processor.source;
            ASSERT_GE (source.getNumSamples(), expected.getNumSamples());
            ASSERT_LE (source.getNumSamples(), expected.getNumSamples() + c.slack);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_EQ (source.getSample (channel, i), expected.getSample (channel, i)) << channel << " " << i;
        }
    }
}

TEST (WordFileHeaders, WhatNoReadWroteIsSilence)
{
    // A reader that reports success and writes nothing, as JUCE's do for a depth they cannot convert.
    struct SilentReader : juce::AudioFormatReader
    {
        SilentReader()
            : juce::AudioFormatReader (nullptr, "silent")
        {
            sampleRate = 44100.0;
            numChannels = 2;
            bitsPerSample = 16;
            lengthInSamples = 1000;
        }

        bool readSamples (int* const*, int, int, juce::int64, int) override { return true; }
    };

    // Memory of the word's size, freed full of a pattern, for the word to be given next.
    {
        juce::AudioBuffer<float> leftover (2, 1000);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (leftover.getWritePointer (channel), 0.75f, 1000);
    }

    SilentReader reader;
    const auto word = readWord (reader);
    ASSERT_EQ (word.getNumSamples(), 1000);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (word.getMagnitude (channel, 0, 1000), 0.0f) << channel;
}
