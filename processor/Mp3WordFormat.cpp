#include "Mp3WordFormat.h"

#include "StreamDecodingReader.h"

#include <mpg123.h>

namespace
{
    /** Older libmpg123 versions set up process-wide tables in mpg123_init: once, from any thread. */
    bool libraryReady()
    {
        static const bool ready = mpg123_init() == MPG123_OK;
        return ready;
    }

    /** Decodes into floats, the whole stream at the one format of its first frame. */
    class Mp3WordReader : public StreamDecodingReader
    {
    public:
        explicit Mp3WordReader (juce::InputStream* stream)
            : StreamDecodingReader (stream, "MP3 file"),
              handle (libraryReady() ? mpg123_new (nullptr, nullptr) : nullptr)
        {
            usesFloatingPointData = true;
            bitsPerSample = 32;

            long rate = 0;
            int channels = 0;

            if (handle == nullptr || ! open (rate, channels))
                return;

            // Scanned, the length is that of the frames really there; with gapless decoding it
            // leaves out the encoder's delay and padding, which the decoded samples leave out too.
            const auto length = mpg123_scan (handle) == MPG123_OK ? mpg123_length (handle) : (off_t) MPG123_ERR;

            if (length <= 0)
                return;

            sampleRate = (double) rate;
            numChannels = (unsigned int) channels;
            lengthInSamples = (juce::int64) length;
        }

        ~Mp3WordReader() override
        {
            if (handle != nullptr)
                mpg123_delete (handle);
        }

    private:
        bool open (long& rate, int& channels)
        {
            int encoding = 0;

            // A "Frankenstein" stream, other MPEG streams appended to the first, ends where the
            // first does.
            if (mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0.0)
                    != MPG123_OK
                || mpg123_format_none (handle) != MPG123_OK
                || mpg123_format2 (handle, 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK
                || mpg123_replace_reader_handle (handle, readInput, seekInput, nullptr) != MPG123_OK
                || mpg123_open_handle (handle, input) != MPG123_OK
                || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
                || encoding != MPG123_ENC_FLOAT_32 || (channels != 1 && channels != 2) || rate <= 0)
                return false;

            // The format stays the first frame's: the library converts what it can to it.
            return mpg123_format_none (handle) == MPG123_OK
                   && mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32) == MPG123_OK;
        }

        bool decodeNextBlock() override
        {
            const auto frameBytes = sizeof (float) * numChannels;

            for (;;)
            {
                size_t bytes = 0;
                const auto result = mpg123_read (handle, interleaved.data(), frameBytes * framesPerRead, &bytes);
                const auto numFrames = (int) (bytes / frameBytes);

                if (numFrames > 0)
                {
                    startBlock (numFrames);

                    using Samples = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;
                    juce::AudioData::deinterleaveSamples (
                        juce::AudioData::InterleavedSource<Samples> { interleaved.data(), (int) numChannels },
                        juce::AudioData::NonInterleavedDest<Samples> { planar.getArrayOfWritePointers(),
                                                                       (int) numChannels },
                        numFrames);

                    for (int channel = 0; channel < (int) numChannels; ++channel)
                        storeFloats (channel, planar.getReadPointer (channel), numFrames);

                    return true;
                }

                if (result != MPG123_NEW_FORMAT || ! formatIsUnchanged())
                    return false;
            }
        }

        bool formatIsUnchanged()
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK && (double) rate == sampleRate
                   && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32;
        }

        bool rewind() override { return mpg123_seek (handle, 0, SEEK_SET) == 0; }

        static mpg123_ssize_t readInput (void* source, void* buffer, size_t bytes)
        {
            return (mpg123_ssize_t) readFrom (streamOf (source), buffer, bytes);
        }

        static off_t seekInput (void* source, off_t offset, int whence)
        {
            return (off_t) seekWithin (streamOf (source), (juce::int64) offset, whence);
        }

        mpg123_handle* handle;
        static constexpr size_t framesPerRead = 4608;
        std::vector<float> interleaved = std::vector<float> (2 * framesPerRead);
        juce::AudioBuffer<float> planar { 2, (int) framesPerRead };
    };
}  // namespace

Mp3WordFormat::Mp3WordFormat()
    : juce::AudioFormat ("MP3 file", ".mp3")
{
}

juce::Array<int> Mp3WordFormat::getPossibleSampleRates()
{
    return {};
}
juce::Array<int> Mp3WordFormat::getPossibleBitDepths()
{
    return {};
}
bool Mp3WordFormat::canDoStereo()
{
    return true;
}
bool Mp3WordFormat::canDoMono()
{
    return true;
}
bool Mp3WordFormat::isCompressed()
{
    return true;
}

juce::AudioFormatReader* Mp3WordFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return StreamDecodingReader::keepIfOpened (std::make_unique<Mp3WordReader> (stream), deleteStreamIfOpeningFails);
}

juce::AudioFormatWriter* Mp3WordFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                         const juce::StringPairArray&, int)
{
    return nullptr;
}
