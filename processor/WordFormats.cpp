#include "WordFormats.h"

#include "ChunkHidingStream.h"
#include "FlacWordFormat.h"
#include "Mp3WordFormat.h"
#include "OggWordFormat.h"
#include "UncompressedLayout.h"

namespace
{
    /** JUCE's WAV and AIFF readers convert samples of 8, 16, 24 and 32 bits and write nothing at
        all for any other depth; they read through a buffer of 5760 bytes, and a frame wider than
        that makes them read no frame at all, forever. 256 channels of 32 bits fit with room. */
    bool isConvertible (const juce::AudioFormatReader& reader)
    {
        constexpr unsigned int maxChannels = 256;
        const auto bits = reader.bitsPerSample;
        return reader.numChannels >= 1 && reader.numChannels <= maxChannels
               && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    }

    /** The stream that the reader read through its ChunkHidingStream, given back, with the reader
        and the hiding stream deleted. */
    juce::InputStream* hiddenSourceOf (std::unique_ptr<juce::AudioFormatReader> reader)
    {
        std::unique_ptr<juce::InputStream> hiding (reader->input);
        reader->input = nullptr;
        return static_cast<ChunkHidingStream&> (*hiding).releaseSource();
    }

    /** WAV or AIFF through JUCE's reader, which trusts every count in the header: only once the
        walk of the header found it usable, with the metadata hidden from it, and with the length
        cut to the frames that the stream holds after the start of the sound. */
    template <typename JuceFormat, UncompressedLayout (*walkHeader) (juce::InputStream&)>
    class UncompressedWordFormat : public JuceFormat
    {
    public:
        juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
        {
            const auto start = stream->getPosition();
            auto layout = walkHeader (*stream);

            if (! layout.usable)
                return refuse (stream, deleteStreamIfOpeningFails);

            auto hiding = std::make_unique<ChunkHidingStream> (std::unique_ptr<juce::InputStream> (stream),
                                                               std::move (layout.metadataTypes));
            std::unique_ptr<juce::AudioFormatReader> reader (JuceFormat::createReaderFor (hiding.get(), false));

            if (reader == nullptr)
                return refuse (hiding->releaseSource(), deleteStreamIfOpeningFails);

            hiding.release();  // the reader's now

            // A WAV that wraps an Ogg Vorbis stream comes back as JUCE's own Ogg reader: ours reads
            // the stream instead.
            if (reader->getFormatName() != this->getFormatName())
            {
                auto* source = hiddenSourceOf (std::move (reader));
                source->setPosition (start);
                return OggWordFormat().createReaderFor (source, deleteStreamIfOpeningFails);
            }

            if (! isConvertible (*reader))
                return refuse (hiddenSourceOf (std::move (reader)), deleteStreamIfOpeningFails);

            const auto frameBytes = (juce::int64) (reader->numChannels * reader->bitsPerSample / 8);
            const auto framesHeld = (stream->getTotalLength() - layout.dataStart) / frameBytes;
            reader->lengthInSamples = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, framesHeld),
                                                    reader->lengthInSamples);
            return reader.release();
        }

    private:
        static juce::AudioFormatReader* refuse (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
        {
            if (deleteStreamIfOpeningFails)
                delete stream;

            return nullptr;
        }
    };
}  // namespace

void registerWordFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new UncompressedWordFormat<juce::WavAudioFormat, walkWavHeader>(), true);
    formats.registerFormat (new UncompressedWordFormat<juce::AiffAudioFormat, walkAiffHeader>(), false);
    formats.registerFormat (new FlacWordFormat(), false);
    formats.registerFormat (new OggWordFormat(), false);
    formats.registerFormat (new Mp3WordFormat(), false);
}
