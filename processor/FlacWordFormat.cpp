#include "FlacWordFormat.h"

#include "StreamDecodingReader.h"

#include <FLAC/stream_decoder.h>

#include <limits>

namespace
{
    /** Decodes with Debian's libFLAC. The samples are left-aligned 32-bit integers, as JUCE's
        reader gives them, so that AudioFormatReader converts them to the same floats. */
    class FlacWordReader : public StreamDecodingReader
    {
    public:
        explicit FlacWordReader (juce::InputStream* stream)
            : StreamDecodingReader (stream, "FLAC file"),
              decoder (FLAC__stream_decoder_new())
        {
            if (decoder != nullptr
                && FLAC__stream_decoder_init_stream (decoder, readInput, seekInput, tellInput, lengthOfInput,
                                                     inputEnded, takeFrame, takeStreamInfo, ignoreError, this)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK)
                FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        }

        ~FlacWordReader() override
        {
            if (decoder != nullptr)
                FLAC__stream_decoder_delete (decoder);
        }

    private:
        bool decodeNextBlock() override
        {
            tookFrame = false;

            // A call may only find metadata or skip damaged bytes; each one moves on through the stream.
            while (! tookFrame)
                if (! FLAC__stream_decoder_process_single (decoder)
                    || FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
                    break;

            return tookFrame;
        }

        bool rewind() override
        {
            return FLAC__stream_decoder_reset (decoder) && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        }

        FLAC__StreamDecoderWriteStatus useFrame (const FLAC__Frame& frame, const FLAC__int32* const* samples)
        {
            const auto& header = frame.header;

            // A stream that changes its shape on the way ends there: the word is what came before.
            if (header.channels != numChannels || header.bits_per_sample != bitsPerSample
                || (double) header.sample_rate != sampleRate || header.blocksize == 0)
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

            const auto numFrames = (int) header.blocksize;
            const auto shift = 32 - bitsPerSample;
            startBlock (numFrames);

            for (int channel = 0; channel < (int) numChannels; ++channel)
            {
                auto* block = blockChannel (channel);

                // Shifted unsigned: the bits of JUCE's signed shift, without its undefined behaviour.
                for (int i = 0; i < numFrames; ++i)
                    block[i] = (int) ((juce::uint32) samples[channel][i] << shift);
            }

            tookFrame = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
        {
            // Only the first: a rewind reads it again, and a lowered length must stay lowered.
            if (sampleRate > 0.0)
                return;

            sampleRate = info.sample_rate;
            numChannels = info.channels;
            bitsPerSample = info.bits_per_sample;

            // Without a total the stream is read until it ends.
            lengthInSamples = info.total_samples > 0 ? (juce::int64) info.total_samples
                                                     : std::numeric_limits<juce::int64>::max();
        }

        static FlacWordReader& self (void* client) { return *static_cast<FlacWordReader*> (client); }

        static FLAC__StreamDecoderReadStatus readInput (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                        void* client)
        {
            *bytes = readFrom (*self (client).input, buffer, *bytes);
            return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                              : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        static FLAC__StreamDecoderSeekStatus seekInput (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
        {
            if (offset > (FLAC__uint64) std::numeric_limits<juce::int64>::max()
                || seekWithin (*self (client).input, (juce::int64) offset, SEEK_SET) < 0)
                return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;

            return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
        }

        static FLAC__StreamDecoderTellStatus tellInput (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
        {
            *offset = (FLAC__uint64) self (client).input->getPosition();
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        }

        static FLAC__StreamDecoderLengthStatus lengthOfInput (const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                              void* client)
        {
            const auto total = self (client).input->getTotalLength();

            if (total < 0)
                return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;

            *length = (FLAC__uint64) total;
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        }

        static FLAC__bool inputEnded (const FLAC__StreamDecoder*, void* client)
        {
            return self (client).input->isExhausted();
        }

        static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* client)
        {
            return self (client).useFrame (*frame, buffer);
        }

        static void takeStreamInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
        {
            if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
                self (client).useStreamInfo (metadata->data.stream_info);
        }

        // Damaged frames are skipped by the decoder itself; the word is what it can decode.
        static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

        FLAC__StreamDecoder* decoder;
        bool tookFrame = false;
    };
}  // namespace

juce::AudioFormatReader* FlacWordFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return StreamDecodingReader::keepIfOpened (std::make_unique<FlacWordReader> (stream), deleteStreamIfOpeningFails);
}
