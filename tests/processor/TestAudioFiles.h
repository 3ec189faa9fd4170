#pragma once

#include "ProcessorTestHelpers.h"
#include "SampleComparisons.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

/** Word files written at test time: nothing recorded is kept in the repository. */
namespace proctest
{
    /** A folder of its own under the temp folder, removed with everything in it. */
    struct TempFolder
    {
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        juce::File folder = juce::File::createTempFile ("words");
    };

    /** Writes buffer (any number of channels) in the format that the file's extension names. */
    inline bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                int bitsPerSample = 24)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());

        if (format == nullptr)
            return false;

        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** Decaying tone bursts starting at the given seconds, with silence between: onsets that the
        analysis finds where they were put. Channel c has amplitude 0.5 / (c + 1). */
    inline juce::AudioBuffer<float> burstWord (double sampleRate, double seconds, std::initializer_list<double> starts,
                                               int numChannels = 2, float amplitude = 0.5f)
    {
        const auto numSamples = (int) (sampleRate * seconds);
        auto buffer = makeSignal (numChannels, numSamples, [] (int, int) { return 0.0f; });

        for (auto start : starts)
        {
            const auto first = (int) (start * sampleRate);
            const auto length = juce::jmin (numSamples - first, (int) (0.15 * sampleRate));

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (channel, first + i,
                                      amplitude / (float) (channel + 1) * std::exp (-6.0f * (float) i / (float) length)
                                          * std::sin (0.06f * (float) i));
        }

        return buffer;
    }

    /** The full saved state of a processor. */
    inline juce::MemoryBlock savedState (CaldervaneProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    inline juce::ValueTree savedTree (CaldervaneProcessor& processor)
    {
        const auto state = savedState (processor);
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    }

    /** A tree in the binary form that hosts hand to setStateInformation. */
    inline juce::MemoryBlock stateBytes (const juce::ValueTree& tree)
    {
        juce::MemoryBlock bytes;

        {
            juce::MemoryOutputStream stream (bytes, false);
            tree.writeToStream (stream);
        }

        return bytes;
    }

    /** Loads a tree as a host loads a project, on the calling thread. */
    inline void restoreState (CaldervaneProcessor& processor, const juce::ValueTree& tree)
    {
        const auto bytes = stateBytes (tree);
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    /** A stereo buffer as a complete 2-channel, 24-bit FLAC stream: the form in which a saved
        state embeds its word. The stream's own rate is only its header's. */
    inline juce::MemoryBlock flacStream (const juce::AudioBuffer<float>& stereo, double sampleRate = 44100.0)
    {
        juce::MemoryBlock block;
        juce::FlacAudioFormat flac;
        auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

        if (writer == nullptr)
            return {};

        stream.release();
        writer->writeFromAudioSampleBuffer (stereo, 0, stereo.getNumSamples());
        writer.reset();  // finishes the stream
        return block;
    }

    /** Every sample of a reader's file, in the reader's own channels, from its start; an empty
        buffer when the read fails. */
    inline juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
        buffer.clear();

        if (! reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
            return {};

        return buffer;
    }

    /** Every sample of every channel of a FLAC stream; an empty buffer when it does not open. */
    inline juce::AudioBuffer<float> readFlac (const juce::MemoryBlock& block)
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> reader (
            flac.createReaderFor (new juce::MemoryInputStream (block, false), true));

        if (reader == nullptr)
            return {};

        return readAll (*reader);
    }

    using samplecheck::maxDifference;

    /** Counts the change messages of a processor: no message loop runs, so the pending one is
        delivered on request. */
    struct ChangeCounter : juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& source)
            : broadcaster (source)
        {
            broadcaster.addChangeListener (this);
        }

        ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

        /** All messages delivered so far. */
        int delivered()
        {
            broadcaster.dispatchPendingMessages();
            return count;
        }

        /** True when a message was sent since the last call. */
        bool sent()
        {
            const auto before = count;
            return delivered() > before;
        }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };

    /** Runs work on this thread. If it has not returned within 5 s, a guard thread keeps opening
        path for writing, which lets a read blocked on a FIFO there see its end, so that a hang
        fails the test instead of stopping the suite. True when work returned in time. */
    inline bool returnsPromptly (const juce::File& path, const std::function<void()>& work)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        std::atomic<bool> blocked { false };

        std::thread guard (
            [&]
            {
                if (finished.wait_for (std::chrono::seconds (5)) == std::future_status::ready)
                    return;

                blocked = true;

                do
                {
                    const auto fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                    if (fd >= 0)
                        ::close (fd);
                } while (finished.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready);
            });

        work();
        done.set_value();
        guard.join();
        return ! blocked;
    }

    /** One step of a 24-bit sample: what a round trip through the stored FLAC may cost at gain 1. */
    constexpr float lsb24 = 1.0f / 8388608.0f;
}  // namespace proctest
