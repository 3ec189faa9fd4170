#include "OggWordFormat.h"

#include "StreamDecodingReader.h"

#include <vorbis/vorbisfile.h>

#include <limits>

namespace
{
    /** Decodes with Debian's libvorbisfile, into floats. */
    class OggWordReader : public StreamDecodingReader
    {
    public:
        explicit OggWordReader (juce::InputStream* stream)
            : StreamDecodingReader (stream, "Ogg-Vorbis file"),
              streamStart (stream->getPosition())
        {
            usesFloatingPointData = true;
            bitsPerSample = 16;  // what JUCE's reader says of the same files

            if (! open())
                return;

            const auto* info = ov_info (&file, -1);

            if (info == nullptr)
                return;

            sampleRate = (double) info->rate;
            numChannels = (unsigned int) juce::jmax (0, info->channels);

            // A stream whose end cannot be found is read until it ends.
            const auto total = ov_pcm_total (&file, -1);
            lengthInSamples = total >= 0 ? (juce::int64) total : std::numeric_limits<juce::int64>::max();
        }

        ~OggWordReader() override
        {
            if (opened)
                ov_clear (&file);
        }

    private:
        bool open()
        {
            const ov_callbacks callbacks { readInput, seekInput, nullptr, tellInput };
            opened = ov_open_callbacks (input, &file, nullptr, 0, callbacks) == 0;
            return opened;
        }

        bool decodeNextBlock() override
        {
            for (;;)
            {
                float** samples = nullptr;
                int link = 0;
                const auto numFrames = ov_read_float (&file, &samples, 4096, &link);

                // A hole is a gap in the pages; the decoder goes on after it.
                if (numFrames == OV_HOLE)
                    continue;

                if (numFrames <= 0)
                    return false;

                // A chained stream whose next link has other channels or another rate ends there.
                const auto* info = ov_info (&file, link);

                if (info == nullptr || info->channels != (int) numChannels || (double) info->rate != sampleRate)
                    return false;

                startBlock ((int) numFrames);

                for (int channel = 0; channel < (int) numChannels; ++channel)
                    storeFloats (channel, samples[channel], (int) numFrames);

                return true;
            }
        }

        // Opened afresh: a seek to the start would be exact only as far as the stream's granule
        // positions are true.
        bool rewind() override
        {
            if (opened)
                ov_clear (&file);

            return input->setPosition (streamStart) && open();
        }

        static size_t readInput (void* buffer, size_t size, size_t count, void* source)
        {
            return size > 0 ? readFrom (streamOf (source), buffer, size * count) / size : 0;
        }

        static int seekInput (void* source, ogg_int64_t offset, int whence)
        {
            return seekWithin (streamOf (source), (juce::int64) offset, whence) >= 0 ? 0 : -1;
        }

        static long tellInput (void* source) { return (long) streamOf (source).getPosition(); }

        juce::int64 streamStart;
        OggVorbis_File file {};
        bool opened = false;
    };
}  // namespace

juce::AudioFormatReader* OggWordFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return StreamDecodingReader::keepIfOpened (std::make_unique<OggWordReader> (stream), deleteStreamIfOpeningFails);
}
