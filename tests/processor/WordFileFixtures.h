#pragma once

#include "PeakMemory.h"
#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

/** Hostile and unusual word files, made at test time: headers written byte by byte, files made by
    Debian's encoders, and the limits a load must keep (time, memory). */
namespace wordfiles
{
    /** Runs a command line tool to its end; true when it exited with 0. */
    inline bool runTool (const juce::StringArray& arguments)
    {
        juce::ChildProcess tool;

        if (! tool.start (arguments, juce::ChildProcess::wantStdErr))
            return false;

        const auto output = tool.readAllProcessOutput();
        const auto exitCode = tool.getExitCode();

        if (exitCode != 0)
            ADD_FAILURE() << arguments.joinIntoString (" ") << ": " << output;

        return exitCode == 0;
    }

    inline juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
        return file;
    }

    inline juce::MemoryBlock fileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes;
    }

    /** Bytes that ramp through every value, so that a read of them is never silent. */
    inline juce::MemoryBlock rampBytes (size_t size)
    {
        juce::MemoryBlock bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) (i * 37 + 11);

        return bytes;
    }

    /** The "fmt " chunk of a WAV, its 16-byte form: every field as given, so that any can lie. */
    inline void writeFmtChunk (juce::MemoryOutputStream& out, int formatTag, int numChannels, int sampleRate,
                               juce::uint32 byteRate, int blockAlign, int bitsPerSample)
    {
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) numChannels);
        out.writeInt (sampleRate);
        out.writeInt ((int) byteRate);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bitsPerSample);
    }

    /** The bytes per second of PCM frames of blockAlign bytes, wrapping as a 32-bit field would. */
    inline juce::uint32 pcmByteRate (int sampleRate, int blockAlign)
    {
        return (juce::uint32) sampleRate * (juce::uint32) blockAlign;
    }

    /** A RIFF WAV of formatTag whose data chunk claims dataBytes and holds payload. */
    inline juce::MemoryBlock wavFile (int formatTag, int numChannels, int bitsPerSample, int sampleRate,
                                      juce::uint32 byteRate, juce::uint32 dataBytes, const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + payload.getSize()));
        out.write ("WAVE", 4);
        writeFmtChunk (out, formatTag, numChannels, sampleRate, byteRate, numChannels * bitsPerSample / 8,
                       bitsPerSample);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        out << payload;
        return out.getMemoryBlock();
    }

    /** A RIFF WAV of PCM (format tag 1) whose data chunk claims dataBytes and holds payload. */
    inline juce::MemoryBlock wavFile (int numChannels, int bitsPerSample, int sampleRate, juce::uint32 dataBytes,
                                      const juce::MemoryBlock& payload)
    {
        return wavFile (1, numChannels, bitsPerSample, sampleRate,
                        pcmByteRate (sampleRate, numChannels * bitsPerSample / 8), dataBytes, payload);
    }

    /** A WAV whose format tag says Ogg Vorbis (mode 1) and whose data chunk is an Ogg stream. */
    inline juce::MemoryBlock wavWrappedOgg (const juce::MemoryBlock& ogg)
    {
        return wavFile (0x674f, 2, 16, 44100, 16000, (juce::uint32) ogg.getSize(), ogg);
    }

    /** An RF64 WAV whose ds64 chunk claims dataBytes and whose data chunk holds payload. */
    inline juce::MemoryBlock rf64File (int numChannels, int bitsPerSample, int sampleRate, juce::int64 dataBytes,
                                       const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = numChannels * bitsPerSample / 8;
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVEds64", 8);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) ((juce::uint64) dataBytes + 72));  // the RIFF size, wrapping as the header would
        out.writeInt64 (dataBytes);
        out.writeInt64 (dataBytes / blockAlign);
        out.writeInt (0);
        writeFmtChunk (out, 1, numChannels, sampleRate, pcmByteRate (sampleRate, blockAlign), blockAlign,
                       bitsPerSample);
        out.write ("data", 4);
        out.writeInt (-1);
        out << payload;
        return out.getMemoryBlock();
    }

    /** An AIFF-C of uncompressed big-endian samples ("NONE") whose COMM chunk claims numFrames
        frames of bitsField bits (written as is, so that any 16-bit pattern can be tried). The sound
        chunk comes first, as AIFF allows, so that the frame count is the COMM chunk's alone. */
    inline juce::MemoryBlock aiffcFile (int numChannels, juce::uint16 bitsField, int numFrames,
                                        const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream comm;
        comm.writeShortBigEndian ((short) numChannels);
        comm.writeIntBigEndian (numFrames);
        comm.writeShortBigEndian ((short) bitsField);

        // 44100 as an 80-bit extended float: exponent 16383 + 15, mantissa 44100 << 16.
        const unsigned char rate[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        comm.write (rate, sizeof (rate));
        comm.write ("NONE", 4);
        comm.writeByte (0);  // an empty compression name, padded to an even size
        comm.writeByte (0);

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + 16 + payload.getSize() + 8 + comm.getDataSize()));
        out.write ("AIFC", 4);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + payload.getSize()));
        out.writeIntBigEndian (0);  // offset
        out.writeIntBigEndian (0);  // block size
        out << payload;
        out.write ("COMM", 4);
        out.writeIntBigEndian ((int) comm.getDataSize());
        out << comm.getMemoryBlock();
        return out.getMemoryBlock();
    }

    /** A WAV or AIFF file with one more chunk at its end, which claims claimedLength bytes and holds
        content; the file's outer size counts the chunk's header and content. */
    inline juce::MemoryBlock withTrailingChunk (const juce::MemoryBlock& file, const char* type,
                                                juce::uint32 claimedLength, const juce::MemoryBlock& content)
    {
        const auto bigEndian = std::memcmp (file.getData(), "FORM", 4) == 0;
        juce::MemoryOutputStream out;
        out << file;
        out.write (type, 4);
        out.writeInt (bigEndian ? (int) juce::ByteOrder::swap (claimedLength) : (int) claimedLength);
        out << content;
        auto bytes = out.getMemoryBlock();

        const auto outerSize = (juce::uint32) bytes.getSize() - 8;
        const auto stored = bigEndian ? juce::ByteOrder::swapIfLittleEndian (outerSize)
                                      : juce::ByteOrder::swapIfBigEndian (outerSize);
        std::memcpy (static_cast<char*> (bytes.getData()) + 4, &stored, 4);
        return bytes;
    }

    /** Patches the total-samples field (36 bits) of a FLAC stream's STREAMINFO, which follows the
        "fLaC" marker and the block header. */
    inline void claimFlacLength (juce::MemoryBlock& flac, juce::uint64 totalSamples)
    {
        auto* info = static_cast<juce::uint8*> (flac.getData()) + 8;
        info[13] = (juce::uint8) ((info[13] & 0xf0) | ((totalSamples >> 32) & 0x0f));

        for (int i = 0; i < 4; ++i)
            info[14 + i] = (juce::uint8) (totalSamples >> (8 * (3 - i)));
    }

    /** The CRC of an Ogg page: polynomial 0x04c11db7, not reflected, starting from 0. */
    inline juce::uint32 oggPageCrc (const juce::uint8* page, size_t size)
    {
        juce::uint32 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (juce::uint32) page[i] << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    /** Gives the last page of an Ogg stream another granule position, with a CRC that matches:
        the length that a reader takes from the stream's end. */
    inline void claimOggLength (juce::MemoryBlock& ogg, juce::int64 granule)
    {
        auto* bytes = static_cast<juce::uint8*> (ogg.getData());
        auto last = ogg.getSize() - 27;

        while (last > 0 && std::memcmp (bytes + last, "OggS", 4) != 0)
            --last;

        auto* page = bytes + last;
        auto size = (size_t) 27 + page[26];

        for (int i = 0; i < page[26]; ++i)
            size += page[27 + i];

        for (int i = 0; i < 8; ++i)
            page[6 + i] = (juce::uint8) ((juce::uint64) granule >> (8 * i));

        std::memset (page + 22, 0, 4);
        const auto crc = oggPageCrc (page, size);

        for (int i = 0; i < 4; ++i)
            page[22 + i] = (juce::uint8) (crc >> (8 * i));
    }

    /** A way by which a file becomes the word of a processor that has none: true when it did. */
    struct Road
    {
        const char* what;
        bool (*load) (CaldervaneProcessor&, const juce::File&);
    };

    inline bool dropFile (CaldervaneProcessor& processor, const juce::File& file)
    {
        return processor.loadSourceFile (file, true);
    }

    /** A project whose "sourcePath" names the file and that embeds no word. */
    inline bool openProjectNaming (CaldervaneProcessor& processor, const juce::File& file)
    {
        auto tree = proctest::savedTree (processor);
        tree.setProperty (SavedStateKeys::sourcePath, file.getFullPathName(), nullptr);
        proctest::restoreState (processor, tree);
        processor.handleAsyncUpdate();  // off the message thread the restore waits for the loop
        return processor.source.getNumSamples() > 0;
    }

    inline const Road roads[] = { { "dropped", dropFile }, { "named by a project", openProjectNaming } };

    /** Runs work on a thread of its own and waits up to limit for it. A hang fails the test but
        cannot be stopped: the thread is left to spin with everything it needs owned by work. */
    inline bool finishesWithin (std::chrono::seconds limit, std::function<void()> work)
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();

        std::thread worker (
            [done, work = std::move (work)]
            {
                work();
                done->set_value();
            });

        const auto inTime = finished.wait_for (limit) == std::future_status::ready;

        // Joined, the thread lets go of what work shares with the caller before the caller does,
        // so a processor is never destroyed on it, nor while JUCE shuts down after the last test.
        if (inTime)
            worker.join();
        else
            worker.detach();

        return inTime;
    }

    /** The most resident memory that loading a file whose header lies may need: far below what the
        header claims. */
    constexpr std::int64_t loadMemoryBoundBytes = 64 * 1024 * 1024;

    /** Runs load; true when it loaded. It fails the test where the load's peak resident memory
        reached loadMemoryBoundBytes, or could not be measured at all. */
    inline bool loadsWithinMemoryBound (const std::function<bool()>& load)
    {
        bool loaded = false;
        const auto peak = memorycheck::peakBytesDuring ([&] { loaded = load(); });

        if (peak.has_value())
            EXPECT_LT (*peak, loadMemoryBoundBytes);
        else
            ADD_FAILURE() << "the peak resident memory of the load could not be measured";

        return loaded;
    }
}  // namespace wordfiles
