#include "UncompressedLayout.h"

namespace
{
    int chunkName (const char* name)
    {
        return (int) juce::ByteOrder::littleEndianInt (name);
    }

    /** Runs the walk and puts the stream back where it was. */
    template <typename Walk>
    UncompressedLayout walkAndReturn (juce::InputStream& stream, Walk walk)
    {
        const auto start = stream.getPosition();
        UncompressedLayout layout;
        layout.usable = walk (layout) && layout.dataStart > 0;
        stream.setPosition (start);
        return layout;
    }
}  // namespace

UncompressedLayout walkWavHeader (juce::InputStream& stream)
{
    return walkAndReturn (stream,
                          [&] (UncompressedLayout& layout)
                          {
                              constexpr auto largest = (juce::int64) 1 << 62;
                              const auto size = stream.getTotalLength();
                              const auto first = stream.readInt();
                              const auto isRF64 = first == chunkName ("RF64");

                              if (! isRF64 && first != chunkName ("RIFF"))
                                  return false;

                              // The RIFF size counts from here; RF64 keeps its sizes in the ds64 chunk.
                              const auto riffLength = (juce::uint32) stream.readInt();
                              const auto startOfRiff = stream.getPosition();
                              auto end = isRF64 ? (juce::uint64) 0 : riffLength + (juce::uint64) startOfRiff;
                              juce::int64 dataLength = 0;

                              if (stream.readInt() != chunkName ("WAVE"))
                                  return false;

                              if (isRF64 && stream.readInt() == chunkName ("ds64"))
                              {
                                  const auto length = (juce::uint32) stream.readInt();

                                  if (length < 28)
                                      return false;

                                  const auto chunkEnd = stream.getPosition() + length + (length & 1);
                                  const auto riffSize = stream.readInt64();
                                  dataLength = stream.readInt64();

                                  if (riffSize >= largest || dataLength >= largest)
                                      return false;

                                  end = (juce::uint64) riffSize + (juce::uint64) startOfRiff;
                                  stream.setPosition (chunkEnd);
                              }

                              while ((juce::uint64) stream.getPosition() < end && stream.getPosition() < size)
                              {
                                  const auto typePosition = stream.getPosition();
                                  const auto type = stream.readInt();
                                  const auto length = (juce::uint32) stream.readInt();
                                  auto chunkEnd = stream.getPosition() + length + (length & 1);

                                  if (type == chunkName ("data"))
                                  {
                                      layout.dataStart = stream.getPosition();

                                      if (isRF64 && dataLength > 0)
                                          chunkEnd = stream.getPosition() + dataLength + (dataLength & 1);
                                  }
                                  else if (type == chunkName ("fmt "))
                                  {
                                      stream.skipNextBytes (14);
                                      const auto bitsPerSample = stream.readShort();

                                      if (bitsPerSample < 0 || bitsPerSample > 64)
                                          return false;
                                  }
                                  else if (length > 0)
                                  {
                                      // An empty chunk of a type it does not know ends JUCE's walk; its parsers read
                                      // nothing of one that is empty.
                                      layout.metadataTypes.push_back (typePosition);
                                  }

                                  stream.setPosition (chunkEnd);
                              }

                              return true;
                          });
}

UncompressedLayout walkAiffHeader (juce::InputStream& stream)
{
    return walkAndReturn (stream,
                          [&] (UncompressedLayout& layout)
                          {
                              const auto size = stream.getTotalLength();

                              if (stream.readInt() != chunkName ("FORM"))
                                  return false;

                              const auto formLength = stream.readIntBigEndian();
                              const auto end = stream.getPosition() + formLength;
                              const auto form = stream.readInt();

                              if (form != chunkName ("AIFF") && form != chunkName ("AIFC"))
                                  return false;

                              while (stream.getPosition() < end && stream.getPosition() < size)
                              {
                                  const auto typePosition = stream.getPosition();
                                  const auto type = stream.readInt();
                                  const auto length = (juce::uint32) stream.readIntBigEndian();
                                  const auto chunkEnd = stream.getPosition() + length;

                                  if (type == chunkName ("SSND"))
                                  {
                                      const auto offset = stream.readIntBigEndian();
                                      layout.dataStart = stream.getPosition() + 4 + offset;
                                  }
                                  else if (type != chunkName ("COMM") && type != chunkName ("FVER"))
                                  {
                                      // JUCE's walk goes on past a chunk it does not know until it has all it needs.
                                      layout.metadataTypes.push_back (typePosition);
                                  }

                                  stream.setPosition (chunkEnd + (chunkEnd & 1));
                              }

                              return true;
                          });
}
